/*
 * Wraps event handlers already set on the server and the grid so that each first runs the earlier
 * handler and then writes one text line to Out. Layout has no such event here: a timer owned by
 * the window builds a text snapshot every 50 ms and writes it only when it differs from the last
 * one. Out is kept as a bare pointer by the handlers and the timer, so it must stay open as long
 * as they can run.
 */
#include "PlannerTrace.h"

#include "PlannerStore.h"
#include "PlannerWindow.h"

#include <korva/days/KORVADays.h>
#include <korva/host/datetime/DateTime.h>
#include <korva/qt/KorvaWidget.h>
#include <korva/server/KORVAServer.h>

#include <QtCore/QTimer>

#include <string>

namespace planner {

namespace h = korva::host;

namespace {

std::string Stamp(TDateTime D) {
  return h::FormatDateTime("yyyy-mm-dd hh:nn", D);
}

/// The layout lines for what the window shows now.
std::string Layout(TPlannerWindow& Window) {
  korva::TKORVADays* grid = Window.Grid();
  korva::qt::TKorvaWidget* widget = Window.GridWidget();
  // Grid coordinates are divided by the pixel ratio before Qt maps them to the screen: at a ratio
  // of 1.5, grid x 300 becomes widget x 200. Fractions are cut off.
  const double scale = widget->devicePixelRatioF();
  auto screen = [&](int X, int Y) {
    return widget->mapToGlobal(QPoint(static_cast<int>(X / scale), static_cast<int>(Y / scale)));
  };
  std::string s;
  const int top = grid->TopRow();
  // Without columns there is no cell to measure, so the result stays empty.
  if (grid->Cols()->Count() > 0) {
    const h::TRect cell = grid->CellRect(0, top), header = grid->CellRect(0, -1);
    s += "rows " + std::to_string(screen(0, cell.Top).y()) + " " +
         std::to_string(static_cast<int>(grid->RowHeight() / scale)) + " " + std::to_string(top) +
         " " + std::to_string(grid->Granularity()) + "\n";
    s += "header " + std::to_string(screen(0, header.Top).y()) + " " +
         std::to_string(screen(0, header.Bottom).y()) + "\n";
  }
  for (int i = 0; i < grid->Cols()->Count(); ++i) {
    const h::TRect r = grid->CellRect(i, top);
    s += "col " + std::to_string(i) + " " + std::to_string(screen(r.Left, 0).x()) + " " +
         std::to_string(screen(r.Right, 0).x()) + " " + grid->Cols()->Items(i)->SchedName() + "\n";
  }
  return s;
}

} // namespace

void TraceTo(TPlannerWindow& Window, korva::TKORVAServer& Server, std::FILE* Out) {
  auto line = [Out](const std::string& Text) {
    std::fputs((Text + "\n").c_str(), Out);
    // Flushed per line, so a reader on a pipe sees it at once instead of when the buffer fills.
    std::fflush(Out);
  };
  // After the store's own handlers: what is reported has been written.
  auto post = Server.OnPostAppt;
  Server.OnPostAppt = [post, line](h::TObject* Sender, korva::TKORVAAppt* Appt) {
    // If the earlier handler throws, the exception leaves here and no line claims a write.
    if (post) post(Sender, Appt);
    const TApptRow row = TPlannerStore::RowOf(*Appt);
    std::string names;
    for (const std::string& n : row.Resources) names += (names.empty() ? "" : "|") + n;
    line("posted " + row.ID + " " + Stamp(row.Start) + " " + Stamp(row.End) + " " + names + " " +
         row.Description);
  };
  auto remove = Server.OnDeleteAppt;
  Server.OnDeleteAppt = [remove, line](h::TObject* Sender, korva::TKORVAAppt* Appt) {
    if (remove) remove(Sender, Appt);
    line("deleted " + Appt->ID());
  };
  korva::TKORVADays* grid = Window.Grid();
  auto selected = grid->OnSelectedAppt;
  grid->OnSelectedAppt = [selected, line, grid](h::TObject* Sender) {
    if (selected) selected(Sender);
    line("selected " + (grid->SelAppt() ? grid->SelAppt()->ID() : std::string("-")));
  };
  auto hint = grid->OnShowKORVAHint();
  grid->SetOnShowKORVAHint([hint, line](h::TObject* Sender, korva::TKORVAHintType Type,
                                        h::TRect& Rect, std::string& Text) {
    // Runs first because it may change Rect and Text, which are passed by reference.
    if (hint) hint(Sender, Type, Rect, Text);
    std::string flat;
    // Keeps the report on one line: "a\r\nb" becomes "a / b".
    for (char c : Text)
      if (c == '\n')
        flat += " / ";
      else if (c != '\r')
        flat += c;
    line("hint " + std::to_string(Rect.Left) + " " + std::to_string(Rect.Top) + " " +
         std::to_string(Rect.Right) + " " + std::to_string(Rect.Bottom) + " " + flat);
  });
  // The layout is compared with what was reported a moment ago rather than followed
  // through every event that can change it (sizes, scrolling, the window's place).
  auto* poll = new QTimer(&Window);
  poll->setInterval(50);
  QObject::connect(poll, &QTimer::timeout, &Window,
                   [&Window, line, last = std::string(), ready = false]() mutable {
                     if (!Window.LaidOut()) return;
                     if (!ready) line("ready");
                     ready = true;
                     const std::string now = Layout(Window);
                     if (now == last) return;
                     // An empty layout is remembered too, so columns that vanish and return
                     // unchanged are reported again.
                     last = now;
                     // Drops the final newline, since line adds its own.
                     if (!now.empty()) line(now.substr(0, now.size() - 1));
                   });
  poll->start();
}

} // namespace planner
