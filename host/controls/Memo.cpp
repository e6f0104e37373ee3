/*
 * A multi-line text editor that holds its text as UTF-32 lines in FText and mirrors them into the
 * string list FLines. Caret and selection are plain character positions in which a line break
 * counts as two, as in the CR LF text that Text returns; PosToLineCol and LineColToPos convert
 * between positions and lines. Keyboard edits and SetSelText go through Replace, which updates the
 * lines, the list, the layout and the caret before it reports the change. For drawing and hit
 * testing, DisplayLines cuts the lines into display rows and caches them until text, font, size,
 * border or wrapping changes.
 */
#include "host/controls/StdCtrls.h"

#include "host/core/Guard.h"
#include "host/core/Text.h"
#include "host/graphics/Canvas.h"

#include <algorithm>

namespace korva::host {

namespace {

constexpr int Margin = 2; // between the border and the text
constexpr int WheelLines = 3;

// Splits at CR LF, LF and lone CR; "a\r\nb\rc" gives a, b, c. The result holds at least one line,
// and a trailing break leaves an empty last line.
std::vector<std::u32string> SplitLines(const std::string& Text) {
  std::vector<std::u32string> lines(1);
  for (char32_t c : Utf8ToUtf32(Text)) {
    // The CR of a CR LF is removed here, or the second pass would take it for a break of its own.
    if (c == U'\n' && !lines.back().empty() && lines.back().back() == U'\r') {
      lines.back().pop_back();
      lines.emplace_back();
    } else if (c == U'\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  // A lone CR (not followed by LF) also ends a line.
  std::vector<std::u32string> out;
  for (auto& l : lines) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < l.size(); ++i)
      if (l[i] == U'\r') {
        out.push_back(l.substr(start, i - start));
        start = i + 1;
      }
    out.push_back(l.substr(start));
  }
  return out;
}

bool IsWordChar(char32_t c) {
  // Just space and tab separate words, so punctuation belongs to the word it touches.
  return c != U' ' && c != U'\t';
}

} // namespace

// FText starts with one empty line and is never left without a line; TotalLength calls back() on
// it and relies on that.
TMemo::TMemo(TComponent* AOwner)
    : TCustomControl(AOwner), FLines(std::make_unique<TStringList>()), FText(1) {
  SetBounds(0, 0, 185, 89);
  SetColor(clWindow);
  SetTabStop(true);
  SetCursor(crIBeam);
  FLines->OnChange = [this](TObject* s) { LinesChanged(s); };
}

TMemo::~TMemo() {
  // Unhooked first, so the list cannot call into a memo that is being destroyed.
  FLines->OnChange = nullptr;
}

// ---- text model -------------------------------------------------------------------------------

std::string TMemo::Text() const {
  std::string out;
  for (std::size_t i = 0; i < FText.size(); ++i) {
    if (i) out += "\r\n";
    out += Utf32ToUtf8(FText[i]);
  }
  return out;
}

void TMemo::SetText(const std::string& Value) {
  // Compares with the CR LF form. Setting the same text again keeps the caret and scroll position
  // and does not fire OnChange.
  if (Value == Text()) return;
  FText = SplitLines(Value);
  FCaret = FAnchor = 0;
  FTopLine = 0;
  // The list is brought up to date before Change, so an OnChange handler finds Lines and Text in
  // agreement.
  SyncToLines();
  Relayout();
  Change();
}

void TMemo::LinesChanged(TObject*) {
  // SyncToLines clears and refills the list, which fires this handler; reading the half-filled
  // list back would destroy FText.
  if (FSyncing) return;
  SyncFromLines();
}

void TMemo::SyncFromLines() {
  FText.clear();
  for (int i = 0; i < FLines->Count(); ++i) FText.push_back(Utf8ToUtf32(FLines->Strings(i)));
  if (FText.empty()) FText.emplace_back();
  int total = TotalLength();
  // The new text may be shorter, so both ends of the selection are pulled back to its length.
  FCaret = std::min(FCaret, total);
  FAnchor = std::min(FAnchor, total);
  Relayout();
  Change();
}

void TMemo::SyncToLines() {
  // Locals are destroyed in reverse order: EndUpdate runs while this guard still lives, so a
  // change it reports is ignored by LinesChanged.
  TFlagGuard g(FSyncing);
  FLines->BeginUpdate();
  TScopeExit end([this] { FLines->EndUpdate(); });
  FLines->Clear();
  if (FText.size() == 1 && FText[0].empty()) return; // an empty memo has no lines
  for (const auto& l : FText) FLines->Add(Utf32ToUtf8(l));
}

int TMemo::LineStart(int Line) const {
  int pos = 0;
  for (int i = 0; i < Line; ++i)
    pos += static_cast<int>(FText[static_cast<std::size_t>(i)].size()) + 2;
  return pos;
}

int TMemo::TotalLength() const {
  return LineStart(static_cast<int>(FText.size()) - 1) + static_cast<int>(FText.back().size());
}

// Returns the column in X and the line in Y. With "ab" and "cde", position 2 is {2, 0} and 4 is
// {0, 1}; 3 falls inside the break and gives {2, 0}. Positions out of range are moved to the
// nearest end.
TPoint TMemo::PosToLineCol(int Pos) const {
  Pos = std::max(Pos, 0);
  int n = static_cast<int>(FText.size());
  for (int line = 0; line < n; ++line) {
    int len = static_cast<int>(FText[static_cast<std::size_t>(line)].size());
    if (Pos <= len || line == n - 1) return {std::min(Pos, len), line};
    // A position inside the line break (between CR and LF) belongs to the line's end.
    if (Pos < len + 2) return {len, line};
    Pos -= len + 2;
  }
  return {0, 0};
}

// Out-of-range arguments are clamped, and callers use this: a column of INT32_MAX means the end of
// the line.
int TMemo::LineColToPos(int Line, int Col) const {
  Line = std::clamp(Line, 0, static_cast<int>(FText.size()) - 1);
  Col = std::clamp(Col, 0, static_cast<int>(FText[static_cast<std::size_t>(Line)].size()));
  return LineStart(Line) + Col;
}

int TMemo::SelStart() const {
  return std::min(FCaret, FAnchor);
}
int TMemo::SelLength() const {
  return std::abs(FCaret - FAnchor);
}

void TMemo::SetSelStart(int Value) {
  TPoint lc = PosToLineCol(Value);
  // Going to line and column and back moves a position inside a line break to the end of its line.
  FCaret = FAnchor = LineColToPos(lc.Y, lc.X);
  // -1 means no remembered column; the next vertical move takes it from the caret.
  FGoalX = -1;
  ScrollToCaret();
  Invalidate();
}

void TMemo::SetSelLength(int Value) {
  // Read before FAnchor and FCaret are overwritten, as SelStart is computed from them.
  int start = SelStart();
  TPoint lc = PosToLineCol(start + std::max(Value, 0));
  FAnchor = start;
  // The caret takes the far end. An end inside a line break snaps back: in "ab", "cde", start 1
  // and length 2 select just "b".
  FCaret = LineColToPos(lc.Y, lc.X);
  ScrollToCaret();
  Invalidate();
}

std::string TMemo::SelText() const {
  TPoint a = PosToLineCol(SelStart()), b = PosToLineCol(SelStart() + SelLength());
  std::u32string out;
  for (int line = a.Y; line <= b.Y; ++line) {
    const auto& l = FText[static_cast<std::size_t>(line)];
    // The first and last lines are cut at the selection's columns and those between are taken
    // whole: 1 to 5 in "ab", "cde" gives "b", a break and "c".
    std::size_t from = line == a.Y ? static_cast<std::size_t>(a.X) : 0;
    std::size_t to = line == b.Y ? static_cast<std::size_t>(b.X) : l.size();
    out += l.substr(from, to - from);
    if (line != b.Y) out += U"\r\n";
  }
  return Utf32ToUtf8(out);
}

void TMemo::SetSelText(const std::string& Value) {
  std::u32string with;
  auto lines = SplitLines(Value);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Replace splits at LF alone, so whatever breaks Value used are reduced to that.
    if (i) with += U'\n';
    with += lines[i];
  }
  Replace(SelStart(), SelStart() + SelLength(), with);
}

void TMemo::SelectAll() {
  FAnchor = 0;
  FCaret = TotalLength();
  // The view is not scrolled to the caret, so the visible part stays where it was.
  Invalidate();
}

// Replaces the range From to To, with From not after To. In "ab", "cde", replacing 1 to 5 with
// "X\nY" keeps the head "a" and the tail "de", giving "aX", "Yde" with the caret after the Y, at
// position 5.
void TMemo::Replace(int From, int To, const std::u32string& With) {
  TPoint a = PosToLineCol(From), b = PosToLineCol(To);
  std::u32string head =
      FText[static_cast<std::size_t>(a.Y)].substr(0, static_cast<std::size_t>(a.X));
  std::u32string tail = FText[static_cast<std::size_t>(b.Y)].substr(static_cast<std::size_t>(b.X));
  std::vector<std::u32string> mid(1);
  for (char32_t c : With) {
    if (c == U'\n')
      mid.emplace_back();
    else
      mid.back().push_back(c);
  }
  // The caret goes behind the inserted text. This is worked out before head and tail are joined
  // on, while mid still holds just that text; the head counts only if everything stays on one
  // line.
  int caretLine = a.Y + static_cast<int>(mid.size()) - 1;
  int caretCol = static_cast<int>((mid.size() == 1 ? head.size() : 0) + mid.back().size());
  // When mid has one line, front and back are the same string, which ends up as head, text, tail.
  mid.front() = head + mid.front();
  mid.back() += tail;
  FText.erase(FText.begin() + a.Y, FText.begin() + b.Y + 1);
  FText.insert(FText.begin() + a.Y, mid.begin(), mid.end());
  FCaret = FAnchor = LineColToPos(caretLine, caretCol);
  FGoalX = -1;
  // The order matters: Relayout must drop the old rows before ScrollToCaret looks up the caret's
  // row, and Change comes last so that its handler sees a finished edit.
  SyncToLines();
  Relayout();
  ScrollToCaret();
  Invalidate();
  Change();
}

void TMemo::Change() {
  if (OnChange) OnChange(this);
}

// ---- layout -----------------------------------------------------------------------------------

int TMemo::LineHeight() {
  TCanvas& c = Canvas();
  c.Font().Assign(Font());
  // At least 1, because PosAtPoint and the row counts divide by it.
  return std::max(c.TextHeight("Ay"), 1);
}

int TMemo::TextLeft() const {
  return (FBorderStyle == TBorderStyle::bsSingle ? 1 : 0) + Margin;
}
int TMemo::TextTop() const {
  return (FBorderStyle == TBorderStyle::bsSingle ? 1 : 0) + Margin / 2;
}

void TMemo::Relayout() {
  // Merely marks the rows as stale; the next call of DisplayLines rebuilds them.
  FLayoutValid = false;
  Invalidate();
}

// Each entry names a line, a start column and a count. The result refers to the cache itself, so
// an entry must not be kept across an edit.
const std::vector<TMemo::TDisplayLine>& TMemo::DisplayLines() {
  if (FLayoutValid) return FDisplay;
  FDisplay.clear();
  TCanvas& c = Canvas();
  // Widths depend on the canvas font, which painting and other callers may have changed.
  c.Font().Assign(Font());
  int width = std::max(ClientWidth() - 2 * TextLeft(), 1);
  for (int line = 0; line < static_cast<int>(FText.size()); ++line) {
    const std::u32string& l = FText[static_cast<std::size_t>(line)];
    int n = static_cast<int>(l.size());
    // An empty line still needs one row, for the caret to stand on.
    if (!FWordWrap || n == 0) {
      FDisplay.push_back({line, 0, n});
      continue;
    }
    int start = 0;
    while (start < n) {
      // The longest run from start that fits, broken after the last space in it; a
      // word longer than the line breaks where the line is full.
      int fit = start;
      int lastBreak = -1;
      std::string run;
      while (fit < n) {
        std::string next = run;
        AppendUtf8(next, l[static_cast<std::size_t>(fit)]);
        // The first character is taken even if it is too wide; otherwise a very narrow memo would
        // loop forever.
        if (fit > start && c.TextWidth(next) > width) break;
        run = std::move(next);
        if (!IsWordChar(l[static_cast<std::size_t>(fit)])) lastBreak = fit;
        ++fit;
      }
      int end = fit;
      // With 10 pixels per character and a width of 50, "ab cdef" fits up to "ab cd" and breaks
      // after the space: rows "ab " and "cdef". If the rest of the line fits, no break is looked
      // for.
      if (fit < n && lastBreak >= start) end = lastBreak + 1;
      FDisplay.push_back({line, start, end - start});
      start = end;
    }
  }
  FLayoutValid = true;
  return FDisplay;
}

// Finds the row that shows a position. With the rows "ab " and "cdef" of one line, column 3
// belongs to the second; column 7, the end of the line, stays there too, as no later row exists.
int TMemo::DisplayLineOf(int Pos) {
  TPoint lc = PosToLineCol(Pos);
  const auto& d = DisplayLines();
  int best = 0;
  for (int i = 0; i < static_cast<int>(d.size()); ++i) {
    const TDisplayLine& dl = d[static_cast<std::size_t>(i)];
    if (dl.Line < lc.Y) continue;
    if (dl.Line > lc.Y) break;
    best = i;
    // A caret at a wrap point stands at the start of the next display line.
    if (lc.X < dl.Start + dl.Count) break;
  }
  return best;
}

// Measures the text from the row's start to Col. The caller must have assigned the memo's font to
// the canvas.
int TMemo::ColumnX(const TDisplayLine& D, int Col) {
  const std::u32string& l = FText[static_cast<std::size_t>(D.Line)];
  std::u32string part = l.substr(static_cast<std::size_t>(D.Start),
                                 static_cast<std::size_t>(std::max(Col - D.Start, 0)));
  return TextLeft() + Canvas().TextWidth(Utf32ToUtf8(part));
}

int TMemo::PosAtPoint(int X, int Y) {
  const auto& d = DisplayLines();
  int h = LineHeight();
  // A point above the text means the row before the top one, so dragging upwards scrolls back row
  // by row through MoveCaret. Below the last row it means the end of the text.
  int i = Y < TextTop() ? FTopLine - 1 : FTopLine + (Y - TextTop()) / h;
  if (i < 0) return 0;
  if (i >= static_cast<int>(d.size())) return TotalLength();
  return PosOnDisplayLine(i, X);
}

int TMemo::PosOnDisplayLine(int Index, int X) {
  const auto& d = DisplayLines();
  int i = Index;
  TDisplayLine dl = d[static_cast<std::size_t>(i)];
  Canvas().Font().Assign(Font());
  int col = dl.Start;
  int prevX = TextLeft();
  for (int k = dl.Start; k < dl.Start + dl.Count; ++k) {
    int x = ColumnX(dl, k + 1);
    // The nearer edge wins: for a character from x 3 to 13, a click at 7 lands before it and one
    // at 8 after it.
    if (X < (prevX + x) / 2) break;
    col = k + 1;
    prevX = x;
  }
  // A wrapped line's last character is the space the next line starts after.
  bool wrapped =
      i + 1 < static_cast<int>(d.size()) && d[static_cast<std::size_t>(i) + 1].Line == dl.Line;
  // The column at the end of a wrapped row would be shown at the start of the next one, so it
  // steps back to stay on the row asked for.
  if (wrapped && col == dl.Start + dl.Count && col > dl.Start) --col;
  return LineColToPos(dl.Line, col);
}

TPoint TMemo::CaretPoint() {
  const auto& d = DisplayLines();
  int i = DisplayLineOf(FCaret);
  TDisplayLine dl = d[static_cast<std::size_t>(i)];
  Canvas().Font().Assign(Font());
  TPoint lc = PosToLineCol(FCaret);
  // The Y coordinate lies outside the client area when the caret's row is scrolled out of view.
  return {ColumnX(dl, lc.X), TextTop() + (i - FTopLine) * LineHeight()};
}

void TMemo::ScrollToCaret() {
  // Counts whole rows, and at least one even in a memo too low for a line.
  int rows = std::max((ClientHeight() - 2 * TextTop()) / LineHeight(), 1);
  int i = DisplayLineOf(FCaret);
  if (i < FTopLine) FTopLine = i;
  // Scrolls just far enough: with 5 rows from row 3 and the caret on row 12, the top becomes 8.
  if (i >= FTopLine + rows) FTopLine = i - rows + 1;
}

void TMemo::MoveCaret(int Pos, bool Extend) {
  TPoint lc = PosToLineCol(std::clamp(Pos, 0, TotalLength()));
  FCaret = LineColToPos(lc.Y, lc.X);
  // Without Extend the anchor follows and the selection vanishes; with it the anchor stays and the
  // selection grows or shrinks. FGoalX is left to the callers.
  if (!Extend) FAnchor = FCaret;
  ScrollToCaret();
  Invalidate();
}

void TMemo::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  Relayout();
}

void TMemo::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  Relayout();
}

void TMemo::Resize() {
  // The rows were wrapped to the old width. They are marked stale before the inherited call, so
  // code run from there measures afresh.
  FLayoutValid = false;
  TCustomControl::Resize();
}

void TMemo::CMFontChanged(TMessage& Message) {
  // Character widths change with the font, so the wrapping must be worked out again.
  FLayoutValid = false;
  TCustomControl::CMFontChanged(Message);
}

// ---- painting -----------------------------------------------------------------------------------

void TMemo::Paint() {
  TCanvas& c = Canvas();
  c.Font().Assign(Font());
  TRect all = ClientRect();
  c.Brush().SetColor(Color());
  c.FillRect(all);
  if (FBorderStyle == TBorderStyle::bsSingle) {
    c.Brush().SetColor(clWindowFrame);
    c.FrameRect(all);
  }
  TRect inner = all;
  if (FBorderStyle == TBorderStyle::bsSingle) InflateRect(inner, -1, -1);
  // Keeps long lines and the last, partly visible row off the border.
  c.IntersectClipRect(inner);
  const auto& d = DisplayLines();
  int h = LineHeight();
  int selA = SelStart(), selB = SelStart() + SelLength();
  for (int i = FTopLine; i < static_cast<int>(d.size()); ++i) {
    int y = TextTop() + (i - FTopLine) * h;
    if (y >= inner.Bottom) break;
    const TDisplayLine& dl = d[static_cast<std::size_t>(i)];
    const std::u32string& l = FText[static_cast<std::size_t>(dl.Line)];
    int base = LineStart(dl.Line);
    // Three runs: before, inside and after the selection.
    int a = std::clamp(selA - base, dl.Start, dl.Start + dl.Count);
    // The selection becomes columns of this line, limited to this row. With a selection from 1 to
    // 5 and "cde" starting at 4, a is 0 and b is 1, so "c" is highlighted. On a row outside the
    // selection a equals b and the middle run is empty.
    int b = std::clamp(selB - base, dl.Start, dl.Start + dl.Count);
    auto run = [&](int from, int to, bool selected) {
      if (to <= from) return;
      std::string s = Utf32ToUtf8(
          l.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
      int x = ColumnX(dl, from);
      // Without the focus a selection is kept but drawn like normal text; DoEnter and DoExit
      // repaint for this reason.
      if (selected && Focused()) {
        c.Brush().SetColor(clHighlight);
        c.Brush().SetStyle(bsSolid);
        c.Font().SetColor(clHighlightText);
      } else {
        c.Brush().SetStyle(bsClear);
        c.Font().SetColor(Enabled() ? Font()->Color() : clGrayText);
      }
      c.TextOut(x, y, s);
    };
    run(dl.Start, a, false);
    run(a, b, true);
    run(b, dl.Start + dl.Count, false);
  }
  // The caret line is drawn only for an empty selection in a focused memo.
  if (Focused() && SelLength() == 0) {
    TPoint p = CaretPoint();
    c.Pen().SetColor(Font()->Color());
    c.Pen().SetMode(pmCopy);
    c.MoveTo(p.X, p.Y);
    c.LineTo(p.X, p.Y + h);
  }
  if (OnPaint) OnPaint(this);
}

// ---- input --------------------------------------------------------------------------------------

void TMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Handlers called from the inherited method may destroy the memo, so self is tested before any
  // member is used. The other input methods do the same.
  TControlRef self = this;
  TCustomControl::MouseDown(Button, Shift, X, Y);
  // The second press of a double click must not move the caret; DblClick handles the selection.
  if (!self || Button != mbLeft || Shift.Contains(ssDouble)) return;
  if (!Focused() && CanFocus()) SetFocus();
  // With Shift held the old anchor stays, so the click extends the selection.
  MoveCaret(PosAtPoint(X, Y), Shift.Contains(ssShift));
  FGoalX = -1;
  FSelecting = true;
}

void TMemo::MouseMove(TShiftState Shift, int X, int Y) {
  TControlRef self = this;
  TCustomControl::MouseMove(Shift, X, Y);
  if (self && FSelecting) MoveCaret(PosAtPoint(X, Y), true);
}

void TMemo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Cleared before the inherited call, so no member is touched after handlers have run.
  if (Button == mbLeft) FSelecting = false;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TMemo::DblClick() {
  TControlRef self = this;
  TCustomControl::DblClick();
  if (!self) return;
  // Selects the word at the caret.
  TPoint lc = PosToLineCol(FCaret);
  const std::u32string& l = FText[static_cast<std::size_t>(lc.Y)];
  // Grows in both directions from the caret. In "ab cd" with the caret right after "ab" it takes
  // "ab"; between two spaces the selection stays empty.
  int a = lc.X, b = lc.X;
  while (a > 0 && IsWordChar(l[static_cast<std::size_t>(a) - 1])) --a;
  while (b < static_cast<int>(l.size()) && IsWordChar(l[static_cast<std::size_t>(b)])) ++b;
  FAnchor = LineColToPos(lc.Y, a);
  FCaret = LineColToPos(lc.Y, b);
  // Ends the drag, or the next mouse move would replace the word selection.
  FSelecting = false;
  Invalidate();
}

bool TMemo::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  int rows = std::max((ClientHeight() - 2 * TextTop()) / LineHeight(), 1);
  // The highest top row that still fills the view; 0 if the whole text fits.
  int maxTop = std::max(static_cast<int>(DisplayLines().size()) - rows, 0);
  // Counts whole notches of 120, with three rows each: -240 moves from row 10 to row 16, while 60
  // divides to 0 and moves nothing.
  int top = std::clamp(FTopLine - WheelDelta / WHEEL_DELTA * WheelLines, 0, maxTop);
  if (top != FTopLine) {
    FTopLine = top;
    Invalidate();
  }
  return true;
}

void TMemo::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  TControlRef self = this;
  TCustomControl::KeyDown(Key, Shift);
  // A key set to 0 by the inherited call has been dealt with already.
  if (!self || Key == 0) return;
  bool ext = Shift.Contains(ssShift);
  bool ctrl = Shift.Contains(ssCtrl);
  const auto& d = DisplayLines();
  int rows = std::max((ClientHeight() - 2 * TextTop()) / LineHeight(), 1);
  auto vertical = [&](int Lines) {
    int i = DisplayLineOf(FCaret);
    // The goal X is taken at the first vertical move and kept for the following ones, so passing a
    // short line does not lose the original column.
    if (FGoalX < 0) FGoalX = CaretPoint().X;
    // Page moves stop at the first or last row but keep the goal X: from row 2, five rows up lands
    // on row 0, and only the next press goes to the start of the text.
    int target = std::clamp(i + Lines, 0, static_cast<int>(d.size()) - 1);
    int goal = FGoalX;
    int pos = PosOnDisplayLine(target, goal);
    // Up on the first line goes to the start, down on the last to the end.
    if (target == i && Lines < 0) pos = 0;
    if (target == i && Lines > 0) pos = TotalLength();
    MoveCaret(pos, ext);
    FGoalX = goal;
  };
  TPoint lc = PosToLineCol(FCaret);
  switch (Key) {
  case VK_LEFT:
    // An existing selection collapses to its left end, without a further step.
    if (!ext && SelLength() > 0)
      MoveCaret(SelStart(), false);
    else if (ctrl) {
      const std::u32string& l = FText[static_cast<std::size_t>(lc.Y)];
      int x = lc.X;
      while (x > 0 && !IsWordChar(l[static_cast<std::size_t>(x) - 1])) --x;
      while (x > 0 && IsWordChar(l[static_cast<std::size_t>(x) - 1])) --x;
      // At column 0 the step goes to the end of the previous line.
      MoveCaret(lc.X == 0 && lc.Y > 0 ? LineColToPos(lc.Y - 1, INT32_MAX) : LineColToPos(lc.Y, x),
                ext);
    } else
      MoveCaret(lc.X == 0 && lc.Y > 0 ? LineColToPos(lc.Y - 1, INT32_MAX) : FCaret - 1, ext);
    FGoalX = -1;
    break;
  case VK_RIGHT:
    // At the end of a line the move must jump to the next line's start: one position further lies
    // inside the line break and would snap back to where the caret was.
    if (!ext && SelLength() > 0)
      MoveCaret(SelStart() + SelLength(), false);
    else if (ctrl) {
      // Mirrors the leftward case: first the rest of the word, then the blanks, so "ab cd" goes
      // from 0 to 3.
      const std::u32string& l = FText[static_cast<std::size_t>(lc.Y)];
      int x = lc.X, n = static_cast<int>(l.size());
      while (x < n && IsWordChar(l[static_cast<std::size_t>(x)])) ++x;
      while (x < n && !IsWordChar(l[static_cast<std::size_t>(x)])) ++x;
      MoveCaret(lc.X == n && lc.Y + 1 < static_cast<int>(FText.size()) ? LineStart(lc.Y + 1)
                                                                       : LineColToPos(lc.Y, x),
                ext);
    } else
      MoveCaret(lc.X == static_cast<int>(FText[static_cast<std::size_t>(lc.Y)].size()) &&
                        lc.Y + 1 < static_cast<int>(FText.size())
                    ? LineStart(lc.Y + 1)
                    : FCaret + 1,
                ext);
    FGoalX = -1;
    break;
  case VK_UP:
    vertical(-1);
    break;
  case VK_DOWN:
    vertical(1);
    break;
  case VK_PRIOR:
    vertical(-rows);
    break;
  case VK_NEXT:
    vertical(rows);
    break;
  case VK_HOME:
    if (ctrl)
      MoveCaret(0, ext);
    else {
      // Home and End without Ctrl work on the display row, not on the whole line.
      const TDisplayLine& dl = d[static_cast<std::size_t>(DisplayLineOf(FCaret))];
      MoveCaret(LineColToPos(dl.Line, dl.Start), ext);
    }
    FGoalX = -1;
    break;
  case VK_END:
    if (ctrl)
      MoveCaret(TotalLength(), ext);
    else {
      int i = DisplayLineOf(FCaret);
      const TDisplayLine& dl = d[static_cast<std::size_t>(i)];
      // For a row "ab " the caret goes to column 2, since column 3 would be shown on the next row.
      bool wrapped =
          i + 1 < static_cast<int>(d.size()) && d[static_cast<std::size_t>(i) + 1].Line == dl.Line;
      // On a wrapped line the end is before the space where it wraps.
      int end = dl.Start + dl.Count - (wrapped && dl.Count > 0 ? 1 : 0);
      MoveCaret(LineColToPos(dl.Line, end), ext);
    }
    FGoalX = -1;
    break;
  case VK_DELETE:
    if (FReadOnly) break;
    if (SelLength() > 0)
      Replace(SelStart(), SelStart() + SelLength(), U"");
    else if (FCaret < TotalLength()) {
      // At the end of a line both positions of the break are covered by ending at the next line's
      // start; caret + 1 would snap back and delete nothing. That line exists, as the caret is
      // before the end of the text.
      int next = lc.X == static_cast<int>(FText[static_cast<std::size_t>(lc.Y)].size())
                     ? LineStart(lc.Y + 1)
                     : FCaret + 1;
      Replace(FCaret, next, U"");
    }
    break;
  default:
    return;
  }
}

void TMemo::KeyPress(char32_t& Key) {
  TControlRef self = this;
  TCustomControl::KeyPress(Key);
  if (!self || Key == 0) return;
  // Tested before FReadOnly, so selecting everything works in a read-only memo as well.
  if (Key == 1) { // Ctrl+A
    SelectAll();
    return;
  }
  if (FReadOnly) return;
  TPoint lc = PosToLineCol(FCaret);
  switch (Key) {
  case 8: // Backspace
    // At column 0 the range starts at the end of the previous line, which joins the two lines. A
    // caret above 0 guarantees that there is one.
    if (SelLength() > 0)
      Replace(SelStart(), SelStart() + SelLength(), U"");
    else if (FCaret > 0)
      Replace(lc.X == 0 ? LineColToPos(lc.Y - 1, INT32_MAX) : FCaret - 1, FCaret, U"");
    return;
  case U'\r':
  case U'\n':
    // Typed as LF whichever key code came, because Replace breaks lines at LF only.
    if (FWantReturns) Replace(SelStart(), SelStart() + SelLength(), U"\n");
    return;
  case U'\t':
    if (FWantTabs) Replace(SelStart(), SelStart() + SelLength(), U"\t");
    return;
  default:
    break;
  }
  if (Key < 0x20 || Key == 0x7F) return; // other control characters type nothing
  // Overwrites the selection, or simply inserts when it is empty.
  Replace(SelStart(), SelStart() + SelLength(), std::u32string(1, Key));
}

void TMemo::DoEnter() {
  // The selection's colours and the caret depend on the focus.
  Invalidate();
  TCustomControl::DoEnter();
}

void TMemo::DoExit() {
  Invalidate();
  TCustomControl::DoExit();
}

void TMemo::WMGetDlgCode(TMessage& Message) {
  // Tells the dialog key handling which keys the memo wants for itself: arrows and characters in
  // any case, Tab and Enter according to FWantTabs and FWantReturns.
  Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FWantTabs ? DLGC_WANTTAB : 0) |
                   (FWantReturns ? DLGC_WANTALLKEYS : 0);
}

} // namespace korva::host
