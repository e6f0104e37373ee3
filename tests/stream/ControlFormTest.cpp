// A form with controls on it: the controls come back on the form, with what they changed.
#include "host/controls/Controls.h"
#include "host/controls/Forms.h"
#include "host/graphics/GraphicsObjects.h"
#include "host/stream/FormFile.h"

#include <gtest/gtest.h>

using namespace korva::host;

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
  panel->Font()->SetStyle({fsBold});
  panel->SetShowHint(true);

  std::string text = SaveComponentToString(form);
  EXPECT_NE(text.find("  Caption = 'Planner'\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  object Panel1: TCustomControl\n"
                      "    Left = 0\n"
                      "    Top = 0\n"
                      "    Width = 120\n"
                      "    Height = 80\n"
                      "    Color = clWindow\n"
                      "    Font.Style = [fsBold]\n"
                      "    ParentFont = False\n"
                      "    ShowHint = True\n"
                      "  end\n"),
            std::string::npos)
      << text;

  std::unique_ptr<TComponent> copy = CreateComponentFromString(text);
  auto* f = dynamic_cast<TForm*>(copy.get());
  ASSERT_NE(f, nullptr);
  auto* p = dynamic_cast<TCustomControl*>(f->FindComponent("Panel1"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Parent(), f);
  EXPECT_EQ(p->Width(), 120);
  EXPECT_FALSE(p->ParentFont());
  EXPECT_EQ(f->Caption(), "Planner");
  EXPECT_EQ(SaveComponentToString(*copy), text);
}

namespace {

// A form that counts the windows made for forms of its class.
class TCountedForm : public TForm {
public:
  using TForm::TForm;
  static int& Windows() {
    static int count = 0;
    return count;
  }

protected:
  void CreateWnd() override {
    TForm::CreateWnd();
    ++Windows();
  }
};

const bool CountedFormRegistered = [] {
  RegisterClass<TCountedForm, TForm>();
  return true;
}();

} // namespace

TEST(ControlForms, AFormAFileShowsIsShownOnceWhenLoadedAndNeverWritten) {
  const std::string text = "object Form1: TCountedForm\n  Visible = True\nend\n";
  TCountedForm::Windows() = 0;
  std::unique_ptr<TComponent> made = CreateComponentFromString(text);
  EXPECT_TRUE(dynamic_cast<TForm*>(made.get())->Visible());
  EXPECT_EQ(TCountedForm::Windows(), 1);
  EXPECT_EQ(SaveComponentToString(*made).find("Visible"), std::string::npos);

  // Read into an existing form, the file is checked on a copy first: only the form
  // itself shows.
  TCountedForm form(nullptr);
  TCountedForm::Windows() = 0;
  LoadComponentFromString(form, text);
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(TCountedForm::Windows(), 1);
}
