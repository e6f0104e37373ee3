/*
 * Builds one week of made-up appointments and hands it to a planner store. The week is a table
 * whose entries hold a day offset from Monday and clock times, so the same table fits whichever
 * week is asked for. FillSampleWeek sets the resources first, finds the Monday, turns each entry
 * into a TApptRow, and passes the rows on together. The table and the resource list take their
 * names from the same constants, so an appointment can't name a resource that is spelled
 * differently in the list.
 */
#include "SampleWeek.h"

#include <korva/host/datetime/DateTime.h>

#include <cmath>

namespace planner {

namespace {

const char* const Amara = "Dr Amara Okafor";
const char* const Jonas = "Dr Jonas Berg";
const char* const Lena = "Nurse Lena Fischer";
const char* const Marco = "Physio Marco Rossi";
const char* const Desk = "Reception";
const char* const Room1 = "Consulting room 1";
const char* const Room2 = "Consulting room 2";
const char* const Theatre = "Treatment room";

// Filled by position from brace lists, so the order of the fields matters. An entry with an alarm
// but no colour of its own has to spell out korva::clDefault first, as the home visit on Tuesday
// does.
struct TSample {
  int Day; // 0 = Monday
  int StartH, StartM, EndH, EndM;
  const char* Text;
  std::vector<const char*> Who;
  TColor Color = korva::clDefault;
  int AlarmMinutes = -1; // before the start; -1: no alarm
};

// Pale colours for the kinds of appointment; the rest keep the grid's own.
constexpr TColor Surgery = 0xD8D8FF;  // light red ($00BBGGRR)
// Blue is the high byte: 0xFFE8D0 is blue FF, green E8, red D0. Read as RRGGBB it would come out a
// pale orange.
constexpr TColor Meeting = 0xFFE8D0;  // light blue
constexpr TColor Vaccines = 0xD0F0D0; // light green

// The table is built at the first call and kept until the program ends, so the reference returned
// stays valid.
const std::vector<TSample>& Week() {
  static const std::vector<TSample> week = {
      // Monday
      {0, 8, 0, 8, 30, "Team briefing", {Amara, Jonas, Lena, Marco, Desk}, Meeting},
      {0, 8, 30, 9, 0, "Mrs Keller: blood pressure check", {Amara, Room1}},
      {0, 9, 0, 9, 45, "Mr Novak: knee pain, first visit", {Jonas, Room2}},
      {0, 9, 15, 10, 0, "Tom Weber (8): fever, cough", {Amara, Room1}},
      {0, 9, 30, 10, 30, "Blood samples, fasting patients", {Lena}},
      {0, 10, 0, 11, 0, "Mrs Duarte: shoulder exercises", {Marco, Theatre}},
      {0, 11, 0, 11, 30, "Phone: lab results callbacks", {Desk}},
      {0,
       13,
       0,
       14,
       30,
       "Minor surgery: mole removal, Mr Haas",
       {Jonas, Lena, Theatre},
       Surgery,
       15},
      {0, 14, 0, 14, 20, "Ms Lind: prescription renewal", {Amara, Room1}},
      {0, 15, 0, 16, 0, "Insurance forms", {Desk}},
      // Tuesday
      {1, 8, 0, 12, 0, "Vaccination morning (flu and tetanus)", {Lena, Room2}, Vaccines},
      {1, 8, 30, 9, 0, "Mr Okonkwo: diabetes review", {Amara, Room1}},
      {1, 9, 0, 9, 30, "Mrs Sato: back pain", {Jonas, Room1}},
      {1, 9, 0, 10, 0, "Mr Brandt: after hip surgery", {Marco, Theatre}},
      {1, 10, 0, 10, 15, "Suppliers: bandages delivery", {Desk}},
      {1, 11, 0, 12, 30, "Home visit: Mrs Albers", {Amara}, korva::clDefault, 30},
      {1, 14, 0, 15, 0, "New patient interviews", {Jonas, Room2}},
      {1, 14, 30, 15, 0, "Ear irrigation, Mr Petit", {Lena, Theatre}},
      // Wednesday
      {2, 8, 0, 8, 30, "Team briefing", {Amara, Jonas, Lena, Marco, Desk}, Meeting},
      {2, 8, 30, 9, 30, "Mrs Keller: ECG", {Lena, Theatre}},
      {2, 9, 0, 9, 30, "Anna Roth (4): check-up", {Amara, Room1}},
      {2, 9, 30, 10, 0, "Tom Weber (8): follow-up", {Amara, Room1}},
      {2, 10, 0, 12, 0, "Back school (group of six)", {Marco, Theatre}},
      {2, 10, 30, 11, 0, "Mr Novak: X-ray results", {Jonas, Room2}},
      {2, 13, 0, 17, 0, "Afternoon off", {Amara}},
      {2, 16, 0, 17, 30, "Quarterly accounts with the accountant", {Desk, Jonas}, Meeting, 60},
      // Thursday
      {3, 8, 0, 9, 0, "Blood samples, fasting patients", {Lena}},
      {3, 8, 30, 9, 15, "Mr Yilmaz: asthma review", {Jonas, Room2}},
      {3, 9, 0, 9, 30, "Mrs Duarte: shoulder exercises", {Marco, Theatre}},
      {3, 9, 0, 9, 45, "Ms Lind: skin rash", {Amara, Room1}},
      {3, 9, 30, 10, 30, "Mr Brandt: walking training", {Marco}},
      {3,
       11,
       0,
       12,
       30,
       "Minor surgery: ingrown toenail, Mrs Vogel",
       {Jonas, Lena, Theatre},
       Surgery,
       15},
      {3, 14, 0, 14, 30, "Mrs Albers: wound dressing", {Lena, Room2}},
      {3, 14, 0, 15, 30, "Travel vaccinations, family Meyer", {Amara, Lena, Room1}, Vaccines},
      {3, 17, 0, 18, 0, "Cleaning: treatment room", {Theatre}},
      // Friday
      {4, 8, 0, 8, 30, "Team briefing", {Amara, Jonas, Lena, Marco, Desk}, Meeting},
      {4, 8, 30, 9, 0, "Mr Okonkwo: lab results", {Amara, Room1}},
      {4, 9, 0, 10, 0, "Sports injury: Ms Berger", {Marco, Jonas, Theatre}},
      {4, 10, 0, 10, 30, "Mrs Sato: back pain, follow-up", {Jonas, Room2}},
      {4, 10, 0, 11, 0, "Phone: appointments for next week", {Desk}},
      {4, 12, 0, 13, 0, "Lunch with the pharmacist", {Amara, Jonas}, Meeting, 15},
      {4,
       13,
       30,
       15,
       0,
       "Staff training: new blood pressure monitors",
       {Lena, Marco},
       korva::clDefault,
       10},
      // Saturday
      {5, 9, 0, 12, 0, "Weekend clinic (walk-in)", {Jonas, Lena, Desk, Room1}},
      {5, 9, 30, 10, 0, "Dressing change, Mr Haas", {Lena, Theatre}},
      // Sunday
      {6, 10, 0, 12, 0, "On call by phone", {Jonas}},
  };
  return week;
}

} // namespace

std::vector<std::string> SampleResources() {
  return {Amara, Jonas, Lena, Marco, Desk, Room1, Room2, Theatre};
}

// Day may be any day of the week wanted, with or without a time of day. A Wednesday has DayOfWeek
// 4, and (4 + 5) % 7 = 2 days back is Monday; a Sunday gives (1 + 5) % 7 = 6. The main program
// passes today here, even when --date opens the window on another day.
void FillSampleWeek(TPlannerStorage& Store, TDate Day) {
  namespace h = korva::host;
  Store.SetResources(SampleResources());
  // DayOfWeek: 1 = Sunday; Sunday belongs to the week that ends with it.
  const TDate monday = std::trunc(Day) - (h::DayOfWeek(Day) + 5) % 7;
  int n = 0;
  std::vector<TApptRow> rows;
  for (const TSample& s : Week()) {
    TApptRow row;
    // Numbered from sample-1 in table order, so an entry inserted in the middle shifts the IDs of
    // those after it.
    row.ID = "sample-" + std::to_string(++n);
    // Whole days plus a fraction of a day: 14:30 on Tuesday is monday + 1 + 0.604.
    row.Start = monday + s.Day + h::EncodeTime(s.StartH, s.StartM, 0, 0);
    row.End = monday + s.Day + h::EncodeTime(s.EndH, s.EndM, 0, 0);
    row.Description = s.Text;
    row.Color = s.Color;
    // Zero minutes still counts as an alarm, at the start itself; only a negative value means
    // none, and the advance is then stored as 0 rather than -1.
    row.AlarmEnabled = s.AlarmMinutes >= 0;
    row.AlarmAdvance = row.AlarmEnabled ? s.AlarmMinutes : 0;
    row.Resources.assign(s.Who.begin(), s.Who.end());
    rows.push_back(std::move(row));
  }
  Store.PutAll(rows);
}

} // namespace planner
