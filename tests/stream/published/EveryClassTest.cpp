// Every registered class, driven through its own table: a new instance reads back what it
// writes, and so does one with every setting the table publishes changed; every reference it
// publishes lets go of a component that is freed.
#include "host/core/Collection.h"
#include "host/core/StringList.h"
#include "host/printing/Printer.h"
#include "host/stream/FormFile.h"
#include "print/KORVAPrinter.h"
#include "server/KORVAServerComp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace korva::host;

namespace {

// Changes every published setting of Obj that has a value of its own, through the table,
// and binds every event to a do-nothing handler in Handlers. Returns how many changed.
int ChangeEverything(TPersistent& Obj, const TClassInfo& Info, TEventRegistry& Handlers,
                     const std::string& Prefix) {
  int changed = 0;
  for (const TPropInfo* p : Info.Properties()) {
    std::string name = Prefix + p->Name;
    try {
      switch (p->Kind) {
      case TPropKind::pkInteger: {
        long long v = p->GetOrd(Obj);
        p->SetOrd(Obj, v < p->Max ? v + 1 : v - 1);
        break;
      }
      case TPropKind::pkBoolean:
        p->SetOrd(Obj, p->GetOrd(Obj) ? 0 : 1);
        break;
      case TPropKind::pkColor:
        p->SetOrd(Obj, p->GetOrd(Obj) == 0x0000FF ? 0xFF0000 : 0x0000FF);
        break;
      case TPropKind::pkEnum:
        p->SetOrd(Obj, (p->GetOrd(Obj) + 1) % p->EnumInfo()->Count());
        break;
      case TPropKind::pkSet:
        p->SetOrd(Obj, p->GetOrd(Obj) ^ 1);
        break;
      case TPropKind::pkFloat:
      case TPropKind::pkDateTime:
        p->SetFloat(Obj, p->GetFloat(Obj) + 0.25);
        break;
      case TPropKind::pkString:
        p->SetString(Obj, p->GetString(Obj) + "x'\r\n\xC3\x84");
        break;
      case TPropKind::pkObject: {
        TPersistent* sub = p->GetObject(Obj);
        const TClassInfo* info = ClassInfoOf(sub, FindClassInfo(p->Type));
        if (sub && info) changed += ChangeEverything(*sub, *info, Handlers, name + ".");
        continue;
      }
      case TPropKind::pkCollection: {
        auto* coll = dynamic_cast<TCollection*>(p->GetObject(Obj));
        TCollectionItem* item = coll->Add();
        changed += 1 + ChangeEverything(*item, *ClassInfoOf(item), Handlers, name + "[0].");
        continue;
      }
      case TPropKind::pkStrings:
        dynamic_cast<TStringList*>(p->GetObject(Obj))->Add("line");
        break;
      case TPropKind::pkReference:
        continue; // needs a second component: see the class tests
      case TPropKind::pkEvent: {
        std::string handler = "On" + std::to_string(changed) + "Handler";
        p->AddNoOpHandler(Handlers, handler);
        p->BindHandler(Obj, Handlers, handler);
        break;
      }
      }
      ++changed;
    } catch (const Exception&) {
      // A value the class refuses (one that breaks a rule between its settings) stays.
    }
  }
  return changed;
}

class EveryClass : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("CUPS_SERVER", "/nonexistent/korva-stream-cups.sock", 1);
    std::string out = std::getenv("KORVA_TEST_OUT") ? std::getenv("KORVA_TEST_OUT") : "/tmp";
    std::filesystem::create_directories(out);
    TPageSetup setup;
    setup.Paper = PaperA4();
    setup.Margins = {500, 500, 500, 500};
    setup.DpiX = setup.DpiY = 100;
    auto printer = std::make_unique<TPrinter>();
    printer->AddPngPrinter("Pages", out + "/stream-every", setup);
    SetPrinter(std::move(printer));
  }
  void TearDown() override { SetPrinter(nullptr); }
};

} // namespace

TEST_F(EveryClass, ReadsBackWhatItWritesNewAndWithEverySettingChanged) {
  // The libraries' tables are there once they are loaded.
  EXPECT_NE(FindClass("TKORVAServer"), nullptr);
  EXPECT_NE(FindClass("TKORVAUniversalPrinter"), nullptr);
  int classes = 0;
  for (const TClassInfo* info : RegisteredClasses()) {
    if (!info->CanCreate()) continue;
    SCOPED_TRACE(info->Name());
    ++classes;
    std::unique_ptr<TComponent> c(info->Create(nullptr));
    c->SetName("Subject");
    const std::string fresh = SaveComponentToString(*c);
    EXPECT_EQ(SaveComponentToString(*CreateComponentFromString(fresh)), fresh);

    TEventRegistry handlers;
    EXPECT_GT(ChangeEverything(*c, *info, handlers, ""), 0);
    const std::string text = SaveComponentToString(*c);
    EXPECT_NE(text, fresh);
    TReadOptions options;
    options.Handlers = &handlers;
    std::unique_ptr<TComponent> copy = CreateComponentFromString(text, options);
    EXPECT_EQ(SaveComponentToString(*copy), text);
    // And into a new instance, which starts from its defaults.
    std::unique_ptr<TComponent> into(info->Create(nullptr));
    LoadComponentFromString(*into, text, options);
    EXPECT_EQ(SaveComponentToString(*into), text);
  }
  EXPECT_GE(classes, 6);
}

namespace {

// Learns whether a component was freed: a parent frees the controls placed on it.
class TFreedFlag : public TComponent {
public:
  explicit TFreedFlag(TComponent* Watched) : TComponent(nullptr) {
    Watched->FreeNotification(this);
  }
  bool Freed = false;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) Freed = true;
  }
};

} // namespace

// Components are not told of their siblings' removal unless they ask, so every published
// reference has to learn through a free notification that its component is gone: one
// owned by the same owner as well as one owned elsewhere.
TEST_F(EveryClass, DropsEveryReferenceWhenTheComponentGoes) {
  std::vector<const TClassInfo*> creatable;
  for (const TClassInfo* info : RegisteredClasses())
    if (info->CanCreate()) creatable.push_back(info);
  // The first class whose instances the property takes.
  auto targetClass = [&](const TPropInfo& P) -> const TClassInfo* {
    for (const TClassInfo* info : creatable) {
      std::unique_ptr<TComponent> probe(info->Create(nullptr));
      if (P.AcceptsRef(probe.get())) return info;
    }
    return nullptr;
  };
  std::vector<std::string> checked;
  for (const TClassInfo* info : creatable) {
    for (const TPropInfo* p : info->Properties()) {
      if (p->Kind != TPropKind::pkReference) continue;
      const std::string name = info->Name() + "." + p->Name;
      SCOPED_TRACE(name);
      const TClassInfo* target = targetClass(*p);
      ASSERT_NE(target, nullptr) << "no registered class to refer to";
      for (bool sibling : {true, false}) {
        TComponent form(nullptr), elsewhere(nullptr);
        TComponent* subject = info->Create(&form);
        TComponent* referenced = target->Create(sibling ? &form : &elsewhere);
        ASSERT_TRUE(p->SetRef(*subject, referenced));
        ASSERT_EQ(p->GetRef(*subject), referenced);
        TFreedFlag subjectGone(subject);
        delete referenced;
        if (subjectGone.Freed) continue; // and its reference with it
        EXPECT_EQ(p->GetRef(*subject), nullptr) << (sibling ? "sibling" : "owned elsewhere");
      }
      checked.push_back(name);
    }
  }
  EXPECT_NE(std::find(checked.begin(), checked.end(), "TControl.PopupMenu"), checked.end());
  EXPECT_NE(std::find(checked.begin(), checked.end(), "TKORVAServer.StateImages"), checked.end());
}
