// Comparison of drawn bitmaps with the reference PNGs in tests/golden/graphics/.
#pragma once

#include "host/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <string>

namespace korva::test {

/// Checks Actual against tests/golden/graphics/<Name>.png: same size and no channel of
/// any pixel differing by more than Tolerance. On a mismatch the actual picture and a
/// difference picture (red where pixels differ) are written to KORVA_TEST_OUT as
/// <Name>.actual.png and <Name>.diff.png. With KORVA_UPDATE_GOLDEN=1 the reference is
/// (re)written instead.
::testing::AssertionResult MatchesGolden(const korva::host::TBitmap& Actual,
                                         const std::string& Name, int Tolerance = 0);

/// A file path below KORVA_TEST_OUT (created), for pictures a test writes.
std::string TestOutPath(const std::string& FileName);

/// A path below the source tree (KORVA_SOURCE_DIR).
std::string SourcePath(const std::string& Relative);

} // namespace korva::test
