// The memo: a multi-line editor with positions in characters, driven by keys and mouse.
#include "tests/support/Fixture.h"

#include "host/controls/StdCtrls.h"
#include "host/graphics/Bitmap.h"

namespace korva::host::test {
namespace {

// Drives one focused memo by keys, characters, mouse and direct calls, then reads back its text,
// selection and scroll position. The form sits at screen 0,0 and the memo at 10,10, so a client
// point plus 10 on both axes is its screen point. Positions count characters over the whole text,
// with a line break taking two.
class Memo : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    F = NewForm(0, 0, 400, 300);
    M = new TMemo(F);
    M->SetBounds(10, 10, 200, 120);
    M->SetParent(F);
    M->SetFocus();
    Pump();
  }
  void Key(std::uint16_t K, TShiftState S = {}) {
    // Modifiers go down before the key and up after it, so the key is handled while they are held.
    // Only ssShift and ssCtrl are sent; other members of S have no effect.
    for (auto [k, m] : {std::pair{VK_SHIFT, ssShift}, std::pair{VK_CONTROL, ssCtrl}})
      if (S.Contains(m)) B->KeyDown(k);
    B->KeyDown(K);
    B->KeyUp(K);
    for (auto [k, m] : {std::pair{VK_SHIFT, ssShift}, std::pair{VK_CONTROL, ssCtrl}})
      if (S.Contains(m)) B->KeyUp(k);
    Pump();
  }
  TForm* F = nullptr;
  TMemo* M = nullptr;
};

TEST_F(Memo, TypingInsertsUtf8TextAndEnterBreaksTheLine) {
  B->Type("Grüße\nzwei");
  Pump();
  EXPECT_EQ(M->Text(), "Grüße\r\nzwei");
  ASSERT_EQ(M->Lines().Count(), 2);
  EXPECT_EQ(M->Lines().Strings(0), "Grüße");
  // Counted in UTF-8 bytes this would be 13, because ü and ß take two bytes each.
  EXPECT_EQ(M->SelStart(), 5 + 2 + 4); // characters, the break counting two
  EXPECT_EQ(M->CaretPos(), 11);
}

TEST_F(Memo, ArrowsHomeEndAndSelectionWithShift) {
  M->SetText("abc\r\ndefgh");
  M->SetSelStart(0);
  Key(VK_END);
  EXPECT_EQ(M->SelStart(), 3);
  Key(VK_RIGHT); // over the line break
  EXPECT_EQ(M->SelStart(), 5);
  Key(VK_END);
  EXPECT_EQ(M->SelStart(), 10);
  // SelStart is the lower end of the selection, not its anchor: it drops from 10 to 5 while the
  // anchor stays at 10.
  Key(VK_HOME, {ssShift});
  EXPECT_EQ(M->SelStart(), 5);
  EXPECT_EQ(M->SelLength(), 5);
  EXPECT_EQ(M->SelText(), "defgh");
  Key(VK_UP); // collapses and goes up, keeping the column as near as it can
  EXPECT_EQ(M->SelLength(), 0);
  EXPECT_EQ(M->PosToLineCol(M->SelStart()).Y, 0);
  Key(VK_END);
  Key(VK_LEFT, {ssShift});
  Key(VK_LEFT, {ssShift});
  EXPECT_EQ(M->SelText(), "bc");
  Key(VK_END, {ssCtrl});
  EXPECT_EQ(M->SelStart(), 10);
  Key(VK_HOME, {ssCtrl, ssShift});
  EXPECT_EQ(M->SelText(), "abc\r\ndefgh");
}

TEST_F(Memo, DeleteBackspaceAndTypingOverASelection) {
  M->SetText("hello world");
  M->SetSelStart(5);
  B->KeyDown(VK_DELETE);
  Pump();
  EXPECT_EQ(M->Text(), "helloworld");
  // Backspace acts on the character 8, whereas Delete above acts on the key. The caret is still at
  // 5, so the second o goes.
  B->Char(8);
  Pump();
  EXPECT_EQ(M->Text(), "hellworld");
  M->SetSelStart(4);
  M->SetSelLength(5);
  B->Type("X");
  Pump();
  EXPECT_EQ(M->Text(), "hellX");
  M->SetText("ab\r\ncd");
  M->SetSelStart(4);
  // Position 4 is just before the c. One backspace takes out both characters of the break, leaving
  // no stray \r.
  B->Char(8); // joins the lines
  Pump();
  EXPECT_EQ(M->Text(), "abcd");
  int changes = 0;
  M->OnChange = [&](TObject*) { ++changes; };
  M->SetReadOnly(true);
  B->Type("zz");
  Pump();
  EXPECT_EQ(M->Text(), "abcd");
  EXPECT_EQ(changes, 0);
}

TEST_F(Memo, WordWrapBreaksAtSpacesAndLongWordsAtTheEdge) {
  M->SetText("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj");
  const auto& d = M->DisplayLines();
  ASSERT_GT(d.size(), 1u);
  for (const auto& line : d) EXPECT_EQ(line.Line, 0);
  // Each word is four letters and a space, so words begin at 0, 5, 10 and so on.
  EXPECT_EQ(d[1].Start % 5, 0); // every wrapped line starts with a word
  M->SetText(std::string(200, 'x'));
  EXPECT_GT(M->DisplayLines().size(), 1u);
  M->SetWordWrap(false);
  EXPECT_EQ(M->DisplayLines().size(), 1u);
}

TEST_F(Memo, TheViewFollowsTheCaretAndTheWheelScrolls) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  M->SetText(text);
  EXPECT_EQ(M->TopLine(), 0);
  Key(VK_END, {ssCtrl});
  int top = M->TopLine();
  EXPECT_GT(top, 20);
  TPoint caret = M->CaretPoint();
  EXPECT_GE(caret.Y, 0);
  EXPECT_LT(caret.Y, M->ClientHeight());
  Key(VK_PRIOR);
  EXPECT_LT(M->TopLine(), top);
  // The wheel goes to the control under the pointer, so the pointer is first put over the memo.
  B->MoveTo(50, 50);
  B->Wheel(120);
  B->Wheel(120);
  B->Wheel(120);
  B->Wheel(120);
  B->Wheel(120);
  B->Wheel(120);
  B->Wheel(120);
  B->Wheel(120);
  Pump();
  EXPECT_EQ(M->TopLine(), 0);
}

TEST_F(Memo, LinesAndTextStayInStep) {
  M->Lines().Add("first");
  M->Lines().Add("second");
  EXPECT_EQ(M->Text(), "first\r\nsecond");
  M->SetText("");
  // Empty text means no lines at all, not one empty line.
  EXPECT_EQ(M->Lines().Count(), 0);
}

TEST_F(Memo, ClickPlacesTheCaretAndDragSelects) {
  M->SetText("one two three");
  // The caret goes to the character boundary nearest to the click.
  B->Click(10 + 3, 10 + 8);
  Pump();
  EXPECT_EQ(M->SelStart(), 0);
  // A point right of the text on the first row, so the drag reaches the end of the line.
  TPoint end = M->ClientToScreen({M->ClientWidth() - 5, 8});
  B->VirtualClock().Advance(1000); // no double click with the first press
  B->MoveTo(13, 18);
  B->Press();
  B->MoveTo(end.X, end.Y);
  B->Release();
  Pump();
  EXPECT_EQ(M->SelText(), "one two three");
  // A double click selects a word.
  M->SetSelStart(5);
  TPoint p = M->ClientToScreen(M->CaretPoint());
  B->VirtualClock().Advance(1000);
  B->Click(p.X, p.Y + 3);
  Pump();
  EXPECT_EQ(M->SelStart(), 5);
  // Follows with no clock advance, so it makes a double click at position 5, inside "two" (4 to
  // 7).
  B->Click(p.X, p.Y + 3);
  Pump();
  EXPECT_EQ(M->SelText(), "two");
}

TEST_F(Memo, DrawsTextAndTheCaretWithOurCanvas) {
  M->SetText("Hi");
  Pump();
  auto shot = B->Capture();
  int dark = 0;
  // Starts one pixel inside the frame, so its dark pixels are not counted as text.
  for (int y = 11; y < 30; ++y)
    for (int x = 11; x < 40; ++x)
      if ((shot->Pixel(x, y) & 0xFF) < 0x80) ++dark;
  EXPECT_GT(dark, 10);                         // glyphs and caret
  EXPECT_EQ(shot->Pixel(10, 10), 0x000000u);   // the frame
  EXPECT_EQ(shot->Pixel(150, 100), 0xFFFFFFu); // clWindow
}

} // namespace
} // namespace korva::host::test
