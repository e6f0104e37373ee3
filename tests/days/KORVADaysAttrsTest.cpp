// The grid's appearance settings: defaults, clamps, repaints, font following, Assign,
// prime-time checks and form files, with a real custom control as their owner.
#include "days/KORVADaysAttrs.h"
#include "days/KORVADaysError.h"
#include "host/controls/Controls.h"
#include "host/stream/ClassInfo.h"
#include "host/stream/FormFile.h"
#include "tests/support/Fixture.h"

#include <functional>
#include <memory>
#include <string>

namespace korva::test {
namespace {

using host::TColor;
using host::TFont;

/// A small grid stand-in: owns one of each settings object, has them follow its font as
/// the grid does (on CM_FONTCHANGED) and counts its repaints.
class TAttrGrid : public host::TCustomControl {
public:
  // Each settings object gets this grid as its owner: that is whose font it can follow and whom it
  // asks to repaint. The objects are built in the order of their declaration below, not in the
  // order written here.
  explicit TAttrGrid(host::TComponent* AOwner)
      : host::TCustomControl(AOwner), FHdr(std::make_unique<TKORVADaysHdrAttr>(this)),
        FSelHdr(std::make_unique<TKORVADaysHdrAttr>(this)),
        FFancy(std::make_unique<TKORVADaysFancyRowHdrAttr>(this)),
        FAppt(std::make_unique<TKORVADaysApptAttr>(this)),
        FSelAppt(std::make_unique<TKORVADaysApptAttr>(this)),
        FBar(std::make_unique<TKORVADaysApptBar>(this)),
        FSelCell(std::make_unique<TSelCellAttr>(this)),
        FGrab(std::make_unique<TKORVADaysGrabHandles>(this)),
        FThresholds(std::make_unique<TKORVADaysThresholds>(this)),
        FPrime(std::make_unique<TKORVADaysPrimeTime>(this)) {
    // The selected header as the grid makes it: red and bold, so it stops following.
    FSelHdr->Font()->SetColor(host::clRed);
    FSelHdr->Font()->SetStyle(FSelHdr->Font()->Style() + host::fsBold);
  }

  TKORVADaysHdrAttr* HdrAttr() const { return FHdr.get(); }
  TKORVADaysHdrAttr* SelHdrAttr() const { return FSelHdr.get(); }
  TKORVADaysFancyRowHdrAttr* FancyRowHdrAttr() const { return FFancy.get(); }
  TKORVADaysApptAttr* ApptAttr() const { return FAppt.get(); }
  TKORVADaysApptAttr* SelApptAttr() const { return FSelAppt.get(); }
  TKORVADaysApptBar* ApptBar() const { return FBar.get(); }
  TSelCellAttr* SelCellAttr() const { return FSelCell.get(); }
  TKORVADaysGrabHandles* GrabHandles() const { return FGrab.get(); }
  TKORVADaysThresholds* Thresholds() const { return FThresholds.get(); }
  TKORVADaysPrimeTime* PrimeTime() const { return FPrime.get(); }

  // Counts first and then lets the control do its normal work. Settings objects reach this
  // override through their owner, so the count shows whether a setter asked for a repaint.
  void Invalidate() override {
    ++Repaints;
    host::TCustomControl::Invalidate();
  }

  // Declared before the settings objects and so initialised before them; a repaint asked for while
  // they are built adds to a count that is already zero.
  int Repaints = 0;

protected:
  // The settings take the new font before the base class handles the message, so whatever it sets
  // off already finds them up to date.
  void CMFontChanged(host::TMessage& Message) override {
    FollowFont();
    host::TCustomControl::CMFontChanged(Message);
  }

private:
  // The ruler's two fonts are not told, so they keep their size when the grid's font changes. The
  // selected header is told but ignores it, having a font of its own.
  void FollowFont() {
    FHdr->ParentFontChanged();
    FSelHdr->ParentFontChanged();
    FAppt->ParentFontChanged();
    FSelAppt->ParentFontChanged();
  }

  // The grid owns these objects and they point back to it, so they must not outlive it.
  std::unique_ptr<TKORVADaysHdrAttr> FHdr, FSelHdr;
  std::unique_ptr<TKORVADaysFancyRowHdrAttr> FFancy;
  std::unique_ptr<TKORVADaysApptAttr> FAppt, FSelAppt;
  std::unique_ptr<TKORVADaysApptBar> FBar;
  std::unique_ptr<TSelCellAttr> FSelCell;
  std::unique_ptr<TKORVADaysGrabHandles> FGrab;
  std::unique_ptr<TKORVADaysThresholds> FThresholds;
  std::unique_ptr<TKORVADaysPrimeTime> FPrime;
};

// Registration runs as the initialiser of a constant, before the tests start. The names given here
// are the ones form files use, such as "ApptBar.Width", and the ones SettingsOf returns.
// CreateComponentFromString can build a TAttrGrid only once the class is registered.
const bool GridRegistered = [] {
  host::RegisterClass<TAttrGrid, host::TCustomControl>()
      .Object("HdrAttr", &TAttrGrid::HdrAttr)
      .Object("SelHdrAttr", &TAttrGrid::SelHdrAttr)
      .Object("FancyRowHdrAttr", &TAttrGrid::FancyRowHdrAttr)
      .Object("ApptAttr", &TAttrGrid::ApptAttr)
      .Object("SelApptAttr", &TAttrGrid::SelApptAttr)
      .Object("ApptBar", &TAttrGrid::ApptBar)
      .Object("SelCellAttr", &TAttrGrid::SelCellAttr)
      .Object("GrabHandles", &TAttrGrid::GrabHandles)
      .Object("Thresholds", &TAttrGrid::Thresholds)
      .Object("PrimeTime", &TAttrGrid::PrimeTime);
  // The value is of no interest; the constant needs one so that the lambda runs.
  return true;
}();

/// A day-printer stand-in: a component whose settings objects have no owner.
class TAttrPrinter : public host::TComponent {
public:
  explicit TAttrPrinter(host::TComponent* AOwner) : host::TComponent(AOwner) {}
  TKORVADaysHdrAttr* HdrAttr() const { return FHdr.get(); }
  TKORVADaysApptAttr* ApptAttr() const { return FAppt.get(); }

private:
  // A null owner means there is no font to follow and nobody to repaint. The form file tests use
  // this to see what is saved for such a copy.
  std::unique_ptr<TKORVADaysHdrAttr> FHdr = std::make_unique<TKORVADaysHdrAttr>(nullptr);
  std::unique_ptr<TKORVADaysApptAttr> FAppt = std::make_unique<TKORVADaysApptAttr>(nullptr);
};

const bool PrinterRegistered = [] {
  host::RegisterClass<TAttrPrinter, host::TComponent>()
      .Object("HdrAttr", &TAttrPrinter::HdrAttr)
      .Object("ApptAttr", &TAttrPrinter::ApptAttr);
  return true;
}();

// Gives every published setting of Obj (and of its sub-objects) another value through
// its table. ParentFont is left alone: changing the font already clears it.
void ChangeEverything(host::TPersistent& Obj) {
  using host::TPropKind;
  // Walks the published properties, so a setting added to a table later is changed too, without
  // any edit here. Each new value must differ from the old one and still be accepted by its
  // setter.
  for (const host::TPropInfo* p : host::ClassInfoOf(&Obj)->Properties()) {
    if (p->Name == "ParentFont") continue;
    switch (p->Kind) {
    case TPropKind::pkInteger: {
      const long long v = p->GetOrd(Obj);
      // Adds one, or takes one away at the top of the range: a width of 5 becomes 6.
      p->SetOrd(Obj, v < p->Max ? v + 1 : v - 1);
      break;
    }
    case TPropKind::pkBoolean:
      p->SetOrd(Obj, p->GetOrd(Obj) ? 0 : 1);
      break;
    case TPropKind::pkColor:
      // Uses 0x0000FF unless the setting already has it, as the selected header's red font does;
      // that one gets 0xFF0000.
      p->SetOrd(Obj, p->GetOrd(Obj) == 0x0000FF ? 0xFF0000 : 0x0000FF);
      break;
    case TPropKind::pkEnum:
      // Wraps round, so the last value of the enumeration becomes the first.
      p->SetOrd(Obj, (p->GetOrd(Obj) + 1) % p->EnumInfo()->Count());
      break;
    case TPropKind::pkSet:
      // Flips the lowest member of the set and leaves the others as they are.
      p->SetOrd(Obj, p->GetOrd(Obj) ^ 1);
      break;
    case TPropKind::pkDateTime:
      // A quarter of a day is six hours. Prime time goes from 08:00 and 17:00 to 14:00 and 23:00.
      // The start stays before the end whichever of the two is changed first, so the setters
      // accept both.
      p->SetFloat(Obj, p->GetFloat(Obj) + 0.25);
      break;
    case TPropKind::pkString:
      p->SetString(Obj, p->GetString(Obj) + " Mono");
      break;
    case TPropKind::pkObject:
      // Goes into fonts as well; changing one is what detaches it from the owner's.
      ChangeEverything(*p->GetObject(Obj));
      break;
    default:
      // A property of a kind not handled above fails the test, as otherwise it would go unchanged
      // and the copy tests would prove nothing about it.
      ADD_FAILURE() << "no change for " << p->Name;
    }
  }
}

// The settings objects of G, by their published names.
std::vector<std::pair<std::string, host::TPersistent*>> SettingsOf(TAttrGrid& G) {
  std::vector<std::pair<std::string, host::TPersistent*>> out;
  // Leaves out the object properties that are a font or size constraints, so that only the grid's
  // own settings remain. The pointers returned belong to G and are good only as long as it lives.
  for (const host::TPropInfo* p : host::FindClassInfo(typeid(TAttrGrid))->Properties())
    if (p->Kind == host::TPropKind::pkObject && p->Type != typeid(host::TSizeConstraints) &&
        p->Type != typeid(TFont))
      out.emplace_back(p->Name, p->GetObject(G));
  return out;
}

// Compares what the fonts hold, not which objects they are. The colour is not covered by comparing
// Data(), so it is checked separately.
bool SameFont(const TFont& A, const TFont& B) {
  return A.Data() == B.Data() && A.Color() == B.Color();
}

class DaysAttrs : public host::test::ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The grid has no owner component, so the fixture itself has to free it.
    Grid = std::make_unique<TAttrGrid>(nullptr);
    Grid->SetName("Days1");
    // Building the grid sets a font and may already have asked for repaints; the tests count from
    // here.
    Grid->Repaints = 0;
  }
  void TearDown() override {
    // Goes before the base class takes down the environment the control was made in.
    Grid.reset();
    ControlsTest::TearDown();
  }
  std::unique_ptr<TAttrGrid> Grid;
};

// Later tests build on these values: the refused prime times are measured against 08:00 and 17:00,
// and the "unchanged" setter cases write the default again.
TEST_F(DaysAttrs, NewObjectsHoldTheirDefaults) {
  TAttrGrid& g = *Grid;
  EXPECT_EQ(g.HdrAttr()->Color(), host::clBtnFace);
  EXPECT_TRUE(g.HdrAttr()->Frame3D());
  EXPECT_TRUE(g.HdrAttr()->ParentFont());
  EXPECT_TRUE(SameFont(*g.HdrAttr()->Font(), *g.Font()));
  EXPECT_FALSE(g.SelHdrAttr()->ParentFont()) << "the red, bold font ends the following";
  EXPECT_EQ(g.FancyRowHdrAttr()->Color(), host::clBtnFace);
  EXPECT_FALSE(g.FancyRowHdrAttr()->Hr2400());
  EXPECT_EQ(g.FancyRowHdrAttr()->TickColor(), host::clBlack);
  EXPECT_TRUE(SameFont(*g.FancyRowHdrAttr()->MinorFont(), *g.Font()));
  // The major font is made at twice the size of the grid's, not taken over as it is.
  EXPECT_EQ(g.FancyRowHdrAttr()->MajorFont()->Size(), 2 * g.Font()->Size());
  EXPECT_EQ(g.ApptAttr()->Color(), host::clLime);
  EXPECT_EQ(g.ApptAttr()->FrameColor(), host::clBlack);
  EXPECT_EQ(g.ApptAttr()->FrameWidth(), 1);
  EXPECT_TRUE(g.ApptAttr()->ParentFont());
  EXPECT_EQ(g.ApptBar()->Color(), host::clNavy);
  EXPECT_EQ(g.ApptBar()->Width(), 5);
  EXPECT_TRUE(g.ApptBar()->Visible());
  EXPECT_EQ(g.ApptBar()->TimeStampStyle(), tssFullI);
  EXPECT_EQ(g.ApptBar()->TimeStampColor(), host::clSilver);
  EXPECT_EQ(g.SelCellAttr()->Color(), host::clBlue);
  EXPECT_EQ(g.SelCellAttr()->FrameWidth(), 2);
  EXPECT_EQ(g.SelCellAttr()->Style(), scsCombo);
  EXPECT_EQ(g.GrabHandles()->Height(), 6);
  EXPECT_EQ(g.GrabHandles()->Color(), host::clGray);
  EXPECT_EQ(g.GrabHandles()->Style(), gsFlat);
  const TKORVADaysThresholds& t = *g.Thresholds();
  EXPECT_EQ(t.DetailHeight(), 10);
  EXPECT_EQ(t.DetailWidth(), 10);
  EXPECT_EQ(t.EditHeight(), 1);
  EXPECT_EQ(t.EditWidth(), 10);
  EXPECT_EQ(t.TextHeight(), 1);
  EXPECT_EQ(t.TextWidth(), 10);
  EXPECT_TRUE(t.DropTextFirst());
  EXPECT_FALSE(t.PicsAllOrNone());
  EXPECT_TRUE(t.WholePicsOnly());
  EXPECT_EQ(g.PrimeTime()->StartTime(), host::EncodeTime(8, 0, 0, 0));
  EXPECT_EQ(g.PrimeTime()->EndTime(), host::EncodeTime(17, 0, 0, 0));
  EXPECT_EQ(g.PrimeTime()->Color(), host::clYellow);

  // The day printer's copies have no owner: nothing follows anything.
  TKORVADaysHdrAttr hdr(nullptr);
  TKORVADaysApptAttr appt(nullptr);
  TKORVADaysFancyRowHdrAttr fancy(nullptr);
  EXPECT_FALSE(hdr.ParentFont());
  EXPECT_FALSE(appt.ParentFont());
  EXPECT_TRUE(SameFont(*hdr.Font(), TFont()));
  // Without an owner the doubling starts from the size of a plain new font.
  EXPECT_EQ(fancy.MajorFont()->Size(), 2 * TFont().Size());
}

// A setter, the value it is given, the value it must keep, and whether it repaints.
struct SetterCase {
  const char* Name;
  // Takes the grid as an argument, because each case runs on a grid of its own.
  std::function<void(TAttrGrid&, int)> Set;
  std::function<int(const TAttrGrid&)> Get;
  int Value;
  // What the getter must return afterwards; it differs from Value where the setter clamps.
  int Kept;
  // False both for writing the value already held and for settings that do not affect the picture.
  bool Repaints;
};

// Lower limits differ: the bar width, the text sizes and the edit height stop at 0, the handle
// height and the detail sizes at 1. Frame widths have no limit and keep -4. The two edit
// thresholds change without a repaint.
const SetterCase SetterCases[] = {
    {"ApptBar.Width -3", [](TAttrGrid& g, int v) { g.ApptBar()->SetWidth(v); },
     [](const TAttrGrid& g) { return g.ApptBar()->Width(); }, -3, 0, true},
    {"ApptBar.Width unchanged", [](TAttrGrid& g, int v) { g.ApptBar()->SetWidth(v); },
     [](const TAttrGrid& g) { return g.ApptBar()->Width(); }, 5, 5, false},
    {"GrabHandles.Height 0", [](TAttrGrid& g, int v) { g.GrabHandles()->SetHeight(v); },
     [](const TAttrGrid& g) { return g.GrabHandles()->Height(); }, 0, 1, true},
    {"Thresholds.DetailHeight 0", [](TAttrGrid& g, int v) { g.Thresholds()->SetDetailHeight(v); },
     [](const TAttrGrid& g) { return g.Thresholds()->DetailHeight(); }, 0, 1, true},
    {"Thresholds.DetailWidth -7", [](TAttrGrid& g, int v) { g.Thresholds()->SetDetailWidth(v); },
     [](const TAttrGrid& g) { return g.Thresholds()->DetailWidth(); }, -7, 1, true},
    {"Thresholds.TextHeight 0", [](TAttrGrid& g, int v) { g.Thresholds()->SetTextHeight(v); },
     [](const TAttrGrid& g) { return g.Thresholds()->TextHeight(); }, 0, 0, true},
    {"Thresholds.TextWidth -1", [](TAttrGrid& g, int v) { g.Thresholds()->SetTextWidth(v); },
     [](const TAttrGrid& g) { return g.Thresholds()->TextWidth(); }, -1, 0, true},
    {"Thresholds.EditWidth 20", [](TAttrGrid& g, int v) { g.Thresholds()->SetEditWidth(v); },
     [](const TAttrGrid& g) { return g.Thresholds()->EditWidth(); }, 20, 20, false},
    {"Thresholds.EditHeight -2", [](TAttrGrid& g, int v) { g.Thresholds()->SetEditHeight(v); },
     [](const TAttrGrid& g) { return g.Thresholds()->EditHeight(); }, -2, 0, false},
    {"ApptAttr.FrameWidth -4", [](TAttrGrid& g, int v) { g.ApptAttr()->SetFrameWidth(v); },
     [](const TAttrGrid& g) { return g.ApptAttr()->FrameWidth(); }, -4, -4, true},
    {"SelCellAttr.FrameWidth -4", [](TAttrGrid& g, int v) { g.SelCellAttr()->SetFrameWidth(v); },
     [](const TAttrGrid& g) { return g.SelCellAttr()->FrameWidth(); }, -4, -4, true},
    {"PrimeTime.Color unchanged", [](TAttrGrid& g, int v) { g.PrimeTime()->SetColor(v); },
     [](const TAttrGrid& g) { return g.PrimeTime()->Color(); }, host::clYellow, host::clYellow,
     false},
    {"HdrAttr.Color", [](TAttrGrid& g, int v) { g.HdrAttr()->SetColor(v); },
     [](const TAttrGrid& g) { return g.HdrAttr()->Color(); }, host::clRed, host::clRed, true},
};

TEST_F(DaysAttrs, SettersClampAndRepaintTheOwner) {
  for (const SetterCase& c : SetterCases) {
    SCOPED_TRACE(c.Name);
    // A new grid for each case, so that it starts from the defaults: 5 counts as unchanged only
    // while the bar is still 5 wide.
    TAttrGrid g(nullptr);
    g.Repaints = 0;
    c.Set(g, c.Value);
    EXPECT_EQ(c.Get(g), c.Kept);
    // Only whether there was a repaint matters here, not how many.
    EXPECT_EQ(g.Repaints > 0, c.Repaints);
  }
  // Without an owner a change only stores the value.
  TKORVADaysApptBar bar(nullptr);
  // The clamp does not depend on an owner: -3 becomes 0 here as well.
  bar.SetWidth(-3);
  EXPECT_EQ(bar.Width(), 0);
}

// Choosing gs3D sets the height to 6 whatever it was, here 9. Choosing gsFlat does not touch it,
// so a height set after gs3D survives the change back.
TEST_F(DaysAttrs, The3DGrabStylePutsTheHeightBack) {
  TKORVADaysGrabHandles& h = *Grid->GrabHandles();
  h.SetHeight(9);
  h.SetStyle(gs3D);
  EXPECT_EQ(h.Height(), 6);
  h.SetHeight(9);
  h.SetStyle(gsFlat);
  EXPECT_EQ(h.Height(), 9);
}

TEST_F(DaysAttrs, FontsFollowTheOwnersUntilChangedThemselves) {
  TAttrGrid& g = *Grid;
  // A copy by value, because the pointer from Font() would show any later change and the
  // comparison below could never fail.
  TFont selHdr;
  selHdr.Assign(g.SelHdrAttr()->Font());
  const int minor = g.FancyRowHdrAttr()->MinorFont()->Size();
  // Two separate changes, so each following font is updated twice. Taking over the owner's font
  // must not look like a change of its own, or ParentFont would be cleared after the first.
  g.Font()->SetSize(14);
  g.Font()->SetName("DejaVu Serif");
  for (auto* f : {g.HdrAttr()->Font(), g.ApptAttr()->Font(), g.SelApptAttr()->Font()})
    EXPECT_TRUE(SameFont(*f, *g.Font()));
  EXPECT_TRUE(g.HdrAttr()->ParentFont()) << "following is not a change of its own";
  EXPECT_TRUE(g.ApptAttr()->ParentFont());
  EXPECT_TRUE(SameFont(*g.SelHdrAttr()->Font(), selHdr));
  EXPECT_EQ(g.FancyRowHdrAttr()->MinorFont()->Size(), minor);

  // A change of its own detaches it; setting ParentFont copies the owner's font back.
  g.Repaints = 0;
  g.HdrAttr()->Font()->SetSize(20);
  EXPECT_FALSE(g.HdrAttr()->ParentFont());
  EXPECT_GT(g.Repaints, 0);
  // The detached header must keep its 20 while the owner goes to 10.
  g.Font()->SetSize(10);
  EXPECT_EQ(g.HdrAttr()->Font()->Size(), 20);
  g.HdrAttr()->SetParentFont(true);
  EXPECT_TRUE(g.HdrAttr()->ParentFont());
  EXPECT_TRUE(SameFont(*g.HdrAttr()->Font(), *g.Font()));

  // Font := the owner's font object follows it; any other font does not.
  TFont other;
  other.SetSize(30);
  // The values of the other font are copied, and the object stops following even though ParentFont
  // was never set by hand.
  g.ApptAttr()->SetFont(&other);
  EXPECT_FALSE(g.ApptAttr()->ParentFont());
  EXPECT_EQ(g.ApptAttr()->Font()->Size(), 30);
  // Here it matters which object is passed: this is the owner's own font, so ParentFont comes back
  // on.
  g.ApptAttr()->SetFont(g.Font());
  EXPECT_TRUE(g.ApptAttr()->ParentFont());
  EXPECT_TRUE(SameFont(*g.ApptAttr()->Font(), *g.Font()));
}

// The change goes down two steps: the form's font reaches the grid because the grid follows its
// form, and the grid's font message passes it on to the settings. The selected header is detached
// and keeps the default size.
TEST_F(DaysAttrs, FontsFollowTheFormTheOwnerFollows) {
  host::TForm* form = NewForm();
  Grid->SetParent(form);
  form->Font()->SetSize(16);
  ASSERT_EQ(Grid->Font()->Size(), 16);
  EXPECT_EQ(Grid->HdrAttr()->Font()->Size(), 16);
  EXPECT_EQ(Grid->SelApptAttr()->Font()->Size(), 16);
  EXPECT_TRUE(Grid->HdrAttr()->ParentFont());
  EXPECT_EQ(Grid->SelHdrAttr()->Font()->Size(), TFont().Size());
}

// Every setting of each object, changed, reaches a fresh grid's object through Assign.
TEST_F(DaysAttrs, AssignCopiesEverySetting) {
  for (auto& [name, obj] : SettingsOf(*Grid)) ChangeEverything(*obj);
  TAttrGrid copy(nullptr);
  // The name is part of the saved text, so both grids need the same one for the comparison at the
  // end.
  copy.SetName("Days1");
  const auto from = SettingsOf(*Grid);
  const auto to = SettingsOf(copy);
  // The lists are paired by index; both come from the same class table and so have the same order.
  ASSERT_EQ(from.size(), to.size());
  for (std::size_t i = 0; i < to.size(); ++i) {
    copy.Repaints = 0;
    // Each object is assigned on its own with the count reset before it, so a missing repaint is
    // reported under the name of that object.
    to[i].second->Assign(from[i].second);
    EXPECT_GT(copy.Repaints, 0) << to[i].first;
  }
  // Comparing the saved forms checks all the settings that are written, without naming them one by
  // one.
  EXPECT_EQ(host::SaveComponentToString(copy), host::SaveComponentToString(*Grid));

  // ParentFont comes last: set, it takes the owner's font rather than the source's.
  TKORVADaysHdrAttr following(Grid.get());
  copy.SelHdrAttr()->Assign(&following);
  EXPECT_TRUE(copy.SelHdrAttr()->ParentFont());
  EXPECT_TRUE(SameFont(*copy.SelHdrAttr()->Font(), *copy.Font()));
  // An object given itself keeps its state.
  TAttrGrid fresh(nullptr);
  // Copying a font onto itself could count as a change and clear ParentFont; giving an object to
  // itself must not do that.
  fresh.HdrAttr()->Assign(fresh.HdrAttr());
  EXPECT_TRUE(fresh.HdrAttr()->ParentFont());
}

TEST_F(DaysAttrs, AssignCopiesValuesAsTheyAre) {
  // Having no owner, this object accepts a start of 18:00 and an end of 07:00, an order the grid's
  // own setters refuse. Assign takes the pair over without that check.
  TKORVADaysPrimeTime loose(nullptr);
  loose.SetStartTime(host::EncodeTime(18, 0, 0, 0));
  loose.SetEndTime(host::EncodeTime(7, 0, 0, 0));
  loose.SetColor(host::clRed);
  TKORVADaysPrimeTime& prime = *Grid->PrimeTime();
  prime.Assign(&loose);
  EXPECT_EQ(prime.StartTime(), loose.StartTime());
  EXPECT_EQ(prime.EndTime(), loose.EndTime());
  // The corner furthest from the origin shows that the whole picture was filled again and not only
  // the stored colour changed.
  EXPECT_EQ(prime.FillPic().Pixel(15, 15), 0xFF0000u) << "the picture is refilled";
}

TEST_F(DaysAttrs, AForeignSourceIsAConversionError) {
  TKORVADaysApptBar bar(nullptr);
  // The appointment bar is not in the list because the source is one itself. It is tried below as
  // a target, with another kind of source.
  const std::pair<host::TPersistent*, const char*> Targets[] = {
      {Grid->HdrAttr(), "TKORVADaysHdrAttr"},
      {Grid->FancyRowHdrAttr(), "TKORVADaysFancyRowHdrAttr"},
      {Grid->ApptAttr(), "TKORVADaysApptAttr"},
      {Grid->SelCellAttr(), "TSelCellAttr"},
      {Grid->GrabHandles(), "TKORVADaysGrabHandles"},
      {Grid->Thresholds(), "TKORVADaysThresholds"},
      {Grid->PrimeTime(), "TKORVADaysPrimeTime"},
  };
  for (auto [target, name] : Targets) {
    try {
      target->Assign(&bar);
      // Records a failure without throwing, so the handler below cannot swallow it.
      ADD_FAILURE() << name << " took a TKORVADaysApptBar";
    } catch (const host::EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("Cannot assign a TKORVADaysApptBar to a ") + name);
    }
  }
  EXPECT_THROW(bar.Assign(Grid->SelCellAttr()), host::EConvertError);
  // A refused source is turned down before anything is touched, so there is no reason to repaint.
  EXPECT_EQ(Grid->Repaints, 0);
}

/// An appointment font whose change handler fails.
class TFailingApptAttr : public TKORVADaysApptAttr {
public:
  using TKORVADaysApptAttr::TKORVADaysApptAttr;
  int Changes = 0;

protected:
  // Counts instead of passing the change on to the owner.
  void Change() override { ++Changes; }
  // Throws as soon as the font changes, which makes Assign fail half-way through.
  void FontChange(host::TObject*) override { throw host::Exception("font refused"); }
};

// The frame width is copied before the font fails, so the object has already changed. Change must
// still be called, exactly once, or the screen would go on showing the old width; the exception
// then goes on to the caller.
TEST_F(DaysAttrs, AssignRepaintsAlsoWhenCopyingTheFontFails) {
  TFailingApptAttr appt(Grid.get());
  TKORVADaysApptAttr src(nullptr);
  src.SetFrameWidth(3);
  EXPECT_THROW(appt.Assign(&src), host::Exception);
  EXPECT_EQ(appt.FrameWidth(), 3);
  EXPECT_EQ(appt.Changes, 1);
}

TEST_F(DaysAttrs, PrimeTimeKeepsStartBeforeEndWhileItHasAnOwnerNotLoading) {
  using host::EncodeTime;
  struct Case {
    const char* Name;
    // True writes the start time, false the end time.
    bool StartSide;
    host::TTime Value;
    const char* Error; // null: accepted
  };
  // Equal times are refused as well: 17:00 is no valid start for an end of 17:00, and 16:59 is the
  // last whole minute that is.
  const Case Cases[] = {
      {"start at the end", true, EncodeTime(17, 0, 0, 0), EKORVADaysError::InvalidPrimeStart},
      {"start after the end", true, EncodeTime(18, 0, 0, 0), EKORVADaysError::InvalidPrimeStart},
      {"start a minute before", true, EncodeTime(16, 59, 0, 0), nullptr},
      {"end at the start", false, EncodeTime(8, 0, 0, 0), EKORVADaysError::InvalidPrimeEnd},
      {"end before the start", false, EncodeTime(7, 0, 0, 0), EKORVADaysError::InvalidPrimeEnd},
      {"end a minute after", false, EncodeTime(8, 1, 0, 0), nullptr},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    // A new grid each time, so that the other side still has its default when the value is
    // written.
    TAttrGrid g(nullptr);
    TKORVADaysPrimeTime& p = *g.PrimeTime();
    g.Repaints = 0;
    const auto write = [&] { c.StartSide ? p.SetStartTime(c.Value) : p.SetEndTime(c.Value); };
    if (c.Error) {
      try {
        write();
        ADD_FAILURE() << "accepted";
      } catch (const EKORVADaysError& e) {
        EXPECT_EQ(e.Message(), c.Error);
      }
      // A refused value leaves both times as they were and causes no repaint, so the check comes
      // before the value is stored.
      EXPECT_EQ(p.StartTime(), EncodeTime(8, 0, 0, 0));
      EXPECT_EQ(p.EndTime(), EncodeTime(17, 0, 0, 0));
      EXPECT_EQ(g.Repaints, 0);
    } else {
      write();
      EXPECT_EQ(c.StartSide ? p.StartTime() : p.EndTime(), c.Value);
      // Exactly one here, whereas the setter table only asks for at least one.
      EXPECT_EQ(g.Repaints, 1);
    }
  }

  // No owner: any order.
  TKORVADaysPrimeTime loose(nullptr);
  loose.SetStartTime(EncodeTime(18, 0, 0, 0));
  loose.SetEndTime(EncodeTime(7, 0, 0, 0));
  EXPECT_EQ(loose.EndTime(), EncodeTime(7, 0, 0, 0));

  // A loading owner: any order, and no repaint until it is loaded.
  TKORVADaysPrimeTime& p = *Grid->PrimeTime();
  Grid->Loading();
  // With the start still at 08:00, an end of 06:00 would be refused at any other time. While the
  // owner is loading, the pair may be out of order for a moment.
  p.SetEndTime(EncodeTime(6, 0, 0, 0));
  p.SetStartTime(EncodeTime(5, 0, 0, 0));
  EXPECT_EQ(Grid->Repaints, 0);
  Grid->Loaded();
  EXPECT_EQ(p.StartTime(), EncodeTime(5, 0, 0, 0));
  EXPECT_EQ(p.EndTime(), EncodeTime(6, 0, 0, 0));
  // The check is back once the owner is loaded: a start equal to the end of 06:00 is refused.
  EXPECT_THROW(p.SetStartTime(EncodeTime(6, 0, 0, 0)), EKORVADaysError);
}

TEST_F(DaysAttrs, TheFillPictureIsFilledWithTheColour) {
  TKORVADaysPrimeTime& p = *Grid->PrimeTime();
  // Held by reference across the change of colour, so the loop below reads the refilled picture
  // and not a copy of the old one.
  const host::TBitmap& pic = p.FillPic();
  ASSERT_EQ(pic.Width(), 16);
  ASSERT_EQ(pic.Height(), 16);
  EXPECT_EQ(pic.Pixel(0, 0), 0xFFFF00u) << "clYellow";
  p.SetColor(host::clTeal);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(pic.Pixel(x, y), 0x008080u) << x << "," << y;
}

TEST_F(DaysAttrs, FormFilesKeepWhatDiffersFromTheDefaults) {
  TAttrGrid& g = *Grid;
  // Sets the grid's own font apart from the default size, so that following and detached fonts can
  // be told from each other after loading.
  g.Font()->SetSize(12);
  const std::string text = host::SaveComponentToString(g);
  // Some of these are what a new object holds anyway, such as Hr2400 False, clLime and clYellow,
  // and yet they are written.
  for (const char* line :
       {"SelHdrAttr.Font.Color = clRed", "SelHdrAttr.ParentFont = False",
        "FancyRowHdrAttr.Hr2400 = False", "ApptAttr.Color = clLime", "PrimeTime.StartTime = ",
        "PrimeTime.EndTime = ", "PrimeTime.Color = clYellow", "FancyRowHdrAttr.MajorFont.Height"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  // The leading spaces matter: without them the search could also match inside
  // "SelHdrAttr.ParentFont".
  EXPECT_NE(text.find("  HdrAttr.ParentFont = True"), std::string::npos) << "always written";
  // A following font is left out, as the reader gets it from the grid's font. The bar, the
  // selected cell, the handles and the thresholds are all at their defaults and leave no line at
  // all.
  for (const char* absent : {"HdrAttr.Font", "ApptBar.", "SelCellAttr.",
                             "GrabHandles.", "Thresholds.", "ApptAttr.FrameWidth"})
    EXPECT_EQ(text.find(std::string("  ") + absent), std::string::npos) << absent << " in\n"
                                                                        << text;

  auto copy = host::CreateComponentFromString(text);
  auto* c = dynamic_cast<TAttrGrid*>(copy.get());
  ASSERT_NE(c, nullptr);
  // Saving what was loaded must give the same text, so nothing is lost or added on the way.
  EXPECT_EQ(host::SaveComponentToString(*c), text);
  EXPECT_TRUE(c->HdrAttr()->ParentFont());
  EXPECT_EQ(c->HdrAttr()->Font()->Size(), 12) << "a following font follows the loaded one";
  // The selected header kept the default size it was built with, although the grid's
  // font is read before it.
  EXPECT_EQ(c->SelHdrAttr()->Font()->Size(), TFont().Size());
}

// With each setting moved off its starting value, a property that is written but not read back, or
// the other way round, shows up as a difference between the texts.
TEST_F(DaysAttrs, FormFilesKeepEveryChangedSetting) {
  for (auto& [name, obj] : SettingsOf(*Grid)) ChangeEverything(*obj);
  const std::string text = host::SaveComponentToString(*Grid);
  auto copy = host::CreateComponentFromString(text);
  EXPECT_EQ(host::SaveComponentToString(*copy), text);
}

// The printer copies the grid's settings; a font that followed the grid's is its own there.
TEST_F(DaysAttrs, FormFilesKeepTheFontOfACopyWithoutOwner) {
  Grid->Font()->SetSize(12);
  TAttrPrinter printer(nullptr);
  printer.SetName("Printer1");
  // ParentFont is copied as true, but there is no owner whose font could replace the copied one,
  // so the size of 12 stays.
  printer.HdrAttr()->Assign(Grid->HdrAttr());
  printer.ApptAttr()->Assign(Grid->ApptAttr());
  ASSERT_TRUE(printer.HdrAttr()->ParentFont());
  ASSERT_EQ(printer.HdrAttr()->Font()->Size(), 12);
  const std::string text = host::SaveComponentToString(printer);
  auto copy = host::CreateComponentFromString(text);
  auto* p = dynamic_cast<TAttrPrinter*>(copy.get());
  ASSERT_NE(p, nullptr);
  // The grid's file leaves out a following font. Here the file has to hold it although ParentFont
  // is true, because a reader without an owner could not get the 12 from anywhere else.
  EXPECT_EQ(p->HdrAttr()->Font()->Size(), 12) << text;
  EXPECT_EQ(p->ApptAttr()->Font()->Size(), 12) << text;
  EXPECT_TRUE(p->HdrAttr()->ParentFont());
}

TEST_F(DaysAttrs, PrimeTimeReadsInEitherOrder) {
  // 0.75 is 18:00 and 0.875 is 21:00. The start is read first and lies after the default end of
  // 17:00, so this loads only because the order is not checked while reading.
  auto copy = host::CreateComponentFromString("object Days1: TAttrGrid\n"
                                              "  PrimeTime.StartTime = 0.75\n"
                                              "  PrimeTime.EndTime = 0.875\n"
                                              "end\n");
  auto* c = dynamic_cast<TAttrGrid*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->PrimeTime()->StartTime(), 0.75);
  EXPECT_EQ(c->PrimeTime()->EndTime(), 0.875);
}

TEST_F(DaysAttrs, ADamagedValueIsAReadErrorNamingIt) {
  struct Case {
    const char* Line;
    // The full path as the error must report it, through sub-objects too, as in
    // "HdrAttr.Font.Style".
    const char* Property;
  };
  // Reading is stricter than the setters: SetWidth turns -3 into 0 and SetHeight turns 0 into 1,
  // but in a file both are errors. SetStyle takes gs3D, while the same word in a file is refused.
  const Case Cases[] = {
      {"ApptBar.Width = -3", "ApptBar.Width"},
      {"ApptBar.TimeStampStyle = tssWide", "ApptBar.TimeStampStyle"},
      {"SelCellAttr.Style = scsDotted", "SelCellAttr.Style"},
      {"GrabHandles.Height = 0", "GrabHandles.Height"},
      {"GrabHandles.Style = gs3D", "GrabHandles.Style"},
      {"Thresholds.DetailWidth = 0", "Thresholds.DetailWidth"},
      {"Thresholds.EditHeight = -1", "Thresholds.EditHeight"},
      {"PrimeTime.StartTime = 'eight'", "PrimeTime.StartTime"},
      {"HdrAttr.Font.Style = [fsBlinking]", "HdrAttr.Font.Style"},
      {"ApptAttr.FrameColor = clNoSuch", "ApptAttr.FrameColor"},
  };
  for (const Case& c : Cases) {
    const std::string text = std::string("object Days1: TAttrGrid\n  ") + c.Line + "\nend\n";
    try {
      host::CreateComponentFromString(text);
      ADD_FAILURE() << "accepted " << c.Line;
    } catch (const host::EReadError& e) {
      EXPECT_EQ(e.Line(), 2) << e.Message();
      EXPECT_EQ(e.Property(), c.Property) << e.Message();
    }
  }
}

} // namespace
} // namespace korva::test
