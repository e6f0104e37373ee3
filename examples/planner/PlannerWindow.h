// The planner's main window: the day-view grid on the data server, whose appointments live
// in the planner's database (an SQLite file or a shared PostgreSQL one). Two views of the
// grid's templates: a day of the chosen resources side by side, or a week of one resource.
// Previous / today / next, a date picker, the resources as a list to choose from, the
// database's path in the status bar; a double click opens the appointment dialog; the
// blocks show state pictures (alarm, shared, not yet written); File > Print prints the
// days shown.
#pragma once

#include "PlannerPrint.h"
#include "PlannerStore.h"

#include <QtWidgets/QMainWindow>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QDateEdit;
class QLabel;
class QListWidget;

namespace korva {
class TKORVAAppt;
class TKORVADays;
class TKORVAServer;
} // namespace korva

namespace korva::host {
class TCustomImageList;
class TPopupMenu;
} // namespace korva::host

namespace korva::qt {
class TKorvaWidget;
}

namespace planner {

/// The two ways the planner shows the grid.
enum class TPlannerView { Day, Week };

class TPlannerWindow : public QMainWindow {
public:
  /// Shows Store's appointments through Server (connected to Store already) from Date on,
  /// in View (when given; else the one the layout file kept, else the day). LayoutFile
  /// (when not empty) is the form file of the grid's settings: read here when it exists
  /// (view, resources, granularity, prime time, headers), written back when the window
  /// closes.
  TPlannerWindow(TPlannerStorage& Store, korva::TKORVAServer& Server, TDate Date,
                 const std::string& LayoutFile = {}, std::optional<TPlannerView> View = {});
  /// Writes what is still changed to the database and the grid's settings to the layout
  /// file (not over a layout file that could not be read: the user may want it back).
  ~TPlannerWindow() override;
  /// Writes the grid's settings to the layout file now; raises on failure.
  void SaveLayout();
  /// Why the layout file could not be read, or empty.
  const std::string& LayoutError() const { return FLayoutError; }

  /// True once the window has been shown and its grid sized (rows, scroll position).
  bool LaidOut() const { return FLaidOut; }

  korva::TKORVADays* Grid() const { return FGrid; }
  korva::qt::TKorvaWidget* GridWidget() const { return FGridWidget; }
  TPlannerView View() const { return FView; }
  void SetView(TPlannerView Value);
  /// The day shown (in the week view: a day of the week shown).
  TDate Date() const { return FDate; }
  void SetDate(TDate Value);
  /// Previous / next: a day in the day view, a week in the week view.
  void Step(int Direction);
  /// The resources shown side by side in the day view, in the list's order.
  std::vector<std::string> DayResources() const;
  /// The resource of the week view.
  std::string WeekResource() const;
  /// Opens the appointment dialog for Appt, or for a new appointment at the grid's cell
  /// Col, Row when Appt is null; what the user confirms is written at once.
  void EditAppt(korva::TKORVAAppt* Appt, int Col = -1, int Row = -1);
  /// An edit in place or a gesture in the grid that the database refused (someone else
  /// changed the appointment meanwhile): the user is told Why, and the dialog opens with
  /// Mine, what the edit or gesture would have written.
  void OfferRefused(const TApptRow& Mine, const std::string& Why);
  /// Gives Appt the row's values and resources and writes it (the server posts it).
  void ApplyRow(korva::TKORVAAppt& Appt, const TApptRow& Row);
  /// A new appointment with Row's values (its ID generated when Row has none), written.
  korva::TKORVAAppt* CreateAppt(const TApptRow& Row);
  /// Undoes the last change written to the database and shows the appointment as it was.
  void Undo();
  /// File > Print: asks where and how, then prints the days shown (PrintDays).
  void PrintShown();
  /// The grid's context menu.
  korva::host::TPopupMenu* ContextMenu() const { return FMenu; }
  /// The list of resources: ticked ones share the day view, the current one has the week.
  QListWidget* ResourceList() const { return FResources; }

protected:
  /// The first show sizes the rows and scrolls to the working day.
  void showEvent(QShowEvent* Event) override;

private:
  void BuildActions();
  void BuildResources();
  void BuildContextMenu();
  /// Reads the layout file into the grid (not yet connected to the server).
  void LoadLayout();
  /// Makes the grid's template show the view, the date and the resources chosen.
  void UpdateGrid();
  /// Once the user has sized a column: every column gets that width (DefColWidth).
  void ApplyColWidths();
  /// The dialog loop of EditAppt over Row, starting with the message Conflict when not
  /// empty.
  void EditRow(korva::TKORVAAppt* Appt, const TApptRow& Row, std::string Conflict);
  /// An input that may start an edit or a gesture of Appt (null: none): Appt's writes go
  /// over the version shown now until the grid is idle again (PlannerStorage.h).
  void BeginGesture(korva::TKORVAAppt* Appt);
  TPlannerStorage& FStore;
  korva::TKORVAServer& FServer;
  korva::TKORVADays* FGrid = nullptr;
  korva::qt::TKorvaWidget* FGridWidget = nullptr;
  QListWidget* FResources = nullptr;
  QDateEdit* FDateEdit = nullptr;
  QAction* FDayAction = nullptr;
  QAction* FWeekAction = nullptr;
  TPlannerView FView = TPlannerView::Day;
  TDate FDate = 0;
  bool FUpdating = false;
  bool FShown = false;
  bool FLaidOut = false;
  std::string FLayoutFile, FLayoutError;
  bool FLayoutRead = false;
  int FKeptTopRow = 0; ///< as the layout file had it
  QAction* FFitCols = nullptr;
  std::vector<QAction*> FGranularities;
  TPrintSettings FPrintSettings; ///< as the print dialog was last confirmed
  korva::host::TPopupMenu* FMenu = nullptr;
  korva::host::TCustomImageList* FStatePictures = nullptr; ///< the server's StateImages
  int FDownX = -1, FDownY = -1; ///< where the last mouse button went down on the grid
  std::uint32_t FDownTick = 0;  ///< and when
};

/// Converts between Qt's dates and korva's.
TDate ToKorva(const class QDate& D);
class QDate ToQt(TDate D);

} // namespace planner
