/*
 * Compares a drawn bitmap with its stored PNG channel by channel and turns the outcome into a
 * gtest assertion result. The update switch is tested first, so a reference can be created where
 * none exists yet; otherwise a missing one fails before any comparison. Pictures go to the output
 * folder only on a mismatch, and the failure text names that folder.
 */
#include "tests/support/Golden.h"

#include <cstdlib>
#include <filesystem>

namespace korva::host::test {

namespace fs = std::filesystem;

static fs::path EnvPath(const char* Name, const char* Fallback) {
  const char* v = std::getenv(Name);
  return v && *v ? fs::path(v) : fs::path(Fallback);
}

::testing::AssertionResult MatchesGolden(const TBitmap& Actual, const std::string& Name,
                                         int Tolerance) {
  fs::path golden = EnvPath("KORVA_SOURCE_DIR", ".") / "tests/golden" / (Name + ".png");
  // A Name of "controls/memo" gives the folder test-out/controls by default and, below, the leaf
  // "memo".
  fs::path out = (EnvPath("KORVA_TEST_OUT", "test-out") / Name).parent_path();
  const std::string leaf = fs::path(Name).filename().string();
  const char* update = std::getenv("KORVA_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    fs::create_directories(golden.parent_path());
    Actual.SaveToFile(golden.string());
    return ::testing::AssertionSuccess() << "reference written";
  }
  if (!fs::exists(golden)) return ::testing::AssertionFailure() << "no reference " << golden;
  TBitmap expected;
  expected.LoadFromFile(golden.string());
  bool same = expected.Width() == Actual.Width() && expected.Height() == Actual.Height();
  int worst = 0, count = 0;
  TBitmap diff(Actual.Width(), Actual.Height());
  // With different sizes the loop is skipped, as the two pictures have no matching pixels to pair.
  for (int y = 0; same && y < Actual.Height(); ++y)
    for (int x = 0; x < Actual.Width(); ++x) {
      std::uint32_t a = Actual.Pixel(x, y), e = expected.Pixel(x, y);
      int d = 0;
      for (int shift : {0, 8, 16})
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                 static_cast<int>((e >> shift) & 0xFF)));
      worst = std::max(worst, d);
      if (d > Tolerance) ++count;
      // Pixels within tolerance are dimmed to a quarter, 0xFF8040 becoming 0x3F2010, which lets
      // the red ones stand out.
      diff.SetPixel(x, y, d > Tolerance ? 0xFF0000u : (a >> 2) & 0x3F3F3F);
    }
  if (same && count == 0) return ::testing::AssertionSuccess();
  fs::create_directories(out);
  Actual.SaveToFile((out / (leaf + ".actual.png")).string());
  if (same) diff.SaveToFile((out / (leaf + ".diff.png")).string());
  auto r = ::testing::AssertionFailure();
  if (!same)
    r << Name << ": size " << Actual.Width() << "x" << Actual.Height() << ", reference "
      << expected.Width() << "x" << expected.Height();
  else
    r << Name << ": " << count << " pixels differ by more than " << Tolerance << " (worst " << worst
      << ")";
  return r << "; see " << out;
}

} // namespace korva::host::test
