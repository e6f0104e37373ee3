#include "PlannerWindow.h"

#include "ApptDialog.h"
#include "StatePictures.h"

#include <korva/days/KORVADays.h>
#include <korva/host/controls/Forms.h>
#include <korva/host/controls/Menus.h>
#include <korva/host/core/Text.h>
#include <korva/host/datetime/DateTime.h>
#include <korva/host/graphics/ImageList.h>
#include <korva/host/stream/FormFile.h>
#include <korva/qt/KorvaWidget.h>
#include <korva/server/KORVAServer.h>

#include <QtCore/QDate>
#include <QtCore/QTimer>
#include <QtGui/QActionGroup>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace planner {

namespace h = korva::host;

TDate ToKorva(const QDate& D) {
  return h::EncodeDate(D.year(), D.month(), D.day());
}

QDate ToQt(TDate D) {
  int y = 0, m = 0, d = 0;
  h::DecodeDate(D, y, m, d);
  return QDate(y, m, d);
}

namespace {

/// The Monday of Day's week (a Sunday belongs to the week that ends with it).
TDate MondayOf(TDate Day) {
  return std::trunc(Day) - (h::DayOfWeek(Day) + 5) % 7;
}

} // namespace

TPlannerWindow::TPlannerWindow(TPlannerStorage& Store, korva::TKORVAServer& Server, TDate Date,
                               const std::string& LayoutFile, std::optional<TPlannerView> View)
    : FStore(Store), FServer(Server), FDate(std::trunc(Date)), FLayoutFile(LayoutFile) {
  setWindowTitle("korva planner");
  FGrid = h::New<korva::TKORVADays>(nullptr);
  FGrid->SetName("PlannerGrid");
  // The planner's look (a layout file may change it): soft working hours and blocks, black
  // text on them, and in a short block the description rather than its pictures.
  FGrid->PrimeTime()->SetColor(0xE6FAFF);
  FGrid->ApptAttr()->SetColor(0xD8F0D8);
  FGrid->SelApptAttr()->SetColor(0xB8E0B8);
  FGrid->Thresholds()->SetDropTextFirst(false);
  // Typing over a selection makes an appointment of it: the quickest way to plan. A column
  // title cut short shows whole in a hint; an appointment's hint stays long enough to read.
  FGrid->SetOptions(FGrid->Options() + korva::agoQuickEntry + korva::agoShowColHdrHints);
  FGrid->KORVAHintProps()->SetHintHidePause(6000);
  LoadLayout(); // before the server: the columns the file lists connect once, below
  FGridWidget = new korva::qt::TKorvaWidget(this);
  FGridWidget->SetControl(FGrid); // the widget frees the grid with itself
  setCentralWidget(FGridWidget);
  // The grid may move its own date (its keys and buttons); the picker follows.
  FGrid->OnDateChanged = [this](h::TObject*) {
    if (FUpdating) return;
    const korva::TKORVADaysTemplate* t = FGrid->Template();
    FDate = t->ActiveTemplate() == korva::agtLinear ? t->LinearStartDate() : t->CompDate();
    const QSignalBlocker block(FDateEdit);
    FDateEdit->setDate(ToQt(FDate));
  };
  // What the layout file kept: the view, the resources of the day and of the week.
  const korva::TKORVADaysTemplate* kept = FGrid->Template();
  const bool keptWeek = kept->ActiveTemplate() == korva::agtLinear;
  std::vector<std::string> keptDay;
  for (int i = 0; i < kept->CompNames()->Count(); ++i)
    keptDay.push_back(kept->CompNames()->Strings(i));
  const std::string keptResource = kept->LinearName();
  FStatePictures = MakeStatePictures(h::Screen().PixelsPerInch() * 12 / 96);
  UseStatePictures(FServer, FStatePictures);
  // A double click opens the appointment under the pointer, or a new one in that cell.
  FGrid->OnMouseDown = [this](h::TObject*, h::TMouseButton, h::TShiftState, int X, int Y) {
    FDownX = X;
    FDownY = Y;
    FDownTick = h::GetTickCount();
    BeginGesture(FGrid->PtToCell(X, Y).Appt);
  };
  // An edit in place, a drag or a resize writes over the version the user saw when it
  // began: another planner's change read meanwhile is not overwritten unseen. It starts
  // with a press, a key (the keyboard's gestures, Alt+Enter) or the editor opening (quick
  // entry).
  FGrid->OnKeyDown = [this](h::TObject*, std::uint16_t&, h::TShiftState) {
    BeginGesture(FGrid->SelAppt());
  };
  FGrid->Editor()->OnEnter = [this](h::TObject*) { BeginGesture(FGrid->Editor()->Appt()); };
  FStore.OnHeldRefused = [this](const TApptRow& Mine, const std::string& Why) {
    // After the grid's own handling of the input: the dialog runs a loop of its own.
    QTimer::singleShot(0, this, [this, Mine, Why] { OfferRefused(Mine, Why); });
  };
  FGrid->OnDblClick = [this](h::TObject*) {
    const korva::TKORVADaysCoord at = FGrid->PtToCell(FDownX, FDownY);
    if (!at.Appt && !at.Valid) return;
    // After korva's mouse handling has finished: the dialog runs a loop of its own.
    const std::string id = at.Appt ? at.Appt->ID() : std::string();
    QTimer::singleShot(0, this, [this, id, col = at.Col, row = at.Row] {
      korva::TKORVAAppt* appt = id.empty() ? nullptr : FServer.FindAppt(id);
      if (!id.empty() && !appt) return; // freed meanwhile
      EditAppt(appt, col, row);
    });
  };
  // A click on an appointment opens its in-place editor over the text, so the second press
  // of a double click lands in the editor and the grid never sees a double click: a press
  // in the editor soon after and close to the grid's own opens the dialog as well.
  FGrid->Editor()->OnMouseDown = [this](h::TObject*, h::TMouseButton Button, h::TShiftState, int X,
                                        int Y) {
    korva::TKORVAAppt* a = FGrid->Editor()->Appt();
    const h::TPoint at = FGrid->ScreenToClient(FGrid->Editor()->ClientToScreen({X, Y}));
    const bool soon =
        h::GetTickCount() - FDownTick <= static_cast<std::uint32_t>(h::Mouse().DoubleClickTime());
    if (!a || Button != h::mbLeft || !soon || std::abs(at.X - FDownX) > 4 ||
        std::abs(at.Y - FDownY) > 4)
      return;
    FDownTick -= h::Mouse().DoubleClickTime(); // a third press is a click again
    QTimer::singleShot(0, this, [this, id = a->ID()] {
      try {
        if (FGrid->Editing()) FGrid->FinishEditAppt();
      } catch (const std::exception& e) {
        h::Application().HandleException(e);
        return;
      }
      if (korva::TKORVAAppt* appt = FServer.FindAppt(id)) EditAppt(appt);
    });
  };
  // Sizing a column gives every column that width: the columns stop following the
  // window's width, and the width is kept (the layout file's DefColWidth; the template
  // makes its columns anew on every change of date or view) until View > Fit columns.
  FGrid->OnSizeCol = [this](h::TObject*, int, int& NewWidth, bool& Confirm) {
    if (!Confirm) return;
    FGrid->SetAutoSizeCols(false);
    FGrid->SetDefColWidth(NewWidth);
    FFitCols->setEnabled(true);
    QTimer::singleShot(0, this, [this] { ApplyColWidths(); }); // after the grid's own
  };
  FGrid->OnGranularityChanged = [this](h::TObject*) {
    for (QAction* a : FGranularities) a->setChecked(a->data().toInt() == FGrid->Granularity());
  };
  // The grid's Insert and Delete keys: a new appointment in the focused cell, the selected
  // one deleted.
  FGrid->OnInsertAppt = [this](h::TObject*) {
    const int col = FGrid->FocusedCol(), row = FGrid->FocusedRow();
    QTimer::singleShot(0, this, [this, col, row] { EditAppt(nullptr, col, row); });
  };
  FGrid->OnDeleteAppt = [this](h::TObject*) {
    if (korva::TKORVAAppt* a = FGrid->SelAppt()) a->Delete();
  };
  BuildContextMenu();
  BuildResources();
  if (FLayoutError.empty() && !keptDay.empty())
    for (int i = 0; i < FResources->count(); ++i) {
      const std::string name = FResources->item(i)->text().toStdString();
      bool on = false;
      for (const std::string& k : keptDay) on = on || h::SameText(k, name);
      FResources->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
      if (h::SameText(name, keptResource)) FResources->setCurrentRow(i);
    }
  FView = View.value_or(keptWeek ? TPlannerView::Week : TPlannerView::Day);
  BuildActions();
  auto* path = new QLabel(QString::fromStdString("Database: " + FStore.Path()));
  path->setTextInteractionFlags(Qt::TextSelectableByMouse);
  statusBar()->addWidget(path, 1);
  if (!FLayoutError.empty()) {
    statusBar()->showMessage(QString::fromStdString(FLayoutError));
    std::fprintf(stderr, "korva-planner: %s\n", FLayoutError.c_str());
  }
  // The columns are made for the view, the day and the resources the window starts with
  // before the server is set (which connects them), so that only their schedules are read
  // from the database, not also those of the day the layout file was left at.
  UpdateGrid();
  FGrid->SetServer(&FServer);
}

void TPlannerWindow::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (FShown) return;
  FShown = true;
  // Once the grid has its size (a row or column may not be larger than the data area, and
  // the grid is small until the window is laid out): rows tall enough for a line of text
  // at the screen's resolution and the working day in view, or what the layout file kept,
  // and the kept column width.
  QTimer::singleShot(0, this, [this] {
    if (FLayoutRead) {
      FGrid->SetTopRow(FKeptTopRow); // the row height it kept comes back by itself
    } else {
      FGrid->SetRowHeight(h::Screen().PixelsPerInch() * 22 / 96);
      FGrid->TimeToTop(h::EncodeTime(7, 0, 0, 0));
    }
    ApplyColWidths();
    // The grid is what the keyboard works first (and the grid follows the pointer with its
    // hints only while it has the focus).
    FGridWidget->setFocus();
    FLaidOut = true;
  });
}

TPlannerWindow::~TPlannerWindow() {
  FStore.OnHeldRefused = nullptr;
  try {
    if (FGrid->Editing()) FGrid->FinishEditAppt();
    FServer.PostAppts(); // anything still changed goes to the database
  } catch (const std::exception& e) {
    h::Application().HandleException(e);
  }
  try {
    if (FLayoutError.empty()) SaveLayout();
  } catch (const std::exception& e) {
    h::Application().HandleException(e);
  }
  // The grid lets its schedules go while the server still exists.
  FGridWidget->SetControl(nullptr);
  h::Free(FMenu);
  UseStatePictures(FServer, nullptr);
  h::Free(FStatePictures);
}

void TPlannerWindow::LoadLayout() {
  std::error_code ec;
  if (FLayoutFile.empty() || !std::filesystem::exists(FLayoutFile, ec)) return;
  try {
    h::LoadComponentFromFile(*FGrid, FLayoutFile); // a bad file leaves the grid as it was
    FLayoutRead = true;
    FKeptTopRow = FGrid->TopRow();
  } catch (const std::exception& e) {
    FLayoutError = "The layout " + FLayoutFile + " cannot be read (" + e.what() +
                   "); the planner starts with its own and leaves the file as it is.";
  }
}

void TPlannerWindow::SaveLayout() {
  // The server and the menu, this run's objects, have no names: the file holds the grid's
  // settings alone.
  if (!FLayoutFile.empty()) h::SaveComponentToFile(*FGrid, FLayoutFile);
}

void TPlannerWindow::BuildResources() {
  FResources = new QListWidget;
  for (const std::string& name : FStore.Resources()) {
    auto* item = new QListWidgetItem(QString::fromStdString(name), FResources);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  if (FResources->count() > 0) FResources->setCurrentRow(0);
  FResources->setToolTip("Ticked resources share the day view; the current one has the week view");
  connect(FResources, &QListWidget::itemChanged, this, [this] { UpdateGrid(); });
  connect(FResources, &QListWidget::currentRowChanged, this, [this] {
    if (FView == TPlannerView::Week) UpdateGrid();
  });
  auto* dock = new QDockWidget("Resources", this);
  dock->setObjectName("resources");
  dock->setWidget(FResources);
  dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  addDockWidget(Qt::LeftDockWidgetArea, dock);
}

void TPlannerWindow::BuildContextMenu() {
  FMenu = h::New<h::TPopupMenu>(nullptr);
  // What lies where the right button went down decides what the menu offers.
  auto under = [this] { return FGrid->PtToCell(FDownX, FDownY); };
  auto later = [this](std::function<void()> F) { QTimer::singleShot(0, this, std::move(F)); };
  h::TMenuItem* open = FMenu->AddItem("&Open appointment...", [this, under, later](h::TObject*) {
    if (korva::TKORVAAppt* a = under().Appt) {
      const std::string id = a->ID();
      later([this, id] {
        if (korva::TKORVAAppt* appt = FServer.FindAppt(id)) EditAppt(appt);
      });
    }
  });
  h::TMenuItem* add = FMenu->AddItem("&New appointment...", [this, under, later](h::TObject*) {
    const korva::TKORVADaysCoord at = under();
    if (at.Valid) later([this, at] { EditAppt(nullptr, at.Col, at.Row); });
  });
  h::TMenuItem* del = FMenu->AddItem("&Delete appointment", [under](h::TObject*) {
    if (korva::TKORVAAppt* a = under().Appt) a->Delete();
  });
  FMenu->AddItem("-");
  h::TMenuItem* undo = FMenu->AddItem("&Undo last change", [this](h::TObject*) { Undo(); });
  FMenu->OnPopup = [this, under, open, add, del, undo](h::TObject*) {
    const korva::TKORVADaysCoord at = under();
    open->SetEnabled(at.Appt != nullptr);
    del->SetEnabled(at.Appt != nullptr);
    add->SetEnabled(at.Valid);
    undo->SetEnabled(FStore.CanUndo());
  };
  FGrid->SetPopupMenu(FMenu);
}

void TPlannerWindow::Undo() {
  try {
    const std::string id = FStore.UndoLastChange();
    if (id.empty()) return;
    // An appointment in memory (also one just deleted) is read again; one that is not
    // comes back with the schedules shown.
    if (korva::TKORVAAppt* appt = FServer.FindAppt(id)) {
      appt->Refresh();
      return;
    }
    for (int i = 0; i < FGrid->Cols()->Count(); ++i)
      if (korva::TKORVASched* s = FGrid->Cols()->Items(i)->Schedule()) s->Refresh();
  } catch (const std::exception& e) {
    h::Application().HandleException(e);
  }
}

void TPlannerWindow::PrintShown() {
  // First offered: a file beside the layout file, in the data folder (the database may be
  // a server's).
  if (FPrintSettings.PdfFile.empty())
    FPrintSettings.PdfFile =
        (std::filesystem::path(FLayoutFile).parent_path() / "planner-print.pdf").string();
  TPrintDialog dialog(this, FPrintSettings, PrintQueues());
  if (dialog.exec() != QDialog::Accepted) return;
  FPrintSettings = dialog.Settings();
  try {
    const int pages = PrintDays(*FGrid, FPrintSettings);
    const std::string where =
        FPrintSettings.Queue.empty() ? FPrintSettings.PdfFile : FPrintSettings.Queue;
    statusBar()->showMessage(
        QString::fromStdString("Printed " + std::to_string(pages) + " page(s) to " + where), 10000);
  } catch (const std::exception& e) {
    h::Application().HandleException(e);
  }
}

void TPlannerWindow::BuildActions() {
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction("&Print...", QKeySequence::Print, this, [this] { PrintShown(); });
  file->addSeparator();
  file->addAction("&Quit", QKeySequence::Quit, qApp, &QApplication::quit);
  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->addAction("&Undo last change", QKeySequence::Undo, this, [this] { Undo(); });

  QMenu* view = menuBar()->addMenu("&View");
  auto* views = new QActionGroup(this);
  FDayAction = view->addAction("&Day of the resources", [this] { SetView(TPlannerView::Day); });
  FWeekAction = view->addAction("&Week of one resource", [this] { SetView(TPlannerView::Week); });
  for (QAction* a : {FDayAction, FWeekAction}) {
    a->setCheckable(true);
    views->addAction(a);
  }
  FDayAction->setShortcut(QKeySequence("Ctrl+1"));
  FWeekAction->setShortcut(QKeySequence("Ctrl+2"));
  (FView == TPlannerView::Day ? FDayAction : FWeekAction)->setChecked(true);
  QMenu* gran = view->addMenu("&Granularity");
  auto* grans = new QActionGroup(this);
  for (int minutes : {5, 10, 15, 20, 30, 60}) {
    QAction* a = gran->addAction(QString("%1 minutes").arg(minutes),
                                 [this, minutes] { FGrid->SetGranularity(minutes); });
    a->setCheckable(true);
    a->setData(minutes);
    grans->addAction(a);
    FGranularities.push_back(a);
  }
  FGrid->OnGranularityChanged(FGrid); // the one the layout file kept is ticked
  FFitCols = view->addAction("&Fit columns to the window", [this] {
    FGrid->SetAutoSizeCols(true);
    FFitCols->setEnabled(false);
  });
  FFitCols->setEnabled(!FGrid->AutoSizeCols());
  view->addSeparator();
  QAction* prev = view->addAction("&Previous", [this] { Step(-1); });
  QAction* today = view->addAction("&Today", [this] { SetDate(h::Date()); });
  QAction* next = view->addAction("&Next", [this] { Step(1); });
  // The grid's own keys move the date (Ctrl+Left / Ctrl+Right, Ctrl+Up / Ctrl+Down for a
  // week) and the picker follows; the window takes no key the grid uses.
  prev->setToolTip("Previous day or week (in the grid: Ctrl+Left)");
  next->setToolTip("Next day or week (in the grid: Ctrl+Right)");
  today->setShortcut(QKeySequence("Ctrl+T"));

  QToolBar* tools = addToolBar("Navigation");
  tools->setObjectName("navigation");
  tools->addAction(prev);
  tools->addAction(today);
  tools->addAction(next);
  FDateEdit = new QDateEdit(ToQt(FDate));
  FDateEdit->setCalendarPopup(true);
  FDateEdit->setDisplayFormat("ddd d MMM yyyy");
  connect(FDateEdit, &QDateEdit::dateChanged, this,
          [this](const QDate& D) { SetDate(ToKorva(D)); });
  tools->addWidget(FDateEdit);
  tools->addSeparator();
  tools->addAction(FDayAction);
  tools->addAction(FWeekAction);
}

void TPlannerWindow::SetView(TPlannerView Value) {
  FView = Value;
  (Value == TPlannerView::Day ? FDayAction : FWeekAction)->setChecked(true);
  UpdateGrid();
}

void TPlannerWindow::SetDate(TDate Value) {
  FDate = std::trunc(Value);
  {
    const QSignalBlocker block(FDateEdit);
    FDateEdit->setDate(ToQt(FDate));
  }
  UpdateGrid();
}

void TPlannerWindow::Step(int Direction) {
  SetDate(FDate + Direction * (FView == TPlannerView::Week ? 7 : 1));
}

std::vector<std::string> TPlannerWindow::DayResources() const {
  std::vector<std::string> names;
  for (int i = 0; i < FResources->count(); ++i)
    if (FResources->item(i)->checkState() == Qt::Checked)
      names.push_back(FResources->item(i)->text().toStdString());
  return names;
}

std::string TPlannerWindow::WeekResource() const {
  const QListWidgetItem* item = FResources->currentItem();
  return item ? item->text().toStdString() : std::string();
}

void TPlannerWindow::EditAppt(korva::TKORVAAppt* Appt, int Col, int Row) {
  TApptRow row;
  if (Appt) {
    row = TPlannerStore::RowOf(*Appt);
  } else {
    if (Col < 0 || Col >= FGrid->Cols()->Count() || Row < 0) return;
    const korva::TKORVADaysCol* col = FGrid->Cols()->Items(Col);
    row.Start = col->SchedDate() + FGrid->RowToTime(Row);
    row.End = row.Start + std::max(FGrid->Granularity(), 30) / 1440.0;
    row.Resources = {col->SchedName()};
  }
  EditRow(Appt, row, {});
}

void TPlannerWindow::OfferRefused(const TApptRow& Mine, const std::string& Why) {
  korva::TKORVAAppt* appt = FServer.FindAppt(Mine.ID);
  TApptRow row = Mine;
  if (!appt || FStore.KnownVersion(Mine.ID) == TPlannerStorage::DeletedVersion) {
    appt = nullptr;
    row.ID.clear(); // confirmed again, it is made anew
  }
  EditRow(appt, row, Why);
}

void TPlannerWindow::BeginGesture(korva::TKORVAAppt* Appt) {
  // Idle, every edit and gesture before has written what it wrote; busy, the one under
  // way writes yet (an edit the press ends, say) and keeps its version.
  const bool busy = FGrid->Editing() || FGrid->State() != korva::agsNormal || FGrid->Dragging();
  if (!busy) FStore.ReleaseVersions();
  if (Appt) FStore.HoldVersion(Appt->ID());
}

void TPlannerWindow::EditRow(korva::TKORVAAppt* Appt, const TApptRow& Row, std::string Conflict) {
  TApptRow row = Row;
  // The dialog checks the version itself (below), over what it showed.
  FStore.ReleaseVersions();
  // Someone else may change or delete the appointment while the dialog is open (another
  // planner on a shared database): then nothing is written over it unseen. The user is
  // told, the grid shows it as stored, and the dialog opens again with what was typed.
  const std::string id = Appt ? Appt->ID() : std::string();
  // Deleted by someone else: no longer in memory, or read again and found deleted.
  auto gone = [this, &id] {
    return !FServer.FindAppt(id) || FStore.KnownVersion(id) == TPlannerStorage::DeletedVersion;
  };
  for (std::string conflict = std::move(Conflict);;) {
    if (!conflict.empty())
      QMessageBox::warning(this, "korva planner",
                           QString::fromStdString(conflict +
                                                  "\n\nWhat you typed or chose is in the "
                                                  "dialog again: confirm it to write it."));
    const int seen = Appt ? FStore.KnownVersion(id) : 0;
    TApptDialog dialog(this, row, FStore.Resources(), Appt != nullptr);
    if (dialog.exec() != QDialog::Accepted) return;
    row = dialog.Row();
    if (Appt && !gone()) Appt = FServer.FindAppt(id); // the object may have been read anew
    conflict.clear();
    if (Appt && gone()) {
      if (dialog.DeleteChosen()) return; // as wanted
      conflict = "The appointment was deleted by someone else meanwhile.";
    } else if (Appt && FStore.KnownVersion(id) != seen) {
      conflict = "The appointment was changed by someone else while you edited it; the planner "
                 "now shows it as it is stored.";
    } else {
      try {
        if (dialog.DeleteChosen())
          Appt->Delete();
        else if (Appt)
          ApplyRow(*Appt, row);
        else
          CreateAppt(row);
        return;
      } catch (const EPlannerConflict& e) {
        conflict = e.what();
      } catch (const std::exception& e) {
        h::Application().HandleException(e);
        return;
      }
    }
    if (Appt && gone()) {
      Appt = nullptr;
      row.ID.clear(); // confirmed again, it is made anew
    }
  }
}

void TPlannerWindow::ApplyRow(korva::TKORVAAppt& Appt, const TApptRow& Row) {
  Appt.SetStartEnd(Row.Start, Row.Start, Row.End, Row.End);
  Appt.SetDescription(Row.Description);
  Appt.SetColor(Row.Color);
  Appt.SetAlarmEnabled(Row.AlarmEnabled);
  Appt.SetAlarmAdvance(Row.AlarmAdvance);
  Appt.AssignSchedules(Row.Resources); // writes at once when the resources changed
  Appt.Post();                         // and the rest, when anything else did
}

korva::TKORVAAppt* TPlannerWindow::CreateAppt(const TApptRow& Row) {
  korva::TKORVAAppt* appt = FServer.dbNewAppt(Row.ID); // an empty ID is generated
  ApplyRow(*appt, Row);
  return appt;
}

void TPlannerWindow::UpdateGrid() {
  FUpdating = true;
  korva::TKORVADaysTemplate* t = FGrid->Template();
  // The band above the column headers holds what the columns share: the date of a day,
  // the resource of a week.
  if (FView == TPlannerView::Day) {
    FGrid->SetGrouping(korva::grDate);
    FGrid->SetDateFormat("dddd d mmmm yyyy");
    std::string text;
    for (const std::string& name : DayResources()) text += name + "\n";
    t->BeginCompNamesUpdate();
    t->CompNames()->SetText(text);
    t->EndCompNamesUpdate();
    t->SetCompDate(FDate);
    t->SetActiveTemplate(korva::agtComparative);
  } else {
    FGrid->SetGrouping(korva::grResource);
    FGrid->SetDateFormat("ddd d mmm");
    t->SetLinearName(WeekResource());
    t->SetLinearStartDate(MondayOf(FDate));
    t->SetLinearDayCount(7);
    t->SetActiveTemplate(korva::agtLinear);
  }
  ApplyColWidths();
  FUpdating = false;
}

void TPlannerWindow::ApplyColWidths() {
  if (FGrid->AutoSizeCols()) return;
  FGrid->Cols()->BeginUpdate();
  for (int i = 0; i < FGrid->Cols()->Count(); ++i)
    FGrid->Cols()->Items(i)->SetWidth(FGrid->DefColWidth());
  FGrid->Cols()->EndUpdate();
}

} // namespace planner
