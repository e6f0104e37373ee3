// FormatDateTime and the conversions built on it.
#include "host/datetime/DateTime.h"

#include "host/core/Exception.h"
#include "host/datetime/DateTime_p.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

namespace korva::host {

namespace {

// Formats named by the settings ("c", "ddddd", "t" ...) may name further formats; this many
// levels are expanded, deeper references print nothing.
constexpr int MaxNesting = 2;

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// True when Text at Pos starts with Word, ignoring ASCII letter case.
bool StartsWithNoCase(std::string_view Text, std::size_t Pos, std::string_view Word) {
  if (Text.size() - Pos < Word.size()) return false;
  for (std::size_t i = 0; i < Word.size(); ++i)
    if (Lower(Text[Pos + i]) != Word[i]) return false;
  return true;
}

void AppendNumber(std::string& Out, int Value, int MinDigits) {
  std::string digits = std::to_string(Value < 0 ? -Value : Value);
  if (Value < 0) Out += '-';
  if (static_cast<int>(digits.size()) < MinDigits)
    Out.append(static_cast<std::size_t>(MinDigits) - digits.size(), '0');
  Out += digits;
}

class TDateFormatter {
public:
  TDateFormatter(TDateTime Value, const TFormatSettings& Settings)
      : FSettings(Settings), FSplit(detail::SplitDateTime(Value)) {
    int ms = FSplit.MSecOfDay;
    FMSec = ms % 1000;
    ms /= 1000;
    FSec = ms % 60;
    ms /= 60;
    FMin = ms % 60;
    FHour = ms / 60;
  }

  void Format(std::string_view Fmt, int Depth, std::string& Out);

private:
  // The calendar date is decoded only when a format prints it, so a time format works for
  // any finite value.
  void NeedDate() {
    if (FYear) return;
    if (!FSplit.DateValid) throw EConvertError("Invalid argument to date decode");
    int y, m, d;
    detail::DecodeDay(FSplit.Day, y, m, d);
    FYear = y;
    FMonth = m;
    FDay = d;
  }
  int DayOfWeekIndex() { // 0 = Sunday
    NeedDate();
    return static_cast<int>(((FSplit.Day + 6) % 7 + 7) % 7);
  }
  void Nested(const std::string& Fmt, int Depth, std::string& Out) {
    if (Depth < MaxNesting) Format(Fmt, Depth + 1, Out);
  }
  static std::size_t LastAmPm(std::string_view Fmt);

  const TFormatSettings& FSettings;
  detail::TSplitDateTime FSplit;
  int FHour, FMin, FSec, FMSec;
  std::optional<int> FYear;
  int FMonth = 0, FDay = 0;
};

// An hour prints on the 12-hour clock when an am/pm letter appears later in the format
// (outside quoted text). Returns where the last one starts (npos: none), found in one pass
// with the same quote pairing as the formatting loop, so long formats stay linear.
std::size_t TDateFormatter::LastAmPm(std::string_view Fmt) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < Fmt.size(); ++i) {
    const char c = Fmt[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = Fmt.find(c, i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (StartsWithNoCase(Fmt, i, "am/pm")) {
      last = i;
      i += 4;
    } else if (StartsWithNoCase(Fmt, i, "a/p")) {
      last = i;
      i += 2;
    } else if (StartsWithNoCase(Fmt, i, "ampm")) {
      last = i;
      i += 3;
    }
  }
  return last;
}

void TDateFormatter::Format(std::string_view Fmt, int Depth, std::string& Out) {
  // "m" right after an hour means minutes; literal text in between keeps that meaning.
  bool afterHour = false;
  const std::size_t lastAmPm = LastAmPm(Fmt);
  std::size_t i = 0;
  while (i < Fmt.size()) {
    const char c = Fmt[i];
    const char lc = Lower(c);
    // Length of the run of the same letter starting here (only letters that count their
    // repeats; each consumes its whole run, which keeps the loop linear).
    std::size_t run = 1;
    if (lc != 0 && std::strchr("dmyhnszt", lc))
      while (i + run < Fmt.size() && Lower(Fmt[i + run]) == lc) ++run;
    switch (lc) {
    case '"':
    case '\'': {
      std::size_t close = Fmt.find(c, i + 1);
      if (close == std::string_view::npos) close = Fmt.size();
      Out.append(Fmt.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    case '/':
      Out += FSettings.DateSeparator;
      ++i;
      continue;
    case ':':
      Out += FSettings.TimeSeparator;
      ++i;
      continue;
    case 'c':
      Nested(FSettings.ShortDateFormat, Depth, Out);
      if (FSplit.MSecOfDay != 0) {
        Out += ' ';
        Nested(FSettings.LongTimeFormat, Depth, Out);
      }
      i += 1;
      afterHour = false;
      continue;
    case 'd':
      switch (run) {
      case 1:
      case 2:
        NeedDate();
        AppendNumber(Out, FDay, static_cast<int>(run));
        break;
      case 3: Out += FSettings.ShortDayNames[DayOfWeekIndex()]; break;
      case 4: Out += FSettings.LongDayNames[DayOfWeekIndex()]; break;
      case 5: Nested(FSettings.ShortDateFormat, Depth, Out); break;
      default: Nested(FSettings.LongDateFormat, Depth, Out); break;
      }
      i += run;
      afterHour = false;
      continue;
    case 'm':
      if (afterHour) {
        AppendNumber(Out, FMin, run == 1 ? 1 : 2);
      } else {
        NeedDate();
        if (run <= 2) AppendNumber(Out, FMonth, static_cast<int>(run));
        else if (run == 3) Out += FSettings.ShortMonthNames[FMonth - 1];
        else Out += FSettings.LongMonthNames[FMonth - 1];
      }
      i += run;
      afterHour = false;
      continue;
    case 'y':
      NeedDate();
      if (run <= 2) AppendNumber(Out, *FYear % 100, 2);
      else AppendNumber(Out, *FYear, 4);
      i += run;
      afterHour = false;
      continue;
    case 'h': {
      int hour = FHour;
      if (lastAmPm != std::string_view::npos && lastAmPm > i) {
        hour %= 12;
        if (hour == 0) hour = 12;
      }
      AppendNumber(Out, hour, run == 1 ? 1 : 2);
      i += run;
      afterHour = true;
      continue;
    }
    case 'n':
      AppendNumber(Out, FMin, run == 1 ? 1 : 2);
      i += run;
      afterHour = false;
      continue;
    case 's':
      AppendNumber(Out, FSec, run == 1 ? 1 : 2);
      i += run;
      afterHour = false;
      continue;
    case 'z':
      AppendNumber(Out, FMSec, run <= 2 ? 1 : 3);
      i += run;
      afterHour = false;
      continue;
    case 't':
      // "tt" repeated prints the long time once per pair, "ttt" adds a short time.
      for (std::size_t k = 0; k < run / 2; ++k) Nested(FSettings.LongTimeFormat, Depth, Out);
      if (run % 2) Nested(FSettings.ShortTimeFormat, Depth, Out);
      i += run;
      afterHour = false;
      continue;
    case 'a': {
      const bool pm = FHour >= 12;
      if (StartsWithNoCase(Fmt, i, "am/pm")) {
        Out.append(Fmt.substr(pm ? i + 3 : i, 2));
        i += 5;
      } else if (StartsWithNoCase(Fmt, i, "a/p")) {
        Out += Fmt[pm ? i + 2 : i];
        i += 3;
      } else if (StartsWithNoCase(Fmt, i, "ampm")) {
        Out += pm ? FSettings.TimePMString : FSettings.TimeAMString;
        i += 4;
      } else {
        Out += c;
        i += 1;
        continue;
      }
      afterHour = false;
      continue;
    }
    default:
      Out += c;
      ++i;
      continue;
    }
  }
}

} // namespace

std::string FormatDateTime(const std::string& Format, TDateTime DateTime,
                           const TFormatSettings& Settings) {
  TDateFormatter formatter(DateTime, Settings);
  std::string out;
  formatter.Format(Format.empty() ? std::string_view("c") : std::string_view(Format), 0, out);
  return out;
}

std::string FormatDateTime(const std::string& Format, TDateTime DateTime) {
  return FormatDateTime(Format, DateTime, FormatSettings());
}

std::string DateToStr(TDateTime DateTime, const TFormatSettings& Settings) {
  return FormatDateTime("ddddd", DateTime, Settings);
}
std::string DateToStr(TDateTime DateTime) { return DateToStr(DateTime, FormatSettings()); }

std::string TimeToStr(TDateTime DateTime, const TFormatSettings& Settings) {
  return FormatDateTime("tt", DateTime, Settings);
}
std::string TimeToStr(TDateTime DateTime) { return TimeToStr(DateTime, FormatSettings()); }

std::string DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings) {
  return FormatDateTime("c", DateTime, Settings);
}
std::string DateTimeToStr(TDateTime DateTime) {
  return DateTimeToStr(DateTime, FormatSettings());
}

} // namespace korva::host
