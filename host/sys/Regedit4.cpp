/*
 * Converts between registry text and a tree of keys and values. Parsing splits the text into
 * lines, then lets each key line select a current node that receives the values after it; the
 * result is built aside and handed over once the last line has passed. Formatting walks each hive
 * depth first and emits a section per key. Strings are unescaped on the way in and escaped on the
 * way out, while other values are checked for form but kept as text, so their layout survives a
 * round trip.
 */
#include "host/sys/Regedit4.h"

#include <algorithm>
#include <vector>

namespace korva::host {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Reads a quoted string at s[pos] (which must be '"'), undoing the \\ and \" escapes.
bool ReadQuoted(std::string_view s, std::size_t& pos, std::string& out, std::string& why) {
  out.clear();
  for (std::size_t i = pos + 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      // The position moves only on success, to just past the closing quote, where the caller goes
      // on parsing.
      pos = i + 1;
      return true;
    }
    if (c == '\\') {
      // A backslash before any other character is refused: "C:\\Temp" reads as C:\Temp, but
      // "C:\Temp" is an error.
      if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
        why = "a \\ in a string must be followed by \\ or \"";
        return false;
      }
      c = s[++i];
    }
    out += c;
  }
  why = "a string is not closed";
  return false;
}

// A value of another type: dword:XXXXXXXX, or hex:/hex(N): with bytes "ab,cd,...".
bool ValidRaw(std::string_view raw) {
  if (raw.substr(0, 6) == "dword:") {
    std::string_view digits = raw.substr(6);
    // Exactly eight digits are required, so dword:1 is refused and dword:00000001 accepted.
    if (digits.size() != 8) return false;
    for (char c : digits)
      if (!IsHex(c)) return false;
    return true;
  }
  std::size_t colon;
  if (raw.substr(0, 4) == "hex:") {
    colon = 3;
  } else if (raw.substr(0, 4) == "hex(") {
    colon = raw.find("):");
    // In "hex(2):41" the search finds the closing bracket at index 5, so the type digits are at 4
    // up to 5. A result of 4 means empty brackets.
    if (colon == std::string_view::npos || colon == 4) return false;
    for (std::size_t i = 4; i < colon; ++i)
      if (!IsHex(raw[i])) return false;
    // Moves from the bracket to the colon itself, so that both hex forms continue one past it.
    colon += 1;
  } else {
    return false;
  }
  for (char c : raw.substr(colon + 1))
    if (!IsHex(c) && c != ',' && !IsBlank(c)) return false;
  return true;
}

// The inverse of ReadQuoted; a character escaped here must be one that it accepts after a
// backslash.
std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

void WriteSection(std::string& out, const TRegKeyNode& node, const std::string& path, bool root) {
  if (!root || !node.Values.empty()) {
    out += "[" + path + "]\r\n";
    for (const auto& v : node.Values) {
      out += v.Name.empty() ? std::string("@") : "\"" + Escape(v.Name) + "\"";
      out += '=';
      if (v.IsString) {
        out += "\"" + Escape(v.Data) + "\"";
      } else {
        for (char c : v.Data) {
          // The parser joins continued lines with a bare LF, which becomes CR LF again here like
          // the other line ends.
          if (c == '\n') out += '\r';
          out += c;
        }
      }
      out += "\r\n";
    }
    out += "\r\n";
  }
}

// Each key's section, then its sub-keys' in order, depth first; walked with an explicit
// list, so that no depth of keys exhausts the stack.
void WriteKey(std::string& out, const TRegKeyNode& hive) {
  struct TStep {
    const TRegKeyNode* Node;
    std::string Path;
  };
  std::vector<TStep> pending{{&hive, hive.Name}};
  while (!pending.empty()) {
    TStep step = std::move(pending.back());
    pending.pop_back();
    WriteSection(out, *step.Node, step.Path, step.Node == &hive);
    const auto& subs = step.Node->SubKeys;
    // The list is taken from its end, so sub-keys are added in reverse: with A and B below the
    // hive, A and everything under it come out before B.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
      pending.push_back({&*it, step.Path + "\\" + it->Name});
  }
}

} // namespace

bool ParseRegedit4(std::string_view text, TRegTree& tree, std::string& error) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (text.find('\0') != std::string_view::npos) {
    error = "the file holds NUL bytes: not a REGEDIT4 text file";
    return false;
  }
  std::vector<std::string_view> lines;
  // Text that ends with a line break yields no extra empty line, because the loop stops once start
  // reaches the size.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (lines.empty() || Trim(lines[0]) != "REGEDIT4") {
    error = "line 1: the first line must be REGEDIT4";
    return false;
  }

  TRegTree result;
  // Points into result and is found again from the hive at each key line, since adding sub-keys
  // can move nodes in memory.
  TRegKeyNode* current = nullptr;
  auto fail = [&](std::size_t i, const std::string& why) {
    error = "line " + std::to_string(i + 1) + ": " + why;
    return false;
  };
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = Trim(lines[i]);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return fail(i, "a key line must end with ]");
      std::string_view path = line.substr(1, line.size() - 2);
      // Such a line, "[-HKEY_...]", is an instruction to a merging tool, while this text describes
      // a state.
      if (!path.empty() && path.front() == '-')
        return fail(i, "key deletions do not belong in a registry store");
      std::size_t slash = path.find('\\');
      std::string_view hiveName = path.substr(0, slash);
      int hive = hiveName == "HKEY_CURRENT_USER"    ? rhCurrentUser
                 : hiveName == "HKEY_LOCAL_MACHINE" ? rhLocalMachine
                                                    : -1;
      if (hive < 0) return fail(i, "unknown hive \"" + std::string(hiveName) + "\"");
      // A path ending in a backslash right after the hive leaves an empty rest, which
      // SplitRegKeyPath accepts as no names; the test for empty names below turns that into an
      // error.
      std::vector<std::string> names;
      // Counted before splitting so that too deep a key gets its own message; one backslash stands
      // for one level below the hive.
      if (std::count(path.begin(), path.end(), '\\') > static_cast<long>(kMaxRegKeyDepth))
        return fail(i,
                    "the key lies more than " + std::to_string(kMaxRegKeyDepth) + " levels deep");
      if (slash != std::string_view::npos &&
          (!SplitRegKeyPath(path.substr(slash + 1), names) || names.empty()))
        return fail(i, "a key name is empty");
      current = &result.Hives[hive];
      for (const auto& n : names) {
        // A key that appears in several sections, even in different case, is merged into one node.
        TRegKeyNode* sub = current->FindSubKey(n);
        current = sub ? sub : &current->AddSubKey(n);
      }
      continue;
    }
    if (!current) return fail(i, "a value comes before the first key");
    TRegValue value;
    std::size_t pos = 0;
    std::string why;
    if (line.front() == '@') {
      pos = 1;
    } else if (line.front() == '"') {
      if (!ReadQuoted(line, pos, value.Name, why)) return fail(i, why);
      if (value.Name.empty()) return fail(i, "an empty value name is written @");
    } else {
      return fail(i, "expected [key], \"name\"=... or @=...");
    }
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != '=') return fail(i, "expected = after the value name");
    ++pos;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos < line.size() && line[pos] == '"') {
      if (!ReadQuoted(line, pos, value.Data, why)) return fail(i, why);
      if (!Trim(line.substr(pos)).empty()) return fail(i, "text after the closing quote");
    } else {
      if (line.substr(pos) == "-")
        return fail(i, "value deletions do not belong in a registry store");
      // Binary data may continue over lines that end with a backslash.
      std::string raw(line.substr(pos));
      // Two forms are built: raw keeps the backslashes and line breaks for writing back, flat
      // drops them for checking. "hex:01,\" followed by "02" is checked as "hex:01,02".
      std::string flat;
      std::string_view segment = line.substr(pos);
      // Errors are reported at the line where the value starts, although i moves on with the
      // continuation.
      std::size_t first = i;
      while (!segment.empty() && segment.back() == '\\') {
        flat += segment.substr(0, segment.size() - 1);
        if (++i >= lines.size()) return fail(first, "a continued value ends the file");
        segment = Trim(lines[i]);
        raw += "\n  ";
        raw += segment;
      }
      flat += segment;
      std::string compact;
      for (char c : flat)
        if (!IsBlank(c)) compact += c;
      if (!ValidRaw(compact)) return fail(first, "not a string, dword or hex value");
      value.IsString = false;
      value.Data = std::move(raw);
    }
    // If a name occurs twice under a key, the later data wins.
    current->SetValue(std::move(value));
  }
  tree = std::move(result);
  return true;
}

std::string FormatRegedit4(const TRegTree& tree) {
  std::string out = "REGEDIT4\r\n\r\n";
  for (const auto& hive : tree.Hives) WriteKey(out, hive);
  return out;
}

} // namespace korva::host
