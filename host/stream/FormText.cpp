/*
 * Turns form text into a tree of TFormObject and formats strings and floats in the syntax the
 * parser accepts. The Parser is a recursive-descent parser holding one current token: Next() scans
 * the next one from the text, and the Parse functions look at it, consume it and build the tree.
 * Object and collection nesting share one depth count. Syntax errors leave as EReadError with the
 * line they were found on, and the first one ends the parse. Values stay as text with a kind;
 * nothing here converts them to numbers or looks up their names.
 */
#include "host/stream/FormText.h"

#include "host/core/Text.h"
#include "host/stream/Filer.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace korva::host {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not valid.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  std::size_t len;
  char32_t cp;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is invalid; this also keeps the loop below inside
  // s.
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Smallest code point that needs each length, indexed by len. It rejects overlong forms: C0 80
  // decodes to 0, below the 0x80 required for two bytes. Surrogates and values above 10FFFF are
  // refused too.
  static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = Utf8SequenceLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// One lexical unit. Text holds the identifier, the number as written or the decoded string; Symbol
// is set only for tkSymbol. Line is where the token starts.
struct Token {
  enum TKind { tkEnd, tkIdent, tkNumber, tkString, tkSymbol } Kind = tkEnd;
  int Line = 1;
  std::string Text;
  char Symbol = 0;
};

// Between calls FTok is the first token not yet consumed, and each parse function leaves it just
// past what it has read. The text is only viewed, so it must outlive the parser.
class Parser {
public:
  explicit Parser(std::string_view text) : FText(text) {
    // A UTF-8 byte order mark is skipped here, since the lexer would reject its bytes as
    // unexpected characters.
    if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;
    Next();
  }

  TFormObject ParseFile() {
    if (!IsKeyword("object")) Fail(FTok.Line, "'object' expected");
    TFormObject root = ParseObject(1);
    if (FTok.Kind != Token::tkEnd) Fail(FTok.Line, "end of file expected after the last 'end'");
    return root;
  }

private:
  [[noreturn]] void Fail(int line, const std::string& what) { throw EReadError(line, "", what); }

  // Keywords are ordinary identifiers to the lexer; they get their meaning only where the grammar
  // asks for them.
  bool IsKeyword(const char* word) const {
    return FTok.Kind == Token::tkIdent && SameText(FTok.Text, word);
  }
  bool IsSymbol(char c) const { return FTok.Kind == Token::tkSymbol && FTok.Symbol == c; }

  std::string Describe() const {
    switch (FTok.Kind) {
    case Token::tkEnd:
      return "end of file";
    case Token::tkIdent:
      return "'" + FTok.Text + "'";
    case Token::tkNumber:
      return "number " + FTok.Text;
    case Token::tkString:
      return "a string";
    case Token::tkSymbol:
      return std::string("'") + FTok.Symbol + "'";
    }
    return "?";
  }

  std::string ExpectIdent(const char* what) {
    if (FTok.Kind != Token::tkIdent)
      Fail(FTok.Line, std::string(what) + " expected, found " + Describe());
    std::string s = FTok.Text;
    Next();
    return s;
  }

  // An identifier and any ".Ident" after it.
  std::string DottedIdent(const char* what) {
    std::string s = ExpectIdent(what);
    // Dots are separate tokens, so 'Cache.TimedDelay' arrives as three tokens and is joined again
    // here.
    while (IsSymbol('.')) {
      Next();
      s += "." + ExpectIdent("identifier after '.'");
    }
    return s;
  }

  void ExpectSymbol(char c) {
    if (!IsSymbol(c)) Fail(FTok.Line, std::string("'") + c + "' expected, found " + Describe());
    Next();
  }

  // Expects the current token to be 'object' and consumes everything through the matching 'end'.
  // The root has depth 1, and the limit bounds the recursion, so deeply nested input raises an
  // error instead of exhausting the stack.
  TFormObject ParseObject(int depth) {
    if (depth > MaxFormDepth) Fail(FTok.Line, "objects nested too deeply");
    TFormObject obj;
    obj.Line = FTok.Line;
    Next(); // 'object'
    // Whether the first identifier is a name or a class is known only after looking for ':'.
    // 'object A: B' gives name A and class B; 'object B' leaves the name empty.
    std::string first = ExpectIdent("component name or class name");
    if (IsSymbol(':')) {
      Next();
      obj.Name = first;
      obj.ClassName = ExpectIdent("class name");
    } else {
      obj.ClassName = first;
    }
    for (;;) {
      // Checked first, so a missing 'end' is reported with the line where the object began and not
      // as a missing property name.
      if (FTok.Kind == Token::tkEnd)
        Fail(FTok.Line, "'end' expected for object " +
                            (obj.Name.empty() ? obj.ClassName : obj.Name) + " (line " +
                            std::to_string(obj.Line) + ")");
      if (IsKeyword("end")) {
        Next();
        return obj;
      }
      // Nested objects and properties may be mixed in the text; they go to separate lists, each in
      // file order.
      if (IsKeyword("object"))
        obj.Children.push_back(ParseObject(depth + 1));
      else
        obj.Properties.push_back(ParseProperty(depth));
    }
  }

  TFormProperty ParseProperty(int depth) {
    TFormProperty p;
    p.Line = FTok.Line;
    p.Name = DottedIdent("property name");
    ExpectSymbol('=');
    p.Value = ParseValue(depth);
    return p;
  }

  // Expects the current token to be a string. Parts joined by '+' may stand on different lines,
  // which is how a long string is split, as a quoted part cannot contain a line break.
  std::string StringExpression() {
    std::string s = FTok.Text;
    Next();
    while (IsSymbol('+')) {
      Next();
      if (FTok.Kind != Token::tkString) Fail(FTok.Line, "string expected after '+'");
      s += FTok.Text;
      Next();
    }
    return s;
  }

  TFormValue ParseValue(int depth) {
    TFormValue v;
    v.Line = FTok.Line;
    // The lexer yields a sign as its own symbol, so it is put back here: '-5' becomes the text
    // '-5', while '+5' becomes '5'. INF is the only identifier that may follow a sign.
    if (IsSymbol('-') || IsSymbol('+')) {
      std::string sign = FTok.Symbol == '-' ? "-" : "";
      Next();
      if (FTok.Kind == Token::tkNumber) {
        v.Kind = TFormValue::vkNumber;
        v.Text = sign + FTok.Text;
      } else if (FTok.Kind == Token::tkIdent && SameText(FTok.Text, "INF")) {
        v.Kind = TFormValue::vkIdent;
        v.Text = sign + FTok.Text;
      } else {
        Fail(FTok.Line, "number expected after the sign");
      }
      Next();
      return v;
    }
    switch (FTok.Kind) {
    case Token::tkNumber:
      v.Kind = TFormValue::vkNumber;
      v.Text = FTok.Text;
      Next();
      return v;
    case Token::tkString:
      v.Kind = TFormValue::vkString;
      v.Text = StringExpression();
      return v;
    case Token::tkIdent:
      // Catches a value left out, as in 'Caption =' followed by 'end': the keyword would otherwise
      // be taken as the value and the object would lose its end.
      if (IsKeyword("end") || IsKeyword("object") || IsKeyword("item"))
        Fail(FTok.Line, "value expected, found " + Describe());
      v.Kind = TFormValue::vkIdent;
      v.Text = DottedIdent("value");
      return v;
    case Token::tkEnd:
    case Token::tkSymbol:
      break;
    }
    if (IsSymbol('[')) {
      v.Kind = TFormValue::vkSet;
      Next();
      if (!IsSymbol(']')) {
        v.Names.push_back(ExpectIdent("set member"));
        while (IsSymbol(',')) {
          Next();
          v.Names.push_back(ExpectIdent("set member"));
        }
      }
      ExpectSymbol(']');
      return v;
    }
    if (IsSymbol('(')) {
      // Strings follow each other without a separator: ('a' 'b') gives two entries, ('a' + 'b')
      // gives one. An empty list is allowed.
      v.Kind = TFormValue::vkStrings;
      Next();
      while (FTok.Kind == Token::tkString) v.Names.push_back(StringExpression());
      ExpectSymbol(')');
      return v;
    }
    if (IsSymbol('<')) {
      // A collection counts as one more level, because its items hold properties whose values can
      // be collections again.
      if (depth + 1 > MaxFormDepth) Fail(FTok.Line, "collections nested too deeply");
      v.Kind = TFormValue::vkCollection;
      Next();
      while (IsKeyword("item")) {
        TFormItem item;
        item.Line = FTok.Line;
        Next();
        for (;;) {
          if (IsKeyword("end")) {
            Next();
            break;
          }
          // Inside an item only properties and 'end' are possible, so the error can point back to
          // the line the item started on.
          if (FTok.Kind != Token::tkIdent)
            Fail(FTok.Line, "'end' expected for the item of line " + std::to_string(item.Line) +
                                ", found " + Describe());
          item.Properties.push_back(ParseProperty(depth + 1));
        }
        v.Items.push_back(std::move(item));
      }
      ExpectSymbol('>');
      return v;
    }
    Fail(FTok.Line, "value expected, found " + Describe());
  }

  // --- lexer ---

  char Peek(std::size_t ahead = 0) const {
    // Past the end this yields '\0', which matches no digit, quote or letter, so the lexer can
    // look ahead without its own bounds checks.
    return FPos + ahead < FText.size() ? FText[FPos + ahead] : '\0';
  }
  bool AtEnd() const { return FPos >= FText.size(); }

  // Replaces FTok with the next token. Only this whitespace loop advances FLine, which works
  // because no token can contain a line break. At the end of the text it leaves a tkEnd token,
  // however often it is called.
  void Next() {
    for (;;) {
      if (AtEnd()) break;
      char c = FText[FPos];
      if (c == '\n') {
        ++FLine;
        ++FPos;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++FPos;
      } else {
        break;
      }
    }
    FTok = Token();
    FTok.Line = FLine;
    if (AtEnd()) return;
    char c = FText[FPos];
    if (IsIdentStart(c)) {
      std::size_t start = FPos;
      while (!AtEnd() && (IsIdentStart(FText[FPos]) || IsDigit(FText[FPos]))) ++FPos;
      FTok.Kind = Token::tkIdent;
      FTok.Text = std::string(FText.substr(start, FPos - start));
      return;
    }
    if (IsDigit(c)) return LexNumber();
    if (c == '$') {
      std::size_t start = FPos++;
      while (!AtEnd() && IsHexDigit(FText[FPos])) ++FPos;
      // The length includes the '$', so less than 2 means that no digit followed. The '$' stays in
      // the token's text and marks the number as hexadecimal.
      if (FPos - start < 2) Fail(FLine, "hexadecimal digits expected after '$'");
      FTok.Kind = Token::tkNumber;
      FTok.Text = std::string(FText.substr(start, FPos - start));
      return;
    }
    if (c == '\'' || c == '#') return LexString();
    static const std::string_view symbols = "=:.,[]()<>+-";
    if (symbols.find(c) != std::string_view::npos) {
      ++FPos;
      FTok.Kind = Token::tkSymbol;
      FTok.Symbol = c;
      return;
    }
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127)
      Fail(FLine, "unexpected character #" + std::to_string(static_cast<unsigned char>(c)));
    Fail(FLine, std::string("unexpected character '") + c + "'");
  }

  void LexNumber() {
    std::size_t start = FPos;
    while (IsDigit(Peek())) ++FPos;
    // The dot belongs to the number only if a digit follows; otherwise it is left to become a
    // symbol.
    if (Peek() == '.' && IsDigit(Peek(1))) {
      ++FPos;
      while (IsDigit(Peek())) ++FPos;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      // k is the offset of the first exponent digit: 1 in '2e5', 2 in '2e-5'. Without a digit
      // there the 'e' is not consumed, and the check below rejects the number.
      std::size_t k = 1;
      if (Peek(1) == '+' || Peek(1) == '-') k = 2;
      if (IsDigit(Peek(k))) {
        FPos += k;
        while (IsDigit(Peek())) ++FPos;
      }
    }
    // Without this, '12abc' would split into a number and an identifier.
    if (IsIdentStart(Peek())) Fail(FLine, "malformed number");
    FTok.Kind = Token::tkNumber;
    FTok.Text = std::string(FText.substr(start, FPos - start));
  }

  // A run of quoted parts and #nnn characters with nothing between them.
  void LexString() {
    std::string s;
    for (;;) {
      char c = Peek();
      if (c == '\'') {
        ++FPos;
        for (;;) {
          if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail(FLine, "unterminated string");
          char d = FText[FPos++];
          if (d == '\'') {
            // A doubled quote stands for one quote: 'It''s' gives It's. A single one closes this
            // part.
            if (Peek() == '\'') {
              s += '\'';
              ++FPos;
              continue;
            }
            break;
          }
          s += d;
        }
      } else if (c == '#') {
        ++FPos;
        std::size_t start = FPos;
        while (IsDigit(Peek())) ++FPos;
        unsigned long cp = 0;
        auto digits = FText.substr(start, FPos - start);
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp);
        // from_chars reports a value too large for cp through ec; surrogates are refused because
        // they have no valid UTF-8 form.
        if (digits.empty() || ec != std::errc() || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
          Fail(FLine, "invalid character code after '#'");
        AppendUtf8(s, static_cast<char32_t>(cp));
      } else {
        break;
      }
    }
    // Quoted bytes are copied one at a time without a check, so the joined result is checked once
    // here.
    if (!IsValidUtf8(s)) Fail(FLine, "string is not valid UTF-8");
    FTok.Kind = Token::tkString;
    FTok.Text = std::move(s);
  }

  std::string_view FText;
  std::size_t FPos = 0;
  int FLine = 1;
  Token FTok;
};

} // namespace

TFormObject ParseForm(std::string_view Text) {
  return Parser(Text).ParseFile();
}

// Writes S so that LexString reads back the same bytes. Control characters become #nnn outside the
// quotes, everything else stays inside them: a, line feed, b becomes 'a'#10'b'. Text that is not
// valid UTF-8 raises EFilerError.
std::string QuoteString(std::string_view S) {
  if (S.empty()) return "''";
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < S.size();) {
    std::size_t n = Utf8SequenceLength(S, i);
    if (n == 0) throw EFilerError("String is not valid UTF-8 and cannot be written");
    unsigned char c = static_cast<unsigned char>(S[i]);
    if (n == 1 && (c < 32 || c == 127)) {
      if (quoted) out += '\'';
      quoted = false;
      out += '#' + std::to_string(c);
    } else {
      // The opening quote also ends a preceding code: a line feed followed by 5 is written #10'5',
      // not #105.
      if (!quoted) out += '\'';
      quoted = true;
      if (c == '\'') out += '\'';
      out.append(S.substr(i, n));
    }
    i += n;
  }
  if (quoted) out += '\'';
  return out;
}

// Finite values use to_chars, which ignores the locale, so the decimal separator is always a dot:
// 0.5 gives '0.5' and 5.0 gives '5'. ParseValue reads INF, -INF and NAN back as identifiers, not
// numbers. The sign of a NaN is dropped.
std::string FormatFloat(double Value) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  // The shortest round-trip form of a double needs at most 24 characters.
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, Value).ptr);
}

} // namespace korva::host
