#include "host/datetime/FormatSettings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <string_view>
#include <vector>

namespace korva::host {

const TFormatSettings& DefaultFormatSettings() {
  static const TFormatSettings settings = {
      "M/d/yyyy",
      "dddd, MMMM d, yyyy",
      "h:mm AMPM",
      "h:mm:ss AMPM",
      "/",
      ":",
      ".",
      ",",
      "AM",
      "PM",
      {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
      {"January", "February", "March", "April", "May", "June", "July", "August", "September",
       "October", "November", "December"},
      {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
      {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
  };
  return settings;
}

namespace {

enum class TFieldKind { Literal, Date, Time };

struct TToken {
  TFieldKind Kind;
  std::string Text; // format letters for a field, the text itself for a literal
  char Conversion;  // the strftime letter of a field
};

// Splits a strftime format into fields (translated to format letters) and literal text.
void Tokenize(std::string_view Format, std::vector<TToken>& Tokens, int Depth = 0) {
  auto literal = [&](std::string_view text) {
    if (!Tokens.empty() && Tokens.back().Kind == TFieldKind::Literal)
      Tokens.back().Text += text;
    else
      Tokens.push_back({TFieldKind::Literal, std::string(text), 0});
  };
  std::size_t i = 0;
  while (i < Format.size()) {
    if (Format[i] != '%' || i + 1 >= Format.size()) {
      literal(Format.substr(i, 1));
      ++i;
      continue;
    }
    ++i;
    // glibc flags and modifiers: "-" asks for no padding; the others do not matter here.
    bool unpadded = false;
    while (i < Format.size() && std::strchr("-_0^#EO", Format[i])) {
      if (Format[i] == '-' || Format[i] == '_') unpadded = true;
      ++i;
    }
    if (i >= Format.size()) break;
    const char conversion = Format[i++];
    auto field = [&](TFieldKind kind, const char* padded, const char* plain) {
      Tokens.push_back({kind, unpadded ? plain : padded, conversion});
    };
    auto expand = [&](std::string_view text) {
      if (Depth < 2) Tokenize(text, Tokens, Depth + 1);
    };
    switch (conversion) {
    case 'd': field(TFieldKind::Date, "dd", "d"); break;
    case 'e': field(TFieldKind::Date, "d", "d"); break;
    case 'm': field(TFieldKind::Date, "mm", "m"); break;
    case 'y': field(TFieldKind::Date, "yy", "yy"); break;
    case 'Y':
    case 'G': field(TFieldKind::Date, "yyyy", "yyyy"); break;
    case 'b':
    case 'h': field(TFieldKind::Date, "mmm", "mmm"); break;
    case 'B': field(TFieldKind::Date, "mmmm", "mmmm"); break;
    case 'a': field(TFieldKind::Date, "ddd", "ddd"); break;
    case 'A': field(TFieldKind::Date, "dddd", "dddd"); break;
    case 'H': field(TFieldKind::Time, "hh", "h"); break;
    case 'k': field(TFieldKind::Time, "h", "h"); break;
    case 'I': field(TFieldKind::Time, "hh", "h"); break;
    case 'l': field(TFieldKind::Time, "h", "h"); break;
    case 'M': field(TFieldKind::Time, "nn", "n"); break;
    case 'S': field(TFieldKind::Time, "ss", "s"); break;
    case 'p':
    case 'P': field(TFieldKind::Time, "ampm", "ampm"); break;
    case 'D': expand("%m/%d/%y"); break;
    case 'F': expand("%Y-%m-%d"); break;
    case 'T': expand("%H:%M:%S"); break;
    case 'R': expand("%H:%M"); break;
    case 'r': expand("%I:%M:%S %p"); break;
    case 'n': literal(" "); break;
    case 't': literal("\t"); break;
    case '%': literal("%"); break;
    default: break; // no equivalent (time zones, week numbers ...): dropped
    }
  }
}

// A literal between two fields of one kind that is a short run of punctuation: the
// separator of that kind.
bool IsSeparatorText(const std::string& Text) {
  if (Text.empty() || Text.size() > 4) return false;
  for (unsigned char c : Text)
    if (c < 0x80 && !std::ispunct(c)) return false;
  return true;
}

// Literal text as it must be written in a format to print unchanged.
std::string QuoteLiteral(const std::string& Text) {
  bool needsQuotes = false;
  for (unsigned char c : Text)
    if ((c < 0x80 && std::isalpha(c)) || c == '/' || c == ':' || c == '"' || c == '\'')
      needsQuotes = true;
  if (!needsQuotes) return Text;
  const char quote = Text.find('"') == std::string::npos ? '"' : '\'';
  std::string out(1, quote);
  for (char c : Text)
    if (c != quote) out += c; // text holding both quote characters loses the one it cannot keep
  out += quote;
  return out;
}

// The kind of fields a literal stands between, or Literal when it does not separate two
// fields of one kind.
TFieldKind SeparatedKind(const std::vector<TToken>& Tokens, std::size_t i) {
  if (i == 0 || i + 1 >= Tokens.size()) return TFieldKind::Literal;
  const TFieldKind before = Tokens[i - 1].Kind;
  return before == Tokens[i + 1].Kind ? before : TFieldKind::Literal;
}

std::string Render(const std::vector<TToken>& Tokens, std::string& DateSeparator,
                   std::string& TimeSeparator) {
  // A kind's separator is the punctuation found between its fields when it is the same
  // everywhere; where it differs ("%Y年%m月%d日") the format keeps its own text.
  std::string found[2];
  bool consistent[2] = {true, true};
  for (std::size_t i = 0; i < Tokens.size(); ++i) {
    if (Tokens[i].Kind != TFieldKind::Literal) continue;
    const TFieldKind kind = SeparatedKind(Tokens, i);
    if (kind == TFieldKind::Literal || !IsSeparatorText(Tokens[i].Text)) continue;
    const int k = kind == TFieldKind::Date ? 0 : 1;
    if (!found[k].empty() && found[k] != Tokens[i].Text) consistent[k] = false;
    found[k] = Tokens[i].Text;
  }
  for (int k = 0; k < 2; ++k) {
    if (!consistent[k]) found[k].clear();
    if (!found[k].empty()) (k == 0 ? DateSeparator : TimeSeparator) = found[k];
  }
  std::string out;
  for (std::size_t i = 0; i < Tokens.size(); ++i) {
    const TToken& t = Tokens[i];
    if (t.Kind != TFieldKind::Literal) {
      out += t.Text;
      continue;
    }
    const TFieldKind kind = SeparatedKind(Tokens, i);
    const int k = kind == TFieldKind::Date ? 0 : 1;
    if (kind != TFieldKind::Literal && !found[k].empty() && t.Text == found[k]) {
      out += k == 0 ? '/' : ':';
      continue;
    }
    out += QuoteLiteral(t.Text);
  }
  return out;
}

// The locale name the C library would use for a category: LC_ALL, then the category's own
// variable, then LANG.
std::string EnvironmentLocale(const char* Category) {
  for (const char* name : {"LC_ALL", Category, "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "C";
}

bool IsCLocale(const std::string& Name) {
  return Name.empty() || Name == "C" || Name == "POSIX" || Name.rfind("C.", 0) == 0;
}

// Text of the locale, converted to UTF-8 from the locale's character set. Empty when it
// cannot be converted.
class TLocaleText {
public:
  explicit TLocaleText(locale_t Locale) : FLocale(Locale) {
    const char* codeset = nl_langinfo_l(CODESET, Locale);
    if (codeset && std::strcmp(codeset, "UTF-8") != 0 && std::strcmp(codeset, "utf8") != 0)
      FConverter = iconv_open("UTF-8", codeset);
  }
  ~TLocaleText() {
    if (FConverter != reinterpret_cast<iconv_t>(-1)) iconv_close(FConverter);
  }
  TLocaleText(const TLocaleText&) = delete;
  TLocaleText& operator=(const TLocaleText&) = delete;

  std::string operator()(nl_item Item) const {
    const char* raw = nl_langinfo_l(Item, FLocale);
    if (!raw) return {};
    std::string text(raw);
    if (FConverter == reinterpret_cast<iconv_t>(-1)) return text;
    std::string out(text.size() * 4 + 4, '\0');
    char* in = text.data();
    std::size_t inLeft = text.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    iconv(FConverter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(FConverter, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
      return {};
    out.resize(out.size() - outLeft);
    return out;
  }

private:
  locale_t FLocale;
  iconv_t FConverter = reinterpret_cast<iconv_t>(-1);
};

void SetIfPresent(std::string& Target, const std::string& Value) {
  if (!Value.empty()) Target = Value;
}

void ReadTimeSettings(locale_t Locale, TFormatSettings& S) {
  const TLocaleText text(Locale);
  for (int i = 0; i < 12; ++i) {
    SetIfPresent(S.ShortMonthNames[i], text(static_cast<nl_item>(ABMON_1 + i)));
    SetIfPresent(S.LongMonthNames[i], text(static_cast<nl_item>(MON_1 + i)));
  }
  for (int i = 0; i < 7; ++i) {
    SetIfPresent(S.ShortDayNames[i], text(static_cast<nl_item>(ABDAY_1 + i)));
    SetIfPresent(S.LongDayNames[i], text(static_cast<nl_item>(DAY_1 + i)));
  }
  // Locales without a 12-hour clock have no AM/PM strings; "ampm" then keeps English.
  const std::string am = text(AM_STR), pm = text(PM_STR);
  if (!am.empty() && !pm.empty()) {
    S.TimeAMString = am;
    S.TimePMString = pm;
  }

  std::vector<TToken> date;
  Tokenize(text(D_FMT), date);
  if (!date.empty()) {
    S.ShortDateFormat = Render(date, S.DateSeparator, S.TimeSeparator);
    // The C library has no long date format: build one in the order of the short one.
    std::string order;
    for (const TToken& t : date)
      if (t.Kind == TFieldKind::Date) {
        const char c = t.Conversion == 'e' ? 'd' : t.Conversion == 'Y' ? 'y' : t.Conversion;
        if (std::strchr("dmy", c) && order.find(c) == std::string::npos) order += c;
      }
    if (order.rfind("ym", 0) == 0) S.LongDateFormat = "yyyy mmmm d, dddd";
    else if (order.rfind("md", 0) == 0) S.LongDateFormat = "dddd, mmmm d, yyyy";
    else S.LongDateFormat = "dddd, d mmmm yyyy";
  }

  std::vector<TToken> time;
  Tokenize(text(T_FMT), time);
  if (!time.empty()) {
    S.LongTimeFormat = Render(time, S.DateSeparator, S.TimeSeparator);
    // The short time is the long one without its seconds and the separator before them.
    std::vector<TToken> shortTime;
    for (const TToken& t : time) {
      if (t.Conversion == 'S') {
        if (!shortTime.empty() && shortTime.back().Kind == TFieldKind::Literal &&
            IsSeparatorText(shortTime.back().Text))
          shortTime.pop_back();
        continue;
      }
      if (t.Kind == TFieldKind::Literal && !shortTime.empty() &&
          shortTime.back().Kind == TFieldKind::Literal)
        shortTime.back().Text += t.Text;
      else
        shortTime.push_back(t);
    }
    std::string unusedDate, unusedTime;
    S.ShortTimeFormat = Render(shortTime, unusedDate, unusedTime);
  }
}

void ReadNumericSettings(locale_t Locale, TFormatSettings& S) {
  const TLocaleText text(Locale);
  SetIfPresent(S.DecimalSeparator, text(RADIXCHAR));
  // An empty group separator is a real setting (no grouping), unlike an empty decimal point.
  S.ThousandSeparator = text(THOUSEP);
}

} // namespace

std::string TranslateLocaleFormat(const std::string& CFormat, std::string& DateSeparator,
                                  std::string& TimeSeparator) {
  std::vector<TToken> tokens;
  Tokenize(CFormat, tokens);
  return Render(tokens, DateSeparator, TimeSeparator);
}

TFormatSettings LocaleFormatSettings(const std::string& LocaleName) {
  TFormatSettings settings = DefaultFormatSettings();
  const std::string timeName = LocaleName.empty() ? EnvironmentLocale("LC_TIME") : LocaleName;
  const std::string numericName =
      LocaleName.empty() ? EnvironmentLocale("LC_NUMERIC") : LocaleName;
  // The character set comes with LC_CTYPE, needed to convert the names to UTF-8.
  if (!IsCLocale(timeName)) {
    if (locale_t locale =
            newlocale(LC_TIME_MASK | LC_CTYPE_MASK, timeName.c_str(), static_cast<locale_t>(0))) {
      ReadTimeSettings(locale, settings);
      freelocale(locale);
    }
  }
  if (!IsCLocale(numericName)) {
    if (locale_t locale = newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, numericName.c_str(),
                                    static_cast<locale_t>(0))) {
      ReadNumericSettings(locale, settings);
      freelocale(locale);
    }
  }
  return settings;
}

TFormatSettings& FormatSettings() {
  static TFormatSettings settings = LocaleFormatSettings("");
  return settings;
}

} // namespace korva::host
