// A form with controls on it: the controls come back on the form, with what they changed.
#include "host/controls/Controls.h"
#include "host/controls/Forms.h"
#include "host/graphics/GraphicsObjects.h"
#include "host/stream/ClassInfo.h"
#include "host/stream/FormFile.h"
#include "tests/support/Fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korva::host;

// Writes forms and their controls to text, reads them back and checks that parents, inherited
// settings, references and event handlers survive. Several tests go from a form to text to a copy
// and save the copy again, expecting the very same text. Others load text into a form that already
// exists and watch for side effects, such as windows made for checking copies or repeated resizes.
// The small form and control classes defined here record those effects; they are registered at
// start-up because the reader finds classes by name.
TEST(ControlForms, ControlsNestedInAFormComeBackAsItsChildren) {
  TForm form(nullptr);
  form.SetName("Form1");
  form.SetBounds(10, 20, 300, 200);
  form.SetCaption("Planner");
  auto* panel = new TCustomControl(&form);
  panel->SetName("Panel1");
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 120, 80);
  panel->SetColor(clWindow);
  // Setting a style of its own stops the panel following the form's font, so ParentFont = False is
  // written with it; SetShowHint does the same for the hint.
  panel->Font()->SetStyle({fsBold});
  panel->SetShowHint(true);

  std::string text = SaveComponentToString(form);
  EXPECT_NE(text.find("  Caption = 'Planner'\n"), std::string::npos) << text;
  // The block is matched as one piece, so the order of the properties counts, and an extra line
  // between them would fail the test.
  EXPECT_NE(text.find("  object Panel1: TCustomControl\n"
                      "    Left = 0\n"
                      "    Top = 0\n"
                      "    Width = 120\n"
                      "    Height = 80\n"
                      "    Color = clWindow\n"
                      "    Font.Style = [fsBold]\n"
                      "    ParentFont = False\n"
                      "    ParentShowHint = False\n"
                      "    ShowHint = True\n"
                      "    TabOrder = 0\n"
                      "  end\n"),
            std::string::npos)
      << text;

  std::unique_ptr<TComponent> copy = CreateComponentFromString(text);
  auto* f = dynamic_cast<TForm*>(copy.get());
  ASSERT_NE(f, nullptr);
  auto* p = dynamic_cast<TCustomControl*>(f->FindComponent("Panel1"));
  ASSERT_NE(p, nullptr);
  // The text has no Parent line for the panel; being nested directly in the form is enough to make
  // the form its parent.
  EXPECT_EQ(p->Parent(), f);
  EXPECT_EQ(p->Width(), 120);
  EXPECT_FALSE(p->ParentFont());
  EXPECT_EQ(f->Caption(), "Planner");
  // Saving the copy must give the same text, which also covers properties not checked one by one.
  EXPECT_EQ(SaveComponentToString(*copy), text);
}

namespace {

// A form that records which forms of its class got a window.
class TCountedForm : public TForm {
public:
  using TForm::TForm;
  // One list shared by all forms of the class. It holds plain pointers that it does not own and
  // that stay after a form is destroyed, so use them for comparing only and clear the list before
  // a measurement.
  static std::vector<const TCountedForm*>& Windowed() {
    static std::vector<const TCountedForm*> forms;
    return forms;
  }

protected:
  void CreateWnd() override {
    // The base class goes first, so a form is recorded only once its window has been made.
    TForm::CreateWnd();
    Windowed().push_back(this);
  }
};

// Runs during static initialisation, before any test starts, so the reader already knows the class
// name.
const bool CountedFormRegistered = [] {
  RegisterClass<TCountedForm, TForm>();
  return true;
}();

} // namespace

TEST(ControlForms, AFormAFileShowsIsVisibleWhenReadButNoCheckingCopyShows) {
  const std::string text = "object Form1: TCountedForm\n  Visible = True\nend\n";
  std::unique_ptr<TComponent> made = CreateComponentFromString(text);
  EXPECT_TRUE(dynamic_cast<TForm*>(made.get())->Visible());
  // Visible is not written back although the form is showing, so saving a shown form does not make
  // the file show it.
  EXPECT_EQ(SaveComponentToString(*made).find("Visible"), std::string::npos);

  // Read into an existing form, the file is checked on a copy first: no window is made
  // for any form but the one read into.
  TCountedForm form(nullptr);
  // Drops what the form created above may have recorded.
  TCountedForm::Windowed().clear();
  LoadComponentFromString(form, text);
  EXPECT_TRUE(form.Visible());
  // Lets window creation that was left to the message loop take place before the list is checked.
  Application().ProcessMessages();
  // Any number of windows for the target form passes, including none; one for another form fails.
  for (const TCountedForm* f : TCountedForm::Windowed()) EXPECT_EQ(f, &form);
}

TEST(ControlForms, WhatAControlTakesFromItsParentStaysTakenAndReferencesComeBack) {
  TForm form(nullptr);
  form.SetName("Form1");
  form.SetShowHint(true);
  form.SetKeyPreview(true);
  auto* follows = new TCustomControl(&form);
  follows->SetName("Follows");
  follows->SetParent(&form);
  auto* own = new TCustomControl(&form);
  own->SetName("Own");
  own->SetParent(&form);
  // Gives the control a value of its own, which ends its following of the form; the control above
  // it never sets one and goes on following.
  own->SetShowHint(false);
  own->SetCtl3D(false);
  own->SetAnchors({akRight, akBottom});
  own->Constraints().SetMinWidth(40);
  form.SetActiveControl(own);
  TEventRegistry handlers;
  handlers.Register<TNotifyEvent>("OwnClick", [](TObject*) {});
  handlers.Register<TCloseQueryEvent>("FormCloseQuery", [](TObject*, bool&) {});
  // The handlers are taken from the registry so that they can be saved by name; the same registry
  // is passed to the reader below to turn the names back into handlers.
  own->OnClick = handlers.Handler<TNotifyEvent>("OwnClick");
  form.OnCloseQuery = handlers.Handler<TCloseQueryEvent>("FormCloseQuery");

  const std::string text = SaveComponentToString(form);
  TReadOptions options;
  options.Handlers = &handlers;
  std::unique_ptr<TComponent> copy = CreateComponentFromString(text, options);
  EXPECT_EQ(SaveComponentToString(*copy), text);
  auto* f = dynamic_cast<TForm*>(copy.get());
  auto* c1 = dynamic_cast<TCustomControl*>(copy->FindComponent("Follows"));
  auto* c2 = dynamic_cast<TCustomControl*>(copy->FindComponent("Own"));
  ASSERT_TRUE(f && c1 && c2) << text;
  EXPECT_TRUE(c1->ParentShowHint()) << text;
  // The true value comes from the form, as this control still follows its parent.
  EXPECT_TRUE(c1->ShowHint());
  EXPECT_FALSE(c2->ParentShowHint());
  EXPECT_FALSE(c2->ShowHint());
  EXPECT_FALSE(c2->Ctl3D());
  EXPECT_EQ(c2->Anchors(), (TAnchors{akRight, akBottom}));
  EXPECT_EQ(c2->Constraints().MinWidth(), 40);
  // The active control must be the copy's own control, not the one on the original form.
  EXPECT_EQ(f->ActiveControl(), c2);
  EXPECT_TRUE(f->KeyPreview());
  EXPECT_TRUE(static_cast<bool>(c2->OnClick));
  EXPECT_TRUE(static_cast<bool>(f->OnCloseQuery));
}

TEST(ControlForms, AControlOnAPanelOfTheFormThatOwnsItKeepsThePanel) {
  TForm form(nullptr);
  form.SetName("Form1");
  auto* panel = new TCustomControl(&form);
  panel->SetName("Panel1");
  panel->SetParent(&form);
  panel->SetColor(clInfoBk);
  auto* button = new TCustomControl(&form);
  button->SetName("Button1");
  button->SetParentColor(true);
  button->SetParent(panel);
  button->SetBounds(5, 6, 30, 20);
  // Owned by the form but placed on no parent, a state the text has to keep apart from that of a
  // control sitting on the form.
  auto* loose = new TCustomControl(&form);
  loose->SetName("Loose");

  const std::string text = SaveComponentToString(form);
  // Button1 is owned by the form but sits on the panel, so its parent has to be named. Panel1 sits
  // on its owner and gets no such line.
  EXPECT_NE(text.find("  object Button1: TCustomControl\n    Parent = Panel1\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("  object Panel1: TCustomControl\n    Parent"), std::string::npos) << text;
  std::unique_ptr<TComponent> copy = CreateComponentFromString(text);
  auto* p = dynamic_cast<TWinControl*>(copy->FindComponent("Panel1"));
  auto* b = dynamic_cast<TControl*>(copy->FindComponent("Button1"));
  auto* l = dynamic_cast<TControl*>(copy->FindComponent("Loose"));
  ASSERT_TRUE(p && b && l);
  EXPECT_EQ(p->Parent(), copy.get());
  EXPECT_EQ(b->Parent(), p);
  // Owner and parent stay separate: the form still owns the button that sits on the panel.
  EXPECT_EQ(b->Owner(), copy.get());
  EXPECT_EQ(b->Color(), clInfoBk) << "the colour follows the parent it was given";
  EXPECT_EQ(l->Parent(), nullptr);
  EXPECT_EQ(SaveComponentToString(*copy), text);
}

namespace {

class TSized : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  std::vector<TSize> Resizes;

protected:
  // Notes the size at the moment of the call, so sizes passed through on the way would show up as
  // extra entries.
  void Resize() override {
    Resizes.push_back({Width(), Height()});
    TCustomControl::Resize();
  }
};

// Registered before the tests run, as the text below names TSized.
const bool SizedRegistered = [] {
  RegisterClass<TSized, TCustomControl>();
  return true;
}();

using ShownForms = test::ControlsTest;

} // namespace

TEST_F(ShownForms, AControlReadIntoAShownFormResizesOnceAtItsSizeAsRead) {
  TForm* form = NewForm();
  form->SetName("Form1");
  LoadComponentFromString(*form, "object Form1: TForm\n"
                                 "  object Grid1: TSized\n"
                                 "    Left = 4\n    Top = 5\n    Width = 120\n    Height = 80\n"
                                 "  end\n"
                                 "end\n");
  auto* grid = dynamic_cast<TSized*>(form->FindComponent("Grid1"));
  ASSERT_NE(grid, nullptr);
  // The form is already shown, so the control has its window by the time the load returns.
  ASSERT_TRUE(grid->HandleAllocated());
  // Exactly one entry is allowed. Had the control resized as each property was applied, setting
  // Width before Height would have recorded 120 with the old height first.
  EXPECT_EQ(grid->Resizes, (std::vector<TSize>{{120, 80}}));
}
