// What the standard controls look like, against reference pictures.
#include "tests/support/Fixture.h"
#include "tests/support/Golden.h"

#include "host/controls/StdCtrls.h"
#include "host/graphics/Canvas.h"

namespace korva::host::test {
namespace {

using Render = ControlsTest;

// A form with a vertical and a horizontal scroll bar, a focused memo with wrapped text
// and a selection, and an unfocused memo with its caret hidden, in DejaVu Sans loaded by
// path so that the picture is the same on every machine.
TEST_F(Render, ScrollBarsAndMemos) {
  TForm* f = NewForm(0, 0, 280, 170);
  f->Font()->SetName("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  auto* v = new TScrollBar(f);
  v->SetKind(sbVertical);
  v->SetBounds(250, 10, 17, 150);
  v->SetParent(f);
  v->SetParams(40, 0, 100);
  v->SetLargeChange(25);
  auto* h = new TScrollBar(f);
  h->SetBounds(10, 140, 230, 17);
  h->SetParent(f);
  h->SetParams(0, 0, 10);
  h->SetLargeChange(5);
  auto* m = new TMemo(f);
  m->SetBounds(10, 10, 150, 60);
  m->SetParent(f);
  m->SetText("Grüße aus korva: a memo that wraps its words\r\nsecond line");
  m->SetSelStart(6);
  m->SetSelLength(3);
  auto* plain = new TMemo(f);
  plain->SetBounds(10, 80, 230, 50);
  plain->SetParent(f);
  plain->SetText("unfocused, no caret");
  m->SetFocus();
  Pump();
  EXPECT_TRUE(MatchesGolden(*f->OwnSurface()->Buffer, "controls/scrollbars-and-memos", 0));
}

} // namespace
} // namespace korva::host::test
