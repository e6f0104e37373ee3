// What the mouse and drop tests share: a grid of known geometry, a person's mouse on the
// headless screen, the screen's picture, and a record of what the server posted.
//
// Geometry: no border, row header 75 wide, column header 30 high, columns 150 wide from
// x 75 on, rows of 25 pixels for 30 minutes from 08:00 (row 16) at y 30; so 09:00 (row
// 18) spans y 80 ... 104 and column c spans x 75 + 150c ... 224 + 150c.
#pragma once

#include "DaysTestUtil.h"
#include "host/graphics/Bitmap.h"

#include <memory>
#include <string>
#include <vector>

namespace korva::test {

/// Client x of a point Offset pixels into column Col, and y into row Row.
constexpr int ColX(int Col, int Offset = 75) {
  return 75 + 150 * Col + Offset;
}
constexpr int RowY(int Row, int Offset = 12) {
  return 30 + (Row - 16) * 25 + Offset;
}

class MouseTest : public DaysTest {
protected:
  void SetUp() override {
    DaysTest::SetUp();
    Server->OnPostAppt = [this](TObject*, TKORVAAppt* A) { Posts.push_back(Row(A)); };
  }

  /// The grid with columns (name, day) at the geometry above, scrolled to 08:00.
  void Build(const std::vector<std::pair<std::string, int>>& Columns, TKORVADays* G = nullptr) {
    if (!G) G = Grid;
    G->SetAutoSizeCols(false);
    G->SetDefColWidth(150);
    G->SetBorderStyle(host::TBorderStyle::bsNone);
    G->SetBounds(0, 0, 75 + 400, 30 + 300);
    G->SetServer(Server);
    for (const auto& [name, day] : Columns) G->Cols()->Add()->SetSchedule(name, day);
    G->SetTopRow(16);
    Pump();
  }

  // The mouse, at client points of G (the grid by default).
  void Move(int X, int Y, TKORVADays* G = nullptr) {
    const host::TPoint p = (G ? G : Grid)->ClientToScreen({X, Y});
    B->MoveTo(p.X, p.Y);
    Pump();
  }
  /// A press well after the last one: never the second of a double click.
  void Down(int X, int Y, TKORVADays* G = nullptr) {
    Wait(1000);
    Move(X, Y, G);
    B->Press();
    Pump();
  }
  void Up() {
    B->Release();
    Pump();
  }
  void Click(int X, int Y) {
    Down(X, Y);
    Up();
  }
  /// Press at (X0, Y0), move on in steps to (X1, Y1) (on G1 when given), release.
  void Drag(int X0, int Y0, int X1, int Y1, TKORVADays* G1 = nullptr) {
    Down(X0, Y0);
    Move((X0 + X1) / 2 + 7, (Y0 + Y1) / 2 + 7, G1);
    Move(X1, Y1, G1);
    Up();
  }
  void Key(std::uint16_t K) {
    B->KeyDown(K);
    B->KeyUp(K);
    Pump();
  }

  /// The screen as shown now.
  std::unique_ptr<host::TBitmap> Shot() {
    Pump();
    return B->Capture();
  }
  /// The screen shows what the grids paint afresh: no outline is left on them.
  bool AsPaintedAfresh(std::initializer_list<TKORVADays*> Grids) {
    const auto now = Shot();
    for (TKORVADays* g : Grids) g->Invalidate();
    return SamePicture(*now, *Shot());
  }
  static bool SamePicture(const host::TBitmap& A, const host::TBitmap& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
    const auto n = static_cast<std::size_t>(A.Width()) * static_cast<std::size_t>(A.Height());
    return std::equal(A.Bits(), A.Bits() + n, B.Bits());
  }

  /// "ID start-end names" of an appointment, as storage would see it.
  static std::string Row(const TKORVAAppt* A) {
    std::string s = A->ID() + " " + host::FormatDateTime("yyyy-mm-dd hh:nn", A->StartDateTime()) +
                    "-" + host::FormatDateTime("yyyy-mm-dd hh:nn", A->EndDateTime());
    for (int i = 0; i < A->ScheduleCount(); ++i) s += (i ? "," : " ") + A->GetSchedule(i);
    return s;
  }
  /// The names of the schedules Appt is shown in, in order.
  static std::string Shown(const TKORVAAppt* A) {
    std::string s;
    for (int i = 0; i < A->ConnectionCount(); ++i) {
      const TKORVASched* c = A->GetConnection(i);
      s += (i ? "," : "") + c->SchedName() + "@" + std::to_string(static_cast<int>(c->SchedDate()));
    }
    return s;
  }
  bool NoCapture() const { return Application().CaptureControl() == nullptr; }

  std::vector<std::string> Posts;
};

} // namespace korva::test
