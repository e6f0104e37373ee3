/*
 * Compares a drawn bitmap with a stored reference PNG and leaves pictures behind when they differ.
 * Environment variables choose the source tree, the output folder and whether references are
 * rewritten, and are read anew on each call. A comparison loads the reference, checks the sizes,
 * then walks the pixels once, counting differences and painting the difference picture together.
 */
#include <gtest/gtest.h>

#include "tests/graphics/GoldenImage.h"

#include <cstdlib>
#include <filesystem>

namespace korva::test {

using namespace korva::host;

std::string SourcePath(const std::string& Relative) {
  const char* dir = std::getenv("KORVA_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/" + Relative;
}

std::string TestOutPath(const std::string& FileName) {
  const char* dir = std::getenv("KORVA_TEST_OUT");
  const std::filesystem::path out = std::string(dir ? dir : "test-out") + "/graphics";
  // Does nothing if the folder already exists, so repeated calls are fine.
  std::filesystem::create_directories(out);
  return (out / FileName).string();
}

::testing::AssertionResult MatchesGolden(const TBitmap& Actual, const std::string& Name,
                                         int Tolerance) {
  const std::string golden = SourcePath("tests/golden/graphics/" + Name + ".png");
  const char* update = std::getenv("KORVA_UPDATE_GOLDEN");
  // Only the exact value "1" rewrites references; "0" or "true" still compares.
  if (update && std::string(update) == "1") {
    Actual.SaveToFile(golden);
    return ::testing::AssertionSuccess() << "wrote " << golden;
  }
  TBitmap expected;
  try {
    expected.LoadFromFile(golden);
  } catch (const Exception& e) {
    Actual.SaveToFile(TestOutPath(Name + ".actual.png"));
    return ::testing::AssertionFailure() << "no reference picture: " << e.what();
  }
  // Must come before the pixel loop, which uses Actual's size to read both bitmaps.
  if (expected.Width() != Actual.Width() || expected.Height() != Actual.Height()) {
    Actual.SaveToFile(TestOutPath(Name + ".actual.png"));
    return ::testing::AssertionFailure()
           << Name << ": size " << Actual.Width() << "x" << Actual.Height() << ", expected "
           << expected.Width() << "x" << expected.Height();
  }
  TBitmap diff(Actual.Width(), Actual.Height());
  int worst = 0, count = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < Actual.Height(); ++y)
    for (int x = 0; x < Actual.Width(); ++x) {
      // Only the three colour channels are compared; d becomes the largest of their differences,
      // not the sum.
      const std::uint32_t a = Actual.Pixel(x, y), e = expected.Pixel(x, y);
      int d = 0;
      for (int s = 0; s < 24; s += 8)
        d = std::max(d, std::abs(static_cast<int>((a >> s) & 0xFF) -
                                 static_cast<int>((e >> s) & 0xFF)));
      if (d > Tolerance) {
        // The count before the increment is tested, so the position of the first difference in row
        // order is kept.
        if (count++ == 0) firstX = x, firstY = y;
        diff.SetPixel(x, y, 0xFF0000);
      } else {
        // The reference, faded, so the differences stand out.
        const std::uint32_t g = (e >> 2) & 0x3F3F3F;
        // A quarter of the channel, at most 0x3F, on top of 0xC0 gives 0xC0 to 0xFF: no carry, and
        // never the pure red of a difference.
        diff.SetPixel(x, y, 0xC0C0C0 + g);
      }
      worst = std::max(worst, d);
    }
  if (count == 0) return ::testing::AssertionSuccess();
  Actual.SaveToFile(TestOutPath(Name + ".actual.png"));
  diff.SaveToFile(TestOutPath(Name + ".diff.png"));
  return ::testing::AssertionFailure()
         << Name << ": " << count << " pixels differ by more than " << Tolerance << " (worst "
         << worst << ", first at " << firstX << "," << firstY << "); see "
         << TestOutPath(Name + ".diff.png");
}

} // namespace korva::test
