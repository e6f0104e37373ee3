// Locale settings used to turn dates, times and numbers into text: the formats behind the
// "c", "ddddd", "dddddd", "t" and "tt" letters, the separators, the month and day names and
// the AM/PM strings. One global instance (`FormatSettings()`) is filled from the system
// locale on first use; tests pin the fixed English values of `DefaultFormatSettings()`.
#pragma once

#include <array>
#include <string>

namespace korva::host {

/// Everything locale-dependent that the formatting routines read. Formats use the letters of
/// `FormatDateTime`; in them "/" stands for DateSeparator and ":" for TimeSeparator.
/// Separators and names are UTF-8 strings (a separator may be more than one byte).
struct TFormatSettings {
  /// The date format of "ddddd" and of the date half of "c" (English: "M/d/yyyy").
  std::string ShortDateFormat;
  /// The date format of "dddddd" (English: "dddd, MMMM d, yyyy").
  std::string LongDateFormat;
  /// The time format of "t" (English: "h:mm AMPM").
  std::string ShortTimeFormat;
  /// The time format of "tt" and of the time half of "c" (English: "h:mm:ss AMPM").
  std::string LongTimeFormat;
  /// What "/" in a format prints (English: "/").
  std::string DateSeparator;
  /// What ":" in a format prints (English: ":").
  std::string TimeSeparator;
  /// The decimal point of `FloatToStr` and `StrToFloat` (English: ".").
  std::string DecimalSeparator;
  /// The digit-group separator of the locale (English: ","); kept for callers that group.
  std::string ThousandSeparator;
  /// What "ampm" prints before noon (English: "AM").
  std::string TimeAMString;
  /// What "ampm" prints from noon on (English: "PM").
  std::string TimePMString;
  /// "mmm": January first.
  std::array<std::string, 12> ShortMonthNames;
  /// "mmmm": January first.
  std::array<std::string, 12> LongMonthNames;
  /// "ddd": Sunday first.
  std::array<std::string, 7> ShortDayNames;
  /// "dddd": Sunday first.
  std::array<std::string, 7> LongDayNames;
};

/// The fixed English (United States) settings: "M/d/yyyy", "dddd, MMMM d, yyyy",
/// "h:mm AMPM", "h:mm:ss AMPM", "/", ":", ".", ",", "AM", "PM", English names. They are also
/// what the C and POSIX locales get. Tests use them so that results do not depend on the
/// machine's locale.
const TFormatSettings& DefaultFormatSettings();

/// Settings read from a named locale (as for setlocale: "" means the environment's LC_TIME
/// and LC_NUMERIC, then LANG). The C and POSIX locales, and a locale that is not installed,
/// give `DefaultFormatSettings()`. Names are converted to UTF-8 when the locale's character
/// set is another one.
TFormatSettings LocaleFormatSettings(const std::string& LocaleName);

/// The global settings the routines without a settings argument read; filled from the
/// environment's locale on first use. Callers (and tests) may change it freely.
TFormatSettings& FormatSettings();

/// Translates a C library date or time format (strftime's "%d.%m.%Y", "%I:%M:%S %p") into
/// format letters ("dd/mm/yyyy", "hh:nn:ss ampm"). Punctuation written between every two
/// date fields, the same each time, becomes "/" and is returned in DateSeparator; the same
/// for time fields and ":" in TimeSeparator (each left unchanged when the format has none,
/// or different texts as in "%Y年%m月%d日"). Other literal text is quoted where needed so
/// that it prints as written; conversions without an equivalent are dropped.
std::string TranslateLocaleFormat(const std::string& CFormat, std::string& DateSeparator,
                                  std::string& TimeSeparator);

} // namespace korva::host
