// The application the end-to-end test drives: two custom controls and a memo on a form,
// shown through the x11 backend, and a context menu on the target. It reports what happens on stdout, one line each, and
// saves its window's back buffer when F5 is pressed so that the test can compare it with
// a screenshot.
//
//   korva_e2e_x11_app BUFFER.png
#include "host/controls/ExtCtrls.h"
#include "host/controls/Forms.h"
#include "host/controls/Menus.h"
#include "host/controls/StdCtrls.h"
#include "host/datetime/DateTime.h"
#include "host/graphics/Canvas.h"

#include <cstdio>
#include <string>

using namespace korva::host;

namespace {

void Say(const std::string& Line) {
  std::printf("%s\n", Line.c_str());
  std::fflush(stdout);
}

/// A coloured box with a caption. The source starts a drag on every press (as the
/// day-view grid does over an appointment); the target accepts drops.
class TBox : public TCustomControl {
public:
  TBox(TComponent* AOwner, std::string AName, TColor AColor, bool IsSource)
      : TCustomControl(AOwner), FLabel(std::move(AName)), FSource(IsSource) {
    SetColor(AColor);
  }

protected:
  void Paint() override {
    TCanvas& c = Canvas();
    // A repaint of part of the box (none is expected: what a popup uncovers comes back
    // from the back buffer) is reported.
    TRect clip = c.ClipRect();
    if (clip != ClientRect())
      Say("partial " + FLabel + " " + std::to_string(clip.Left) + " " + std::to_string(clip.Top) +
          " " + std::to_string(clip.Right) + " " + std::to_string(clip.Bottom));
    c.Brush().SetColor(Color());
    c.FillRect(ClientRect());
    c.Brush().SetColor(clBlack);
    c.FrameRect(ClientRect());
    c.Brush().SetStyle(bsClear);
    TRect r = ClientRect();
    DrawText(c, FLabel, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override {
    TCustomControl::MouseDown(B, S, X, Y);
    if (FSource && B == mbLeft && !S.Contains(ssDouble)) BeginDrag(false);
  }
  void Click() override { Say("click " + FLabel); }
  void DblClick() override { Say("dblclick " + FLabel); }
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override {
    Accept = !FSource && Source != nullptr;
    if (State == dsDragEnter) Say("dragenter " + FLabel + (Accept ? " accept" : " refuse"));
    (void)X;
    (void)Y;
  }
  void DragDrop(TObject*, int X, int Y) override {
    Say("drop " + FLabel + " " + std::to_string(X) + " " + std::to_string(Y));
  }
  void DoEndDrag(TObject* Target, int X, int Y) override {
    TCustomControl::DoEndDrag(Target, X, Y);
    auto* box = dynamic_cast<TBox*>(Target);
    Say("enddrag " + (box ? box->FLabel : std::string("none")));
  }

private:
  std::string FLabel;
  bool FSource;
};

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korva_e2e_x11_app BUFFER.png\n");
    return 2;
  }
  std::string bufferFile = argv[1];
  TApplication& app = Application();
  app.SetBackendKind(TBackendKind::bkX11);
  app.SetHintPause(300);
  app.SetHintHidePause(2000);

  auto* form = app.CreateForm<TForm>();
  form->SetCaption("korva e2e");
  form->SetBounds(20, 20, 480, 360);
  form->SetColor(clBtnFace);
  form->SetKeyPreview(true);

  auto* source = new TBox(form, "source", 0x80C0FF, true);
  source->SetBounds(20, 20, 180, 120);
  source->SetParent(form);
  source->OnMouseWheel = [](TObject*, TShiftState, int Delta, TPoint, bool& Handled) {
    Say("wheel " + std::to_string(Delta));
    Handled = true;
  };
  auto* target = new TBox(form, "target", 0x90EE90, false);
  target->SetBounds(280, 20, 180, 120);
  target->SetParent(form);
  target->SetHint("Drop here");
  target->SetShowHint(true);
  // The hint's pauses are measured on the application's own clock, from the pointer
  // entering the target to the hint showing and from there to its going away.
  std::uint32_t enteredAt = 0, shownAt = 0;
  target->OnMouseEnter = [&](TObject*) { enteredAt = GetTickCount(); };
  app.OnShowHint = [&](std::string&, bool&, TControl*) {
    shownAt = GetTickCount();
    Say("hint pause " + std::to_string(shownAt - enteredAt));
  };

  auto* memo = new TMemo(form);
  memo->SetBounds(20, 170, 440, 170);
  memo->SetParent(form);
  memo->OnChange = [memo](TObject*) {
    std::string t = memo->Text();
    for (auto& ch : t)
      if (ch == '\r') ch = '|';
    for (std::size_t i; (i = t.find('\n')) != std::string::npos;) t.erase(i, 1);
    Say("memo " + t);
  };

  form->OnKeyDown = [&](TObject*, std::uint16_t& Key, TShiftState) {
    if (Key != VK_F5) return;
    Key = 0;
    app.ProcessMessages(); // everything painted first
    form->SaveBufferToFile(bufferFile);
    Say("saved");
  };

  // Reports the hint window appearing and going away.
  TTimer watch(nullptr);
  bool shown = false;
  watch.SetInterval(10);
  watch.SetOnTimer([&](TObject*) {
    THintWindow* h = app.HintWindow();
    if ((h != nullptr) == shown) return;
    shown = h != nullptr;
    std::uint32_t now = GetTickCount();
    if (h)
      Say("hint shown " + std::to_string(h->Left()) + " " + std::to_string(h->Top()) + " " +
          std::to_string(h->Width()) + " " + std::to_string(h->Height()) + " " + h->Caption());
    else
      Say("hint hidden after " + std::to_string(now - shownAt));
  });
  // The target's context menu: the pointer chooses among its items; the menu's window
  // is reported when it shows and when it goes.
  auto* menu = New<TPopupMenu>(form);
  for (const char* caption : {"Cu&t", "-", "Greyed", "&Copy"}) {
    std::string name = caption;
    TMenuItem* item = menu->AddItem(caption, [name](TObject*) { Say("menu chose " + name); });
    if (name == "Greyed") item->SetEnabled(false);
    if (name == "Cu&t") item->SetShortCut(ShortCut('X', {ssCtrl}));
  }
  target->SetPopupMenu(menu);
  bool menuShown = false;
  watch.SetOnTimer([&, hintWatch = watch.OnTimer()](TObject* Sender) {
    hintWatch(Sender);
    TControl* w = menu->MenuWindow();
    if ((w != nullptr) == menuShown) return;
    menuShown = w != nullptr;
    if (w)
      Say("menu shown " + std::to_string(w->Left()) + " " + std::to_string(w->Top()) + " " +
          std::to_string(w->Width()) + " " + std::to_string(w->Height()));
    else
      Say("menu hidden");
  });

  // A test that went wrong must not leave the application running.
  TTimer limit(nullptr);
  limit.SetInterval(120000);
  limit.SetOnTimer([&](TObject*) { app.Terminate(); });

  // A second top-level window with a target of its own, for drags between windows.
  auto* other = app.CreateForm<TForm>();
  other->SetCaption("korva e2e other");
  other->SetBounds(540, 20, 200, 160);
  auto* far = new TBox(other, "other", 0xD0A0E0, false);
  far->SetBounds(10, 10, 180, 140);
  far->SetParent(other);

  other->Show();
  form->Show();
  app.ProcessMessagesFor(200);
  Say("ready " + std::to_string(form->Left()) + " " + std::to_string(form->Top()) + " " +
      std::to_string(form->Width()) + " " + std::to_string(form->Height()));
  app.Run();
  return 0;
}
