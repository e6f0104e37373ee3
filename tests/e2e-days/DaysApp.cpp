// The application the grid's end-to-end tests drive: a day-view grid on a form, shown
// through the x11 backend, showing eight resources on one day (comparative template) of a
// data server whose OnNeedAppts loads a few appointments per resource. The columns are too
// wide to fit together and the day too long to fit, so both scroll bars show.
//
// It reports on stdout, one line each:
//   ready GX GY GW GH FX FY  the grid's client area on the screen, and the origin of
//                            the form's client area (of the saved buffer) on the screen
//   bars VX VY VW VH HX HY HW HH
//                            the vertical and horizontal bars in grid client coordinates
//   widths W0 W1 ...         the column widths
//   state top=T left=L rows=R cols=C vthumb=X,Y,W,H hthumb=X,Y,W,H selstart=X,Y selend=X,Y
//         selappt=ID focus=C,R
//                            whenever any of these changes (thumbs in bar coordinates)
//   saved                    after F5 saved the form's back buffer to BUFFER.png
//   keys gran=G editing=E appts=N seldesc=TEXT block=X,Y,W,H editor=X,Y,W,H
//                            whenever any of these changes: the granularity, whether the
//                            in-place editor is open, the server's appointment count, the
//                            selected appointment's description (blanks as '_') and its
//                            block in the focused column, and the editor's bounds
//   posted ID START END TEXT an appointment was posted (minutes from the day's midnight;
//                            the description's blanks as '_'); not for the mouse tests
//
// With KORVA_E2E_DAYS_MOUSE set in its environment, for the mouse tests, it also shows the
// grid from 07:00 (row 14) and a second window with a grid of Ann over two days (linear
// template, also from 07:00), and reports:
//   second GX GY GW GH FX FY the second grid's client area and its form's client origin
//   sizes rowheight=R colhdr=H widths=W0,W1,... widths2=V0,V1
//                            whenever any of these changes
//   posted ID START END NAMES
//                            for every appointment posted (OnPostAppt), START and END as
//                            yyyy-mm-ddThh:nn, NAMES joined by commas
//   saved2                   after F6 (in either window) saved the second window's
//                            buffer to BUFFER.png.second.png
//
//   korva_e2e_days_app BUFFER.png
#include "days/KORVADays.h"
#include "host/controls/ExtCtrls.h"
#include "host/controls/Forms.h"
#include "host/datetime/DateTime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace korva;
using namespace korva::host;

namespace {

constexpr int Day = 45361; // 2024-03-10

void Say(const std::string& Line) {
  std::printf("%s\n", Line.c_str());
  std::fflush(stdout);
}

std::string Str(TPoint P) {
  return std::to_string(P.X) + "," + std::to_string(P.Y);
}

std::string Str(TRect R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Width()) +
         "," + std::to_string(R.Height());
}

std::string Bounds(const TControl& C) {
  return std::to_string(C.Left()) + " " + std::to_string(C.Top()) + " " +
         std::to_string(C.Width()) + " " + std::to_string(C.Height());
}

const char* const Resources[] = {"Ann", "Bob", "Cy", "Dee", "Eve", "Fay", "Gus", "Hal"};

/// Three appointments a resource: one in the morning, one at noon, one in the evening, the
/// start an hour later for each resource.
void LoadAppts(TKORVAServer& Server, TKORVASched* Sched) {
  int r = 0;
  while (r < 8 && Sched->SchedName() != Resources[r]) ++r;
  if (r == 8 || static_cast<int>(Sched->SchedDate()) != Day) return;
  const int starts[] = {8 + r % 3, 12, 18 + r % 4};
  for (int i = 0; i < 3; ++i) {
    TKORVAAppt* appt = nullptr;
    bool isNew = false;
    Server.RequestAppt(Sched->SchedName() + std::to_string(i), appt, isNew);
    if (!isNew) continue;
    const double start = starts[i] / 24.0;
    appt->SetStartEnd(Day, start, Day, start + 1.5 / 24.0);
    appt->SetDescription(Sched->SchedName() + " " + std::to_string(i));
    appt->AddSchedule(Sched->SchedName());
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korva_e2e_days_app BUFFER.png\n");
    return 2;
  }
  const std::string bufferFile = argv[1];
  TApplication& app = Application();
  app.SetBackendKind(TBackendKind::bkX11);

  auto* server = New<TKORVAServer>(nullptr);
  server->OnNeedAppts = [server](TObject*, TKORVASched* Sched) { LoadAppts(*server, Sched); };

  auto* form = app.CreateForm<TForm>();
  form->SetCaption("korva days e2e");
  form->SetBounds(20, 20, 640, 480);
  form->SetKeyPreview(true);

  auto* grid = new TKORVADays(form);
  grid->SetParent(form);
  grid->SetBounds(10, 10, 620, 460);
  grid->SetMinColWidth(150);
  grid->SetServer(server);
  grid->Template()->SetCompDate(Day);
  std::string names;
  for (const char* n : Resources) names += std::string(n) + "\n";
  grid->Template()->CompNames()->SetText(names);
  grid->Template()->SetActiveTemplate(agtComparative);

  // The mouse tests' additions.
  const bool mouse = std::getenv("KORVA_E2E_DAYS_MOUSE") != nullptr;
  TForm* form2 = nullptr;
  TKORVADays* grid2 = nullptr;
  if (mouse) {
    grid->SetTopRow(14);
    server->OnPostAppt = [](TObject*, TKORVAAppt* A) {
      auto at = [](TDateTime T) {
        return FormatDateTime("yyyy-mm-dd", T) + "T" + FormatDateTime("hh:nn", T);
      };
      std::string line =
          "posted " + A->ID() + " " + at(A->StartDateTime()) + " " + at(A->EndDateTime()) + " ";
      for (int i = 0; i < A->ScheduleCount(); ++i) line += (i ? "," : "") + A->GetSchedule(i);
      Say(line);
    };
    form2 = app.CreateForm<TForm>();
    form2->SetCaption("korva days e2e second");
    form2->SetBounds(680, 20, 320, 480);
    grid2 = new TKORVADays(form2);
    grid2->SetParent(form2);
    grid2->SetBounds(10, 10, 300, 460);
    grid2->SetServer(server);
    grid2->Template()->SetLinearName("Ann");
    grid2->Template()->SetLinearStartDate(Day);
    grid2->Template()->SetLinearDayCount(2);
    grid2->Template()->SetActiveTemplate(agtLinear);
    grid2->SetTopRow(14);
    // F6 released in either window saves the second window's buffer.
    form2->SetKeyPreview(true);
    form->OnKeyUp = [&](TObject*, std::uint16_t& Key, TShiftState) {
      if (Key != VK_F6) return;
      Key = 0;
      app.ProcessMessages();
      form2->SaveBufferToFile(bufferFile + ".second.png");
      Say("saved2");
    };
    form2->OnKeyUp = form->OnKeyUp;
  }
  std::string lastSizes;
  TTimer sizes(nullptr);
  sizes.SetEnabled(false);
  sizes.SetInterval(10);
  sizes.SetOnTimer([&](TObject*) {
    auto widthsOf = [](TKORVADays* G) {
      std::string w;
      for (int i = 0; i < G->Cols()->Count(); ++i)
        w += (i ? "," : "") + std::to_string(G->Cols()->Items(i)->Width());
      return w;
    };
    std::string now = "sizes rowheight=" + std::to_string(grid->RowHeight()) +
                      " colhdr=" + std::to_string(grid->ColHdrHeight()) +
                      " widths=" + widthsOf(grid) + " widths2=" + widthsOf(grid2);
    if (now == lastSizes) return;
    lastSizes = now;
    Say(now);
  });

  form->OnKeyDown = [&](TObject*, std::uint16_t& Key, TShiftState) {
    if (Key != VK_F5) return;
    Key = 0;
    app.ProcessMessages(); // everything painted first
    form->SaveBufferToFile(bufferFile);
    Say("saved");
  };

  // Reports the grid's state whenever it changes.
  std::string last;
  TTimer watch(nullptr);
  watch.SetEnabled(false); // from the ready line on
  watch.SetInterval(10);
  watch.SetOnTimer([&](TObject*) {
    TKORVAAppt* sel = grid->SelAppt();
    std::string now =
        "state top=" + std::to_string(grid->TopRow()) + " left=" + std::to_string(grid->LeftCol()) +
        " rows=" + std::to_string(grid->RowCount()) +
        " cols=" + std::to_string(grid->Cols()->Count()) +
        " vthumb=" + Str(grid->VertScrollBar()->ThumbRect()) +
        " hthumb=" + Str(grid->HorzScrollBar()->ThumbRect()) +
        " selstart=" + Str(grid->SelStart()) + " selend=" + Str(grid->SelEnd()) +
        " selappt=" + (sel ? sel->ID() : std::string("-")) +
        " focus=" + std::to_string(grid->FocusedCol()) + "," + std::to_string(grid->FocusedRow());
    if (now == last) return;
    last = now;
    Say(now);
  });

  // What the keyboard tests read: quick entry on, and every post and editing state.
  grid->SetOptions(grid->Options() + agoQuickEntry);
  auto blanks = [](std::string Text) {
    for (char& c : Text)
      if (c == ' ' || c == '\r' || c == '\n') c = '_';
    return Text.empty() ? std::string("-") : Text;
  };
  auto minutes = [](TDateTime T) {
    return std::to_string(static_cast<int>(std::nearbyint((T - Day) * 1440)));
  };
  // The mouse tests read posts of their own form.
  if (!mouse)
    server->OnPostAppt = [&](TObject*, TKORVAAppt* A) {
      Say("posted " + A->ID() + " " + minutes(A->StartDateTime()) + " " +
          minutes(A->EndDateTime()) + " " + blanks(A->Description()));
    };
  std::string lastKeys;
  TTimer keysWatch(nullptr);
  keysWatch.SetEnabled(false);
  keysWatch.SetInterval(10);
  keysWatch.SetOnTimer([&](TObject*) {
    TKORVAAppt* sel = grid->SelAppt();
    TRect block;
    const int col = grid->FocusedCol();
    if (sel && col >= 0 && grid->Cols()->Items(col)->Schedule() &&
        grid->Cols()->Items(col)->Schedule()->HoldsAppt(sel))
      block = grid->GetApptRect(col, sel);
    std::string now = "keys gran=" + std::to_string(grid->Granularity()) +
                      " editing=" + std::to_string(grid->Editing() ? 1 : 0) +
                      " appts=" + std::to_string(server->ApptCount()) +
                      " seldesc=" + (sel ? blanks(sel->Description()) : std::string("-")) +
                      " block=" + Str(block) + " editor=" + Str(grid->Editor()->BoundsRect());
    if (now == lastKeys) return;
    lastKeys = now;
    Say(now);
  });

  // A test that went wrong must not leave the application running.
  TTimer limit(nullptr);
  limit.SetInterval(120000);
  limit.SetOnTimer([&](TObject*) { app.Terminate(); });

  form->Show();
  app.ProcessMessagesFor(200);
  const TPoint origin = grid->ClientToScreen({0, 0});
  const TPoint frame = form->ClientToScreen({0, 0});
  Say("ready " + std::to_string(origin.X) + " " + std::to_string(origin.Y) + " " +
      std::to_string(grid->ClientWidth()) + " " + std::to_string(grid->ClientHeight()) + " " +
      std::to_string(frame.X) + " " + std::to_string(frame.Y));
  Say("bars " + Bounds(*grid->VertScrollBar()) + " " + Bounds(*grid->HorzScrollBar()));
  std::string widths = "widths";
  for (int i = 0; i < grid->Cols()->Count(); ++i)
    widths += " " + std::to_string(grid->Cols()->Items(i)->Width());
  Say(widths);
  watch.SetEnabled(true);
  keysWatch.SetEnabled(true);
  if (mouse) {
    form2->Show();
    app.ProcessMessagesFor(200);
    const TPoint o2 = grid2->ClientToScreen({0, 0});
    const TPoint f2 = form2->ClientToScreen({0, 0});
    Say("second " + std::to_string(o2.X) + " " + std::to_string(o2.Y) + " " +
        std::to_string(grid2->ClientWidth()) + " " + std::to_string(grid2->ClientHeight()) + " " +
        std::to_string(f2.X) + " " + std::to_string(f2.Y));
    sizes.SetEnabled(true);
  }
  app.Run();
  delete grid2;
  // The grid lets its schedules go before the server goes.
  delete grid;
  Free(server);
  return 0;
}
