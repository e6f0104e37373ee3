/*
 * Builds an invented clinic day, serves it through a scheduling server and sets up a day grid that
 * shows it with one column per resource. The constructor draws the small pictures, creates the
 * server and installs a handler that turns stored records into appointments when a schedule asks
 * for them. MakeDay generates those records beforehand from a fixed seed, so they repeat from run
 * to run. ShowOn connects a grid to that server. The resource table feeds both sides: the handler
 * matches records to schedules by exact name.
 */
#include "ClinicDay.h"

#include <korva/days/KORVADays.h>
#include <korva/host/graphics/Canvas.h>
#include <korva/host/graphics/ImageList.h>
#include <korva/server/KORVACustomImageMap.h>
#include <korva/server/KORVAServer.h>
#include <korva/server/KORVAStateImageMap.h>

#include <cstdint>
#include <cstdio>
#include <map>

namespace example {

using namespace korva;

namespace {

// ---- pictures -------------------------------------------------------------------------------

// 14 x 14 pictures as character art: '.' is transparent, every other letter a colour.
const char* const Bell[] = {"......kk......", ".....kyyk.....", "....kyyyyk....", "...kyywyyyk...",
                            "...kywyyyyk...", "...kyyyyyyk...", "...kyyyyyyk...", "..kyyyyyyyyk..",
                            "..kyyyyyyyyk..", ".kyyyyyyyyyyk.", "kkkkkkkkkkkkkk", ".....kyyk.....",
                            "......kk......", ".............."};
const char* const People[] = {
    "..............", "...bb.....cc..", "..bbbb...cccc.", "..bbbb...cccc.", "...bb.....cc..",
    "..............", ".bbbbbb.cccccc", "bbbbbbbbcccccc", "bbbbbbbbcccccc", "bbbbbbbbcccccc",
    "bbbbbbbbcccccc", "..............", "..............", ".............."};
const char* const Pencil[] = {
    "..........kk..", ".........krrk.", "........kyykrk", ".......kyyyk.k", "......kyyyk...",
    ".....kyyyk....", "....kyyyk.....", "...kyyyk......", "..kwyyk.......", "..kwwk........",
    "..kkk.........", ".kk...........", "..............", ".............."};
const char* const Camera[] = {
    "..............", "..............", "..............", "kkkkkkkkk.....", "kbbbbbbbk...kk",
    "kbwwbbbbk..kbk", "kbbbbbbbkkkbbk", "kbbbbbbbkbbbbk", "kbbbbbbbkkkbbk", "kbbbbbbbk..kbk",
    "kbbbbbbbk...kk", "kkkkkkkkk.....", "..............", ".............."};
const char* const Flag[] = {".kk...........", ".kkrrrrrrrr...", ".kkrrrrrrrrr..", ".kkrrrrrrrrrr.",
                            ".kkrrrrrrrrr..", ".kkrrrrrrrr...", ".kk...........", ".kk...........",
                            ".kk...........", ".kk...........", ".kk...........", ".kk...........",
                            "kkkk..........", ".............."};

// Has to differ from the colours of the palette letters, or pixels of that colour would turn
// transparent too.
constexpr TColor MaskColor = 0xFF00FF;

// Values hold blue in the high byte and red in the low one, so 0x2020D0 is red. A letter without a
// case falls through to the mask and leaves a hole in the picture.
TColor PaletteColor(char C) {
  switch (C) {
  case 'k':
    return 0x303030;
  case 'y':
    return 0x30C0F0; // gold
  case 'w':
    return 0xFFFFFF;
  case 'b':
    return 0xB06020; // blue
  case 'c':
    return 0x60A040; // green
  case 'r':
    return 0x2020D0; // red
  default:
    return MaskColor;
  }
}

// The array arrives without its length, so Art must have at least 14 rows of 14 characters.
// Pictures are later referred to by number, which makes the order of the calls significant.
void AddPicture(host::TCustomImageList& List, const char* const Art[]) {
  host::TBitmap b(14, 14);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 14; ++x) b.Canvas().SetPixels(x, y, PaletteColor(Art[y][x]));
  List.AddMasked(b, MaskColor);
}

// ---- the day --------------------------------------------------------------------------------

struct TResource {
  const char* Name;
  const char* Team;
};
// ShowOn passes the names to the grid in this order, so the rows of a team stay together. MakeDay
// compares the team strings literally, and a team it does not know gets surgery procedures.
const TResource Resources[] = {{"Dr. Hart", "Cardiology"},      {"Dr. Okafor", "Cardiology"},
                               {"Dr. Lindqvist", "Cardiology"}, {"MRI suite", "Radiology"},
                               {"CT room", "Radiology"},        {"Theatre 1", "Surgery"},
                               {"Theatre 2", "Surgery"},        {"Dr. Mendes", "Surgery"}};

struct TKind {
  TColor Color, Bar;
  std::vector<const char*> Texts;
};
// Consultations, the procedures of each team, meetings and paperwork, each kind in its
// own colour.
enum { Consultation, CardioProc, ScanProc, SurgeryProc, Meeting, Admin };
// Indexed by the enum above, so both must keep the same order. No text list may be empty, because
// MakeDay passes its size to Below, which divides by it. The three procedure kinds share their
// colours and differ in texts.
const TKind Kinds[] = {
    {0xFAE6C8,
     0xC08040,
     {"Follow-up consultation: review blood pressure log and adjust the beta blocker dose",
      "New patient: chest pain on exertion, referred by the practice in Elm Street",
      "Consultation with family present; interpreter booked (Portuguese)",
      "Results discussion: echocardiogram and stress test from last Tuesday",
      "Pre-assessment, consent forms and medication history"}},
    {0xC8E6FA,
     0x4080C0,
     {"Angiography, right radial access; recovery bay 3 reserved until noon",
      "Pacemaker check and battery replacement", "Cardioversion under sedation, fasting from 6"}},
    {0xC8E6FA,
     0x4080C0,
     {"MRI brain with contrast, claustrophobic patient - sedation on standby",
      "CT thorax, abdomen and pelvis; oral contrast one hour before",
      "MRI lumbar spine, pacemaker-safe protocol", "CT angiogram, cannula in the left arm"}},
    {0xC8E6FA,
     0x4080C0,
     {"Knee arthroscopy, day case; anaesthetist Dr. Baptiste",
      "Hip replacement, theatre set C; blood group and save done",
      "Laparoscopic cholecystectomy, second on the list", "Hand surgery under regional block"}},
    {0xE6D2F0,
     0x9050B0,
     {"Team huddle: bed state, theatre list and staffing for the weekend",
      "Teaching session for the junior doctors",
      "Morbidity and mortality meeting, seminar room 2"}},
    {0xDCE6DC,
     0x508050,
     {"Discharge letters and clinic dictation", "Equipment service window (vendor engineer)",
      "Cleaning and room turnaround"}},
};

/// The same numbers on every run and machine.
struct TRandom {
  // Unsigned arithmetic wraps at 32 bits, which the generator relies on. Below needs a positive N
  // and drops the low 8 bits, the least random ones of such a generator, before taking the
  // remainder.
  std::uint32_t Seed = 2024;
  int Below(int N) {
    Seed = Seed * 1103515245u + 12345u;
    return static_cast<int>((Seed >> 8) % static_cast<std::uint32_t>(N));
  }
};

// The shared entries at the end of MakeDay fill this by position, so the order of the members
// matters.
struct TStored {
  std::vector<std::string> Resources;
  int Start, End; // minutes from midnight
  int Kind;
  std::string Text;
  bool Alarm;
  std::vector<std::string> Pictures;
};

/// A plausible day: each resource's appointments follow one another from 07:30 with short
/// gaps, and about one in four starts before the previous one ended, so blocks overlap.
std::map<std::string, TStored> MakeDay() {
  // Each draw advances the one generator, so adding, removing or moving a call to Below changes
  // the rest of the day.
  std::map<std::string, TStored> day;
  TRandom rnd;
  int id = 0;
  for (const TResource& r : Resources) {
    // Below(3) gives 0, 1 or 2, so the first start is 07:30, 07:45 or 08:00.
    int t = 7 * 60 + 30 + 15 * rnd.Below(3);
    // Times stay on quarter hours, so the last possible start is 17:15; with the longest duration
    // that block ends at 19:15.
    while (t < 17 * 60 + 30) {
      TStored s;
      s.Resources = {r.Name};
      const std::string team = r.Team;
      const int procedure = team == "Cardiology"  ? CardioProc
                            : team == "Radiology" ? ScanProc
                                                  : SurgeryProc;
      const int pick = rnd.Below(10);
      // Out of ten picks, cardiology gets four consultations and three procedures, while the other
      // teams get seven procedures. For all of them two picks are meetings and one is paperwork.
      s.Kind = pick < 6   ? (team == "Cardiology" && pick < 4 ? Consultation : procedure)
               : pick < 8 ? Meeting
               : pick < 9 ? Admin
                          : procedure;
      const auto& texts = Kinds[s.Kind].Texts;
      s.Text = texts[static_cast<std::size_t>(rnd.Below(static_cast<int>(texts.size())))];
      s.Start = t;
      // Lasts 30 to 120 minutes in quarter-hour steps.
      s.End = t + 30 + 15 * rnd.Below(7);
      s.Alarm = rnd.Below(10) < 3;
      if (rnd.Below(8) == 0) s.Pictures.push_back("video");
      if (rnd.Below(9) == 0) s.Pictures.push_back("urgent");
      // One time in five the next block starts 15 to 45 minutes after this one's start, otherwise
      // 0 to 30 minutes after its end. With 09:00 to 10:00 that means 09:15 to 09:45, or 10:00 to
      // 10:30. Either way t grows, so the loop ends.
      t = rnd.Below(5) == 0 ? s.Start + 15 * (1 + rnd.Below(3)) : s.End + 15 * rnd.Below(3);
      char key[16];
      std::snprintf(key, sizeof key, "a%03d", id++);
      day[key] = s;
    }
  }
  // One meeting shared by every cardiologist, and a joint case in both theatres.
  day["m-cardio"] = {{"Dr. Hart", "Dr. Okafor", "Dr. Lindqvist"},
                     12 * 60 + 30,
                     13 * 60 + 30,
                     Meeting,
                     "Cardiology lunch meeting: audit results and the new referral pathway",
                     true,
                     {}};
  day["m-theatre"] = {{"Theatre 1", "Theatre 2"},
                      17 * 60 + 45,
                      19 * 60,
                      SurgeryProc,
                      "Joint case: vascular and orthopaedic teams, both theatres held",
                      false,
                      {"urgent"}};
  return day;
}

} // namespace

// The server is given pointers to both image lists and its handler refers to Day, so these must
// outlive it.
struct TClinicDay::TImpl {
  host::TCustomImageList States{nullptr}, Custom{nullptr};
  std::map<std::string, TStored> Day = MakeDay();
  TKORVAServer* Server = nullptr;
};

TClinicDay::TClinicDay() : F(std::make_unique<TImpl>()) {
  using namespace korva::host;
  F->States.SetSize(14, 14);
  F->Custom.SetSize(14, 14);
  AddPicture(F->States, Bell);   // 0: alarm set
  AddPicture(F->States, People); // 1: shared
  AddPicture(F->States, Pencil); // 2: changed, not yet stored
  AddPicture(F->Custom, Camera); // 0: video call
  AddPicture(F->Custom, Flag);   // 1: urgent

  auto* server = New<TKORVAServer>(nullptr);
  F->Server = server;
  server->SetStateImages(&F->States);
  server->SetCustomImages(&F->Custom);
  server->StateImageMap()->BeginUpdate();
  // The numbers are positions in States, set by the order of the AddPicture calls above.
  server->StateImageMap()->SetAlarmEnabled(0);
  server->StateImageMap()->SetShared(1);
  server->StateImageMap()->SetModified(2);
  server->StateImageMap()->EndUpdate();
  const std::map<std::string, TStored>& day = F->Day;
  // Day is captured by reference, which holds because it lives in the heap-allocated TImpl and not
  // in a local.
  server->OnNeedAppts = [&day, server](TObject*, TKORVASched* Sched) {
    for (const auto& [id, s] : day) {
      bool mine = false;
      for (const std::string& r : s.Resources) mine = mine || r == Sched->SchedName();
      if (!mine) continue;
      TKORVAAppt* a = nullptr;
      bool isNew = false;
      server->RequestAppt(id, a, isNew);
      // A shared record matches several schedules. It is filled in when first requested, with its
      // complete list of schedules, and later requests leave it as it is.
      if (!isNew) continue;
      // Minutes become fractions of a day: 450 / 1440.0 is 0.3125, or 07:30. The divisor must stay
      // a floating-point number, as integer division would give 0.
      a->SetStartEnd(Monday, s.Start / 1440.0, Monday, s.End / 1440.0);
      a->SetDescription(s.Text);
      a->SetColor(Kinds[s.Kind].Color);
      a->SetBarColor(Kinds[s.Kind].Bar);
      a->SetAlarmEnabled(s.Alarm);
      // Positions in Custom: the camera for "video", the flag for any other name.
      for (const std::string& p : s.Pictures) a->CustomImageMap()->Add(p, p == "video" ? 0 : 1);
      for (const std::string& r : s.Resources) a->AddSchedule(r);
    }
  };
}

TClinicDay::~TClinicDay() {
  // Runs before F is destroyed, so the image lists and the records still exist while the server
  // goes away.
  host::Free(F->Server);
}

// The server stays owned by this object; callers must not free it.
TKORVAServer* TClinicDay::Server() const {
  return F->Server;
}

std::vector<std::string> TClinicDay::ResourceNames() {
  std::vector<std::string> names;
  for (const TResource& r : Resources) names.push_back(r.Name);
  return names;
}

void TClinicDay::ShowOn(TKORVADays& Grid, int W, int H) const {
  using namespace korva::host;
  TKORVADays* grid = &Grid;
  // The ruler keeps fonts of its own, copied when the grid was made: the same face by path.
  for (TKORVADaysFancyRowHdrAttr* a : {grid->FancyRowHdrAttr(), grid->SelFancyRowHdrAttr()}) {
    a->MinorFont()->SetName(FontFile);
    a->MajorFont()->SetName(FontFile);
  }
  grid->SetBorderStyle(TBorderStyle::bsNone);
  grid->SetBounds(0, 0, W, H);
  grid->SetColor(clWhite);
  grid->SetGridLineColor(0xE0E0E0);
  // Room for "12p" beside the minute labels.
  grid->SetRowHdrWidth(W >= 1600 ? 90 : 76);
  // Opening hours in a light tint of the background.
  grid->PrimeTime()->SetStartTime(8 / 24.0);
  grid->PrimeTime()->SetEndTime(17 / 24.0);
  grid->PrimeTime()->SetColor(0xFFF8F0);
  grid->SetColHdrHeight(W >= 1600 ? 30 : 24);
  grid->SetGroupHdrHeight(W >= 1600 ? 28 : 22);
  grid->ApptAttr()->SetFrameColor(0x707070);
  grid->SelApptAttr()->SetColor(host::clDefault);
  grid->SelApptAttr()->SetFrameColor(0x800000);
  grid->SelApptAttr()->SetFrameWidth(2);
  grid->ApptBar()->SetWidth(6);
  grid->ApptBar()->SetTimeStampColor(0xF0F0F0);
  // Uses the static table and captures nothing, so it does not depend on this object's lifetime. A
  // column whose name is not in the table keeps the group it came with.
  grid->OnUpdateColTitles = [](TObject*, TKORVADaysCol* Col, std::string& Group,
                               std::string& Title) {
    for (const TResource& r : Resources)
      if (Col->SchedName() == r.Name) Group = r.Team;
    Title = Col->SchedName();
  };
  grid->SetGrouping(grCustom);
  grid->SetServer(F->Server);
  std::string names;
  for (const TResource& r : Resources) names += std::string(r.Name) + "\n";
  // One name per line, spelled exactly as in the records, since the handler compares them with the
  // schedule's name.
  grid->Template()->CompNames()->SetText(names);
  grid->Template()->SetCompDate(Monday);
  grid->Template()->SetActiveTemplate(agtComparative);
  // 07:00 to 19:00 fill the data area.
  grid->SetRowHeight(grid->GetDataHeight() / 24);
  // Row 14 is 07:00 when a row is half an hour (14 x 30 = 420 minutes), and 24 such rows reach
  // 19:00. Another granularity needs both numbers changed.
  grid->SetTopRow(14);
}

} // namespace example
