// FloatToStr and StrToFloat.
#include "host/datetime/DateTime.h"

#include "host/core/Exception.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace korva::host {

namespace {

constexpr int Precision = 15;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Only `a` is folded to lower case, so `b` must be passed in lower case already. Folding covers
// just A to Z and does not depend on the C locale.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

} // namespace

std::string FloatToStr(double Value, const TFormatSettings& Settings) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  if (Value == 0) return "0"; // also for -0

  // Correctly rounded to 15 significant digits: "d.dddddddddddddde[+-]x".
  char buffer[32];
  // Rounding to 15 digits comes before the notation is chosen, so noise in the last bits
  // disappears: 0.1 + 0.2 is printed here as 3.00000000000000e-01 and leaves as "0.3".
  std::snprintf(buffer, sizeof buffer, "%.*e", Precision - 1, Value);
  std::string_view text(buffer);
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t e = text.find('e');
  std::string digits;
  digits += text[0];
  // Index 1 holds the C locale's decimal point and is skipped by position, so a comma there does
  // no harm.
  digits.append(text.substr(2, e - 2));
  // `e` counts from the text without its sign, while `buffer` still has it, hence the extra 1 for
  // negative values.
  const int exponent = std::atoi(buffer + (negative ? 1 : 0) + e + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out;
  if (negative) out += '-';
  // Fixed notation while it shows every significant digit in at most 15 places before the
  // point and the value is at least 0.0001.
  if (exponent >= Precision || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += Settings.DecimalSeparator;
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
  } else if (exponent < 0) {
    out += '0';
    out += Settings.DecimalSeparator;
    // For 0.00125 the digits are "125" and the exponent is -3, so two zeros go between the
    // separator and the digits.
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    // 1200 has digits "12" and exponent 3, so whole is 4 and the two stripped zeros are put back.
    // 12.5 has digits "125" and exponent 1, so the separator goes after the second digit.
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
    } else {
      out.append(digits, 0, whole);
      out += Settings.DecimalSeparator;
      out.append(digits, whole);
    }
  }
  return out;
}

std::string FloatToStr(double Value) { return FloatToStr(Value, FormatSettings()); }

bool TryStrToFloat(const std::string& S, double& Value, const TFormatSettings& Settings) {
  std::string_view text(S);
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;

  if (EqualsNoCase(text, "nan")) {
    Value = NAN;
    return true;
  }
  if (EqualsNoCase(text, "inf") || EqualsNoCase(text, "+inf")) {
    Value = INFINITY;
    return true;
  }
  if (EqualsNoCase(text, "-inf")) {
    Value = -INFINITY;
    return true;
  }

  // Rewrite into the locale-independent form from_chars reads, checking the shape on the
  // way: [sign] digits [separator digits] [E [sign] digits], at least one mantissa digit.
  std::string plain;
  std::size_t i = 0;
  if (text[i] == '+' || text[i] == '-') {
    // A leading plus is accepted but not copied, because from_chars rejects one in front of the
    // mantissa.
    if (text[i] == '-') plain += '-';
    ++i;
  }
  std::size_t mantissaDigits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    plain += text[i++];
    ++mantissaDigits;
  }
  const std::string& sep = Settings.DecimalSeparator;
  // The separator is compared as a whole string because it may take several bytes. When i is
  // already at the end, substr gives an empty text and the comparison simply fails.
  if (!sep.empty() && text.substr(i, sep.size()) == sep) {
    plain += '.';
    i += sep.size();
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      plain += text[i++];
      ++mantissaDigits;
    }
  }
  // "5." and ".5" pass, while a lone sign or separator does not.
  if (mantissaDigits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    std::size_t exponentDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      plain += text[i++];
      ++exponentDigits;
    }
    if (exponentDigits == 0) return false;
  }
  // Leftover text makes the input invalid, such as the "x" of "1.5x" or the ",234" of "1,234" when
  // the separator is a point.
  if (i != text.size()) return false;

  double result = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), result);
  // The shape is already checked, so this mainly catches range errors such as "1E400". Value is
  // assigned only after it, which keeps the caller's number on failure.
  if (error != std::errc() || end != plain.data() + plain.size()) return false;
  Value = result;
  return true;
}

bool TryStrToFloat(const std::string& S, double& Value) {
  return TryStrToFloat(S, Value, FormatSettings());
}

double StrToFloat(const std::string& S, const TFormatSettings& Settings) {
  double value = 0;
  if (!TryStrToFloat(S, value, Settings))
    throw EConvertError("'" + S + "' is not a valid floating point value");
  return value;
}

double StrToFloat(const std::string& S) { return StrToFloat(S, FormatSettings()); }

} // namespace korva::host
