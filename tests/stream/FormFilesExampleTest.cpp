// The documented example compiles, runs and does what the document says.
#include "host/stream/FormFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace demo {
// Declared by hand rather than through a header, so a parameter list changed in
// FormFilesExample.cpp shows up here only as a link error.
std::string SaveAndLoad(const std::string& FileName);
}

namespace {

std::string Slurp(const std::filesystem::path& P) {
  std::ifstream in(P);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Both markers are searched from the start of Text, and an empty result stands for a missing
// marker or one in the wrong order. Between("x[ab]", "[", "]") finds 1 and 4, moves the start past
// the marker to 2 and returns the 2 characters "ab".
std::string Between(const std::string& Text, const std::string& Begin, const std::string& End) {
  std::size_t b = Text.find(Begin);
  std::size_t e = Text.find(End);
  if (b == std::string::npos || e == std::string::npos || e < b) return {};
  b += Begin.size();
  return Text.substr(b, e - b);
}

} // namespace

TEST(FormFilesExample, RunsAsDocumented) {
  std::filesystem::path out =
      std::getenv("KORVA_TEST_OUT") ? std::getenv("KORVA_TEST_OUT") : "/tmp";
  std::filesystem::create_directories(out);
  // Kind is absent because the reminder keeps its default, akBeep. The Ä is spelled as its two
  // UTF-8 bytes, and each quote inside the text is doubled.
  EXPECT_EQ(demo::SaveAndLoad((out / "reminder.kfm").string()),
            "object Reminder1: TReminder\n"
            "  Minutes = 30\n"
            "  Text = 'Stand-up, room ''\xC3\x84'''\n"
            "  Recipients = (\n"
            "    'ana@example.org'\n"
            "  )\n"
            "  OnFire = ReminderFire\n"
            "end\n");
}

TEST(FormFilesExample, TheDocumentShowsTheExampleUnchanged) {
  const char* src = std::getenv("KORVA_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  std::filesystem::path root(src);
  std::string code = Between(Slurp(root / "tests/stream/FormFilesExample.cpp"),
                             "// example-begin\n", "// example-end\n");
  ASSERT_FALSE(code.empty());
  std::string doc = Slurp(root / "docs/form-files.md");
  // The fences are part of the search, so the code block must hold this code and nothing before or
  // after it.
  EXPECT_NE(doc.find("```cpp\n" + code + "```\n"), std::string::npos)
      << "docs/form-files.md must show tests/stream/FormFilesExample.cpp as it is";
}

TEST(FormFilesExample, BadValueMessageIsAsDocumented) {
  try {
    korva::host::CreateComponentFromString("object Reminder1: TReminder\n  Minutes = -1\nend\n");
    ADD_FAILURE();
  } catch (const korva::host::EReadError& e) {
    EXPECT_EQ(e.Message(), "Line 2: property 'Minutes': -1 is out of range (0 to 1440)");
  }
}
