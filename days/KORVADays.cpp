// The grid's core: construction and destruction of what it owns, its settings, the link
// to the data server, the focused cell, the selected appointment and the window messages
// that are neither painting nor input.
#include "days/KORVADays.h"

#include "host/controls/Forms.h"
#include "host/core/Guard.h"
#include "host/graphics/Canvas.h"
#include "host/graphics/GraphicsObjects.h"

#include <cmath>
#include <exception>

namespace korva {

namespace {

constexpr TColor clWindow = static_cast<TColor>(0x80000005);
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
constexpr TColor clRed = 0x0000FF;

void MakeSelectedFont(host::TFont& Font) {
  Font.SetColor(clRed);
  Font.SetStyle(Font.Style() + host::fsBold);
}

} // namespace

// ---- TKORVADaysScrollBar ----------------------------------------------------------------------

TKORVADaysScrollBar::TKORVADaysScrollBar(host::TComponent* AOwner) : host::TScrollBar(AOwner) {
  FControlStyle += host::csNoDesignVisible;
  SetParentCtl3D(false);
  SetCtl3D(false);
}

int TKORVADaysScrollBar::GetLargeChange() const {
  return static_cast<std::uint16_t>(host::TScrollBar::LargeChange());
}

void TKORVADaysScrollBar::SetLargeChange(int Value) {
  host::TScrollBar::SetLargeChange(static_cast<std::uint16_t>(Value));
  UpdateRange();
}

void TKORVADaysScrollBar::UpdateRange() {
  host::TScrollInfo info;
  info.fMask = host::SIF_PAGE;
  info.nPage = static_cast<std::uint32_t>(GetLargeChange());
  // Redrawn only when the page changes (the grid sets it after every scroll), and then
  // with the next paint: an immediate redraw would paint the bar (and the grid's strip
  // under it) once for every column a template adds.
  const bool changed = PageSize() != static_cast<int>(info.nPage);
  host::SetScrollInfo(*this, host::SB_CTL, info, false);
  if (changed) RedrawLater();
}

void TKORVADaysScrollBar::RedrawLater() {
  Invalidate();
}

void TKORVADaysScrollBar::CreateWnd() {
  host::TScrollBar::CreateWnd();
  UpdateRange();
}

void TKORVADaysScrollBar::CMDesignHitTest(host::TMessage& Message) {
  Message.Result = 1;
}

// ---- TInPlaceApptEditor -----------------------------------------------------------------------

TInPlaceApptEditor::TInPlaceApptEditor(TKORVADays* Grid) : host::TMemo(Grid), FGrid(Grid) {
  FControlStyle += host::csNoDesignVisible;
  SetVisible(false);
  SetParent(Grid);
  SetBorderStyle(host::TBorderStyle::bsNone);
  SetCtl3D(false);
  SetParentCtl3D(false);
}

void TInPlaceApptEditor::KeyPress(char32_t& Key) {
  if (FSkipEnter && Key == U'\r') Key = 0;
  FSkipEnter = false;
  host::TMemo::KeyPress(Key);
}

void TInPlaceApptEditor::KeyUp(std::uint16_t& Key, host::TShiftState Shift) {
  FSkipEnter = false;
  host::TMemo::KeyUp(Key, Shift);
}

void TInPlaceApptEditor::KeyDown(std::uint16_t& Key, host::TShiftState Shift) {
  FSkipEnter = false;
  host::TMemo::KeyDown(Key, Shift);
  if (Key != host::VK_ESCAPE) return;
  FCancelled = true;
  Key = 0;
  Hide();
}

void TInPlaceApptEditor::DoExit() {
  host::TMemo::DoExit();
  host::TScopeExit back([this] {
    FCancelled = false;
    FGrid->TrySetFocus();
  });
  if (!FCancelled) FGrid->FinishEditAppt();
}

// ---- construction and destruction -------------------------------------------------------------

TKORVADays::TKORVADays(host::TComponent* AOwner) : TKORVAControl(AOwner) {
  FControlStyle += host::TControlStyle{host::csCaptureMouse, host::csClickEvents, host::csOpaque,
                                       host::csDoubleClicks};
  SetBounds(Left(), Top(), 400, 300);
  SetParentColor(false);
  SetColor(clWindow);

  auto makeBar = [this](host::TScrollBarKind Kind) {
    auto* bar = new TKORVADaysScrollBar(this);
    bar->SetKind(Kind);
    bar->SetTabStop(false);
    bar->SetAnchors({});
    bar->SetVisible(false);
    bar->SetParent(this);
    bar->OnScroll = [this](TObject* Sender, host::TScrollCode Code, int& Pos) {
      ScrollBarScroll(Sender, Code, Pos);
    };
    return bar;
  };
  FVertScrollBar = makeBar(host::sbVertical);
  FHorzScrollBar = makeBar(host::sbHorizontal);

  FHdrAttr = std::make_unique<TKORVADaysHdrAttr>(this);
  FSelHdrAttr = std::make_unique<TKORVADaysHdrAttr>(this);
  FGroupHdrAttr = std::make_unique<TKORVADaysHdrAttr>(this);
  FSelGroupHdrAttr = std::make_unique<TKORVADaysHdrAttr>(this);
  for (TKORVADaysHdrAttr* a :
       {FHdrAttr.get(), FSelHdrAttr.get(), FGroupHdrAttr.get(), FSelGroupHdrAttr.get()})
    a->SetColor(clBtnFace);
  // A font of their own: the selected headers do not follow the grid's font.
  MakeSelectedFont(*FSelHdrAttr->Font());
  MakeSelectedFont(*FSelGroupHdrAttr->Font());

  FFancyRowHdrAttr = std::make_unique<TKORVADaysFancyRowHdrAttr>(this);
  FSelFancyRowHdrAttr = std::make_unique<TKORVADaysFancyRowHdrAttr>(this);
  FSelFancyRowHdrAttr->SetTickColor(clRed);
  MakeSelectedFont(*FSelFancyRowHdrAttr->MinorFont());
  MakeSelectedFont(*FSelFancyRowHdrAttr->MajorFont());

  FSelCellAttr = std::make_unique<TSelCellAttr>(this);
  FApptBar = std::make_unique<TKORVADaysApptBar>(this);
  FCols = std::make_unique<TKORVADaysCols>(this);
  FEditor = new TInPlaceApptEditor(this);
  FThresholds = std::make_unique<TKORVADaysThresholds>(this);
  FPrimeTime = std::make_unique<TKORVADaysPrimeTime>(this);
  FApptAttr = std::make_unique<TKORVADaysApptAttr>(this);
  FSelApptAttr = std::make_unique<TKORVADaysApptAttr>(this);
  FTemplate = std::make_unique<TKORVADaysTemplate>(this);
  FGrabHandles = std::make_unique<TKORVADaysGrabHandles>(this);
  FHintProps = std::make_unique<TKORVAHintProps>(this);
  FHint = new TKORVAHint(this);
  FHint->SetHintProps(FHintProps.get());
  FPaintBuffer = std::make_unique<host::TBitmap>();
}

TKORVADays::~TKORVADays() {
  // Nothing the grid owns reacts to the grid's own teardown.
  Destroying();
  delete FVertScrollBar;
  FVertScrollBar = nullptr;
  delete FHorzScrollBar;
  FHorzScrollBar = nullptr;
  FHdrAttr.reset();
  FSelHdrAttr.reset();
  FGroupHdrAttr.reset();
  FSelGroupHdrAttr.reset();
  FFancyRowHdrAttr.reset();
  FSelFancyRowHdrAttr.reset();
  FSelCellAttr.reset();
  FApptBar.reset();
  // The columns release their schedules (through ReleaseSchedule, which walks the
  // columns) while the collection is still the grid's and the server link exists.
  FCols->FreeColumns();
  FCols.reset();
  // Hiding the editor ends an edit, which must not reach the editor being freed.
  TInPlaceApptEditor* editor = FEditor;
  FEditor = nullptr;
  delete editor;
  FThresholds.reset();
  FApptAttr.reset();
  FSelApptAttr.reset();
  delete FHint;
  FHint = nullptr;
  FHintProps.reset();
  FTemplate.reset();
  FGrabHandles.reset();
  FPaintBuffer.reset();
  FPrimeTime.reset();
}

void TKORVADays::Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release) {
  Major = 1;
  Minor = 2;
  Release = 0;
}

std::string TKORVADays::VerStr() {
  std::uint16_t major, minor, release;
  Ver(major, minor, release);
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release);
}

void TKORVADays::Loaded() {
  SetBarPosition(*FHorzScrollBar, FLeftCol);
  SetBarPosition(*FVertScrollBar, FTopRow);
  TKORVAControl::Loaded();
  // An active template builds its columns again, as on a new grid: the scroll position
  // read from the file is taken up again afterwards (the first new column would reset
  // it, and meanwhile it would keep a horizontal bar that stops the widths being shared).
  const int leftCol = FLeftCol;
  if (FTemplate->ActiveTemplate() != agtNone) FLeftCol = -1;
  CheckSBVis();
  CheckSBParams();
  FTemplate->UpdateGrid();
  FCols->SetLastCount(FCols->Count());
  if (leftCol >= 0 && leftCol < FCols->Count()) SetLeftCol(leftCol);
  // A file written by hand may list columns without a first column shown.
  if (FCols->Count() > 0 && FLeftCol < 0) SetLeftCol(0);
  ConnectCols();
  AlignScrollBars();
}

void TKORVADays::CreateParams(host::TCreateParams& Params) {
  TKORVAControl::CreateParams(Params);
  if (FBorderStyle == host::TBorderStyle::bsSingle) Params.Style |= host::WS_BORDER;
  Params.Style |= host::WS_CLIPCHILDREN;
  if (host::NewStyleControls && Ctl3D() && FBorderStyle == host::TBorderStyle::bsSingle) {
    Params.Style &= ~host::WS_BORDER;
    Params.ExStyle |= host::WS_EX_CLIENTEDGE;
  }
}

// ---- settings ----------------------------------------------------------------------------------

void TKORVADays::SetBorderStyle(host::TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  RecreateWnd();
}

void TKORVADays::SetAutoSizeCols(bool Value) {
  if (Value == FAutoSizeCols) return;
  FAutoSizeCols = Value;
  if (Value && !CheckSBVis()) FCols->ResizeCols();
}

void TKORVADays::SetGranularity(int Value) {
  if (OnGranularityChanging) OnGranularityChanging(this, Value);
  if (Value <= 0) Value = 1;
  if (Value > 60) Value = 60;
  while (60 % Value != 0) --Value;
  // The rows of a whole day stay within 32767 pixels.
  const int cap = 32767 / ((60 / Value) * 24);
  if (cap < FRowHeight) SetRowHeight(cap);
  if (Value == FGranularity) return;
  const TTime top = RowToTime(FTopRow);
  FGranularity = Value;
  ClearSelection();
  if (IsLoading()) return;
  for (int i = 0; i < FCols->Count(); ++i) FCols->Items(i)->RefreshMap();
  SetTopRow(TimeToRow(top));
  CheckSBVis();
  CheckSBParams();
  Invalidate();
  if (OnGranularityChanged) OnGranularityChanged(this);
}

void TKORVADays::SetColHdrHeight(int Value) {
  Value = std::min(Value, GetAdjClientRect().Height());
  if (Value < 1) Value = 1;
  if (Value == FColHdrHeight) return;
  FColHdrHeight = Value;
  AlignScrollBars();
  if (IsLoading()) return;
  CheckSBVis();
  CheckSBParams();
  Invalidate();
}

void TKORVADays::SetCols(const TKORVADaysCols* Value) {
  FCols->Assign(Value);
}

void TKORVADays::SetMinColWidth(int Value) {
  if (Value < 5) Value = 5;
  if (Value == FMinColWidth) return;
  FMinColWidth = Value;
  if (!IsLoading()) FCols->EnsureMinColWidth();
}

void TKORVADays::SetMinRowHeight(int Value) {
  if (Value < 5) Value = 5;
  if (Value == FMinRowHeight) return;
  FMinRowHeight = Value;
  if (FRowHeight < Value) SetRowHeight(Value);
}

void TKORVADays::SetOptions(TKORVADaysOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  Invalidate();
}

void TKORVADays::SetRowHdrWidth(int Value) {
  Value = std::min(Value, GetAdjClientRect().Width());
  if (Value < 1) Value = 1;
  if (Value == FRowHdrWidth) return;
  FRowHdrWidth = Value;
  AlignScrollBars();
  if (!FAutoSizeCols) {
    CheckSBVis();
  } else if (!CheckSBVis() && !FVisibleScrollBars.Contains(vsbHorz)) {
    FCols->ResizeCols();
  }
  CheckSBParams();
  Invalidate();
}

void TKORVADays::SetRowHeight(int Value) {
  FKeptRowHeight = Value;
  ApplyRowHeight(Value);
}

void TKORVADays::ApplyRowHeight(int Value) {
  // The order matters: MinRowHeight wins over the data-area height, the 32767 cap over
  // MinRowHeight.
  if (GetDataHeight() < Value) Value = GetDataHeight();
  if (Value < FMinRowHeight) Value = FMinRowHeight;
  if (Value <= 0) Value = 1;
  if (Value > 32767 / RowCount()) Value = 32767 / RowCount();
  if (Value == FRowHeight) return;
  FRowHeight = Value;
  if (IsLoading()) return;
  CheckSBVis();
  CheckSBParams();
  Invalidate();
}

void TKORVADays::SetGrouping(TKORVADaysGrouping Value) {
  if (Value == FGrouping) return;
  const bool bandChanges = FGrouping == grNone || Value == grNone;
  FGrouping = Value;
  FCols->UpdateTitles();
  if (bandChanges) {
    AlignScrollBars();
    if (!IsLoading()) {
      CheckSBVis();
      CheckSBParams();
    }
  }
  Invalidate();
}

void TKORVADays::SetGroupHdrHeight(int Value) {
  Value = std::min(Value, GetAdjClientRect().Height());
  if (Value < 0) Value = 0;
  if (Value == FGroupHdrHeight) return;
  FGroupHdrHeight = Value;
  AlignScrollBars();
  if (IsLoading()) return;
  CheckSBVis();
  CheckSBParams();
  Invalidate();
}

void TKORVADays::SetApptAttr(const TKORVADaysApptAttr* Value) {
  FApptAttr->Assign(Value);
  Invalidate();
}

void TKORVADays::SetSelApptAttr(const TKORVADaysApptAttr* Value) {
  FSelApptAttr->Assign(Value);
  Invalidate();
}

void TKORVADays::SetHdrAttr(const TKORVADaysHdrAttr* Value) {
  FHdrAttr->Assign(Value);
  Invalidate();
}

void TKORVADays::SetSelHdrAttr(const TKORVADaysHdrAttr* Value) {
  FSelHdrAttr->Assign(Value);
  Invalidate();
}

void TKORVADays::SetFancyRowHdrAttr(const TKORVADaysFancyRowHdrAttr* Value) {
  FFancyRowHdrAttr->Assign(Value);
  Invalidate();
}

void TKORVADays::SetSelFancyRowHdrAttr(const TKORVADaysFancyRowHdrAttr* Value) {
  FSelFancyRowHdrAttr->Assign(Value);
  Invalidate();
}

void TKORVADays::SetSelCellAttr(const TSelCellAttr* Value) {
  FSelCellAttr->Assign(Value);
  Invalidate();
}

void TKORVADays::SetApptBar(const TKORVADaysApptBar* Value) {
  FApptBar->Assign(Value);
  Invalidate();
}

void TKORVADays::SetGrabHandles(const TKORVADaysGrabHandles* Value) {
  FGrabHandles->Assign(Value);
  Invalidate();
}

void TKORVADays::SetGroupHdrAttr(const TKORVADaysHdrAttr* Value) {
  FGroupHdrAttr->Assign(Value);
  Invalidate();
}

void TKORVADays::SetSelGroupHdrAttr(const TKORVADaysHdrAttr* Value) {
  FSelGroupHdrAttr->Assign(Value);
  Invalidate();
}

void TKORVADays::SetKORVAHintProps(const TKORVAHintProps* Value) {
  FHintProps->Assign(Value);
}

void TKORVADays::SetApptBuffer(int Value) {
  if (Value < 0) Value = 0;
  if (Value == FApptBuffer) return;
  FApptBuffer = Value;
  Invalidate();
}

void TKORVADays::SetColTitleStyle(TColTitleStyle Value) {
  if (Value == FColTitleStyle) return;
  FColTitleStyle = Value;
  Invalidate();
}

void TKORVADays::SetGridLineColor(TColor Value) {
  if (Value == FGridLineColor) return;
  FGridLineColor = Value;
  Invalidate();
}

void TKORVADays::SetRowHdrType(TRowHdrType Value) {
  if (Value == FRowHdrType) return;
  FRowHdrType = Value;
  Invalidate();
}

void TKORVADays::SetDateFormat(const std::string& Value) {
  if (Value == DateFormat()) return;
  TKORVAControl::SetDateFormat(Value);
  FCols->UpdateTitles();
}

const TShowKORVAHintEvent& TKORVADays::OnShowKORVAHint() const {
  return FHint->OnShowKORVAHint;
}

void TKORVADays::SetOnShowKORVAHint(TShowKORVAHintEvent Value) {
  FHint->OnShowKORVAHint = std::move(Value);
}

// ---- focus and selection -----------------------------------------------------------------------

int TKORVADays::GetFocusedRow() const {
  return Focused() ? FFocusedRow : -1;
}

int TKORVADays::GetFocusedCol() const {
  return Focused() && FFocusedCol < FCols->Count() ? FFocusedCol : -1;
}

void TKORVADays::SetFocusedRow(int Row) {
  if (Row == FFocusedRow) return;
  if (Row < -1 || Row >= RowCount()) throw EKORVADaysError(EKORVADaysError::RowOutOfBounds);
  FFocusedRow = Row;
  TrySetFocus();
  if (!FSelAppt && Row >= 0) RowInView(Row);
  if (OnFocusedRowChanged) OnFocusedRowChanged(this);
  Invalidate();
}

void TKORVADays::SetFocusedCol(int Col) {
  if (Col == FFocusedCol) return;
  if (Col < -1 || Col >= FCols->Count()) throw EKORVADaysError(EKORVADaysError::ColOutOfBounds);
  FFocusedCol = Col;
  TrySetFocus();
  if (FCols->Updating()) return;
  if (Col >= 0) ColInView(Col);
  if (OnFocusedColChanged) OnFocusedColChanged(this);
  Invalidate();
}

TKORVASched* TKORVADays::GetFocusedSchedule() const {
  const int col = GetFocusedCol();
  return col < 0 ? nullptr : FCols->Items(col)->Schedule();
}

void TKORVADays::SetSelAppt(TKORVAAppt* Appt) {
  if (OnSelectingAppt) OnSelectingAppt(this, Appt);
  if (Appt == FSelAppt) return;
  if (Editing()) FinishEditAppt();
  if (OnSelectAppt) OnSelectAppt(this, FSelAppt, Appt);
  FSelAppt = Appt;
  if (OnSelectedAppt) OnSelectedAppt(this);
  Invalidate();
}

void TKORVADays::SetSelStart(host::TPoint P) {
  FSelAnchor = P;
  FSelEnd = P;
  Invalidate();
}

namespace {

/// A before B in (column, then row) order.
bool CellBefore(host::TPoint A, host::TPoint B) {
  return A.X < B.X || (A.X == B.X && A.Y < B.Y);
}

} // namespace

host::TPoint TKORVADays::GetSelStart() const {
  if (FLinearSel) return CellBefore(FSelAnchor, FSelEnd) ? FSelAnchor : FSelEnd;
  return {std::min(FSelAnchor.X, FSelEnd.X), std::min(FSelAnchor.Y, FSelEnd.Y)};
}

host::TPoint TKORVADays::GetSelEnd() const {
  if (FLinearSel) return CellBefore(FSelAnchor, FSelEnd) ? FSelEnd : FSelAnchor;
  return {std::max(FSelAnchor.X, FSelEnd.X), std::max(FSelAnchor.Y, FSelEnd.Y)};
}

bool TKORVADays::Editing() const {
  return FEditor && FEditor->Visible();
}

void TKORVADays::FinishEditAppt() {
  // Only an open edit stores: the text an abandoned edit left in the hidden editor
  // never reaches its appointment.
  if (!Editing()) return;
  TKORVAAppt* appt = FEditor->Appt();
  const std::string text = FEditor->Text();
  // Hidden first: the exit that hiding causes comes back here and finds nothing open.
  FEditor->Hide();
  if (!appt || text == FEditText) return;
  appt->SetDescription(text);
  // A description change alone does not reach the storage.
  appt->Post();
}

int TKORVADays::GetMinorTickLength() {
  host::TCanvas& c = Canvas();
  host::TCanvasState state(c);
  c.Font().Assign(FFancyRowHdrAttr->MinorFont());
  return c.TextWidth("22:22a");
}

int TKORVADays::GetMajorTickLength() {
  return FRowHdrWidth;
}

void TKORVADays::DoInsertSchedule() {
  if (OnInsertSchedule) OnInsertSchedule(this);
}

void TKORVADays::DoInsertAppt() {
  if (OnInsertAppt) OnInsertAppt(this);
}

void TKORVADays::DoDeleteAppt() {
  if (OnDeleteAppt) OnDeleteAppt(this);
}

void TKORVADays::DoDeleteSchedule() {
  if (OnDeleteSchedule) OnDeleteSchedule(this);
}

// ---- server link -------------------------------------------------------------------------------

void TKORVADays::ServerJoined() {
  // Columns made before the server came (by hand, or by the template after a layout was
  // read) wait for it; Connect itself skips them while loading or designing.
  ConnectCols();
}

void TKORVADays::ConnectCols() {
  // Connected one at a time, each column would lay itself out and repaint the grid, and
  // each schedule loaded would refresh them all again. A load that fails ends the batch;
  // what connected before it is still laid out and shown.
  std::exception_ptr failure;
  {
    host::TFlagGuard connecting(FConnectingCols);
    try {
      for (int i = 0; i < FCols->Count(); ++i) FCols->Items(i)->Connect();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  FlushLayout();
  Invalidate();
  if (failure) std::rethrow_exception(failure);
}

void TKORVADays::ReqSchedNotification(TKORVASched* Sched) {
  TKORVAControl::ReqSchedNotification(Sched);
  const double day = std::trunc(Sched->SchedDate());
  for (int i = 0; i < FCols->Count(); ++i) {
    TKORVADaysCol* col = FCols->Items(i);
    if (std::trunc(col->SchedDate()) == day && col->SchedName() == Sched->SchedName())
      col->Connect();
  }
}

void TKORVADays::RelSchedNotification(TKORVASched* Sched) {
  FCols->WithdrawSchedule(Sched);
  TKORVAControl::RelSchedNotification(Sched);
}

void TKORVADays::DestroyApptNotification(TKORVAAppt* Appt) {
  if (Appt && Appt == FKeyGestureAppt) EndKeyGesture(false);
  // An edit of a freed appointment has nothing left to store its text in; it goes before
  // the selection, whose change would store it.
  if (Appt && FEditor && FEditor->Appt() == Appt) {
    FEditor->SetAppt(nullptr);
    FEditor->Hide();
  }
  if (Appt && Appt == FSelAppt) SetSelAppt(nullptr);
  TKORVAControl::DestroyApptNotification(Appt);
}

void TKORVADays::ReleaseSchedule(const std::string& SchedName, TDateTime SchedDate) {
  if (FCols &&
      FCols->KeepsSchedule(SchedName, std::trunc(SchedDate), Server() && Server()->Destroying()))
    return;
  TKORVAControl::ReleaseSchedule(SchedName, SchedDate);
}

void TKORVADays::RefreshControl() {
  // Each column finds out whether its own schedule changed; while the columns change
  // together (every new schedule such a change loads ends in a refresh) each is laid out
  // once, when they are done.
  for (int i = 0; i < FCols->Count(); ++i) FCols->Items(i)->RefreshMapOnce();
  if (FConnectingCols) return; // the batch repaints once, at its end
  TKORVAControl::RefreshControl();
}

bool TKORVADays::DefersLayout() const {
  return FConnectingCols ||
         (FCols && (FCols->UpdateCount() > 0 || (FTemplate && FTemplate->UpdatingGrid())));
}

void TKORVADays::FlushLayout() {
  // Every column added outside an update ends here: without a waiting layout the walk
  // over all columns is skipped.
  if (DefersLayout() || !FLayoutsWaiting) return;
  FLayoutsWaiting = false;
  bool any = false;
  for (int i = 0; i < FCols->Count(); ++i) {
    TKORVADaysCol* col = FCols->Items(i);
    if (!col->MapStale()) continue;
    col->RefreshMap();
    any = true;
  }
  if (any) Invalidate();
}

void TKORVADays::CNRequestRefresh(host::TMessage& Message) {
  auto* sched = reinterpret_cast<TKORVASched*>(Message.WParam);
  for (int i = 0; i < FCols->Count(); ++i) {
    TKORVADaysCol* col = FCols->Items(i);
    if (!sched || col->Schedule() == sched) col->RefreshMap();
  }
  // The base would run RefreshControl and so rebuild every column again: repaint only.
  Invalidate();
  Message.Result = 0;
}

void TKORVADays::UpdateDesigner() {
  if (!IsDesigning() || !HandleAllocated() || ComponentState().Contains(host::csUpdating)) return;
  host::TWinControl* p = Parent();
  while (p && !dynamic_cast<host::TCustomForm*>(p)) p = p->Parent();
  if (auto* form = dynamic_cast<host::TCustomForm*>(p); form && form->Designer())
    form->Designer()->Modified();
}

// ---- messages ----------------------------------------------------------------------------------

void TKORVADays::WMGetDlgCode(host::TMessage& Message) {
  Message.Result = host::DLGC_WANTARROWS | host::DLGC_WANTALLKEYS;
}

void TKORVADays::WMEraseBkgnd(host::TMessage& Message) {
  Message.Result = 0;
}

void TKORVADays::WMNCHitTest(host::TMessage& Message) {
  TKORVAControl::WMNCHitTest(Message);
  FHitPoint = ScreenToClient({host::LParamX(Message.LParam), host::LParamY(Message.LParam)});
}

void TKORVADays::CMCtl3DChanged(host::TMessage& Message) {
  if (host::NewStyleControls && FBorderStyle == host::TBorderStyle::bsSingle) RecreateWnd();
  TKORVAControl::CMCtl3DChanged(Message);
}

void TKORVADays::CMFontChanged(host::TMessage& Message) {
  if (FHdrAttr) {
    for (TKORVADaysHdrAttr* a :
         {FHdrAttr.get(), FSelHdrAttr.get(), FGroupHdrAttr.get(), FSelGroupHdrAttr.get()})
      a->ParentFontChanged();
  }
  if (FApptAttr) {
    FApptAttr->ParentFontChanged();
    FSelApptAttr->ParentFontChanged();
  }
  TKORVAControl::CMFontChanged(Message);
}

} // namespace korva
