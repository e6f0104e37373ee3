// The text form format, as a syntax tree: parsing it (with line numbers for every error)
// and the spelling of its values (quoted strings, exact numbers).
//
//   object Server1: TKORVAServer
//     AlwaysPost = True
//     Cache.TimedDelay = 1000
//     Options = [agoSizeCols, agoMoveCols]
//     Title = 'It''s'#13#10'two lines'
//     Cols = <
//       item
//         Width = 100
//       end
//     >
//     CompNames = (
//       'A'
//       'B'
//     )
//     object Child1: TChild
//     end
//   end
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korva::host {

struct TFormItem;

/// A property value as written, before it meets a property.
struct TFormValue {
  enum TKind {
    vkNumber,     ///< Text: an integer or floating-point number ("-12", "$FF", "1.5e-3")
    vkString,     ///< Text: the decoded UTF-8 string
    vkIdent,      ///< Text: an identifier or dotted path ("True", "clRed", "Form1.Server1")
    vkSet,        ///< Names: the identifiers between brackets
    vkStrings,    ///< Names: the strings between parentheses
    vkCollection, ///< Items: the items between angle brackets
  };
  TKind Kind = vkNumber;
  int Line = 0;
  std::string Text;
  std::vector<std::string> Names;
  std::vector<TFormItem> Items;
};

/// `Name = Value`; Name may be dotted (`Cache.TimedDelay`).
struct TFormProperty {
  int Line = 0;
  std::string Name;
  TFormValue Value;
};

/// One `item ... end` of a collection.
struct TFormItem {
  int Line = 0;
  std::vector<TFormProperty> Properties;
};

/// `object Name: TClass ... end` (Name empty for `object TClass`).
struct TFormObject {
  int Line = 0;
  std::string Name;
  std::string ClassName;
  std::vector<TFormProperty> Properties;
  std::vector<TFormObject> Children;
};

/// Parses a whole form file: one object, then only white space. Raises EReadError with
/// the line for malformed input. Objects and collections nest at most MaxFormDepth deep.
TFormObject ParseForm(std::string_view Text);
inline constexpr int MaxFormDepth = 64;

/// The string as the format writes it: printable runs quoted ('It''s'), control characters
/// as #nnn, UTF-8 text as it is, '' for the empty string. Raises EFilerError for a string
/// that is not valid UTF-8.
std::string QuoteString(std::string_view S);
/// The shortest decimal text that reads back as exactly Value ("0.1", "1e+300", "-0");
/// INF, -INF and NAN for the values without digits.
std::string FormatFloat(double Value);

} // namespace korva::host
