// Every C++ snippet in the README and in docs/ is code the tests build: each appears, line
// for line (indentation aside), in a source file of tests/ or examples/. The snippets
// that no other test runs are run here, in DocSnippets.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The lines of a text without their leading and trailing blanks, joined by "\n".
std::string Trimmed(std::istream& In) {
  std::string out, line;
  while (std::getline(In, line)) {
    std::size_t b = line.find_first_not_of(" \t");
    std::size_t e = line.find_last_not_of(" \t\r");
    out += (b == std::string::npos ? std::string() : line.substr(b, e - b + 1)) + "\n";
  }
  return out;
}

struct TSnippet {
  std::string Where; // "docs/printing.md:47"
  std::string Code;  // trimmed
};

std::vector<TSnippet> SnippetsOf(const fs::path& Root, const fs::path& Doc) {
  std::vector<TSnippet> found;
  std::ifstream in(Root / Doc);
  std::string line, code;
  int number = 0, start = 0;
  bool inside = false;
  while (std::getline(in, line)) {
    ++number;
    if (!inside && line == "```cpp") {
      inside = true;
      start = number;
      code.clear();
    } else if (inside && line == "```") {
      inside = false;
      std::istringstream s(code);
      found.push_back({Doc.string() + ":" + std::to_string(start), Trimmed(s)});
    } else if (inside) {
      code += line + "\n";
    }
  }
  return found;
}

TEST(DocSnippets, EverySnippetIsCodeTheTestsBuild) {
  const char* src = std::getenv("KORVA_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  const fs::path root(src);
  std::string sources;
  for (const char* dir : {"tests", "examples"})
    for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(e.path());
      sources += Trimmed(in);
    }
  std::vector<fs::path> docs{"README.md"};
  for (const auto& e : fs::directory_iterator(root / "docs"))
    if (e.path().extension() == ".md") docs.push_back(fs::relative(e.path(), root));
  int snippets = 0;
  for (const fs::path& doc : docs)
    for (const TSnippet& s : SnippetsOf(root, doc)) {
      ++snippets;
      EXPECT_NE(sources.find(s.Code), std::string::npos)
          << s.Where << ": this snippet is in no source of tests/ or examples/:\n"
          << s.Code;
    }
  EXPECT_GT(snippets, 0) << "no ```cpp block found: has the documents' format changed?";
}

} // namespace
