// Comparison of drawn pictures with the reference PNGs in tests/golden/.
#pragma once

#include "host/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <string>

namespace korva::host::test {

/// Checks Actual against tests/golden/<Name>.png, Name with its area ("controls/memo"):
/// same size and no channel of any pixel off by more than Tolerance. A mismatch writes <Name>.actual.png and
/// <Name>.diff.png (red where pixels differ) below KORVA_TEST_OUT; with
/// KORVA_UPDATE_GOLDEN=1 the reference is written instead.
::testing::AssertionResult MatchesGolden(const TBitmap& Actual, const std::string& Name,
                                         int Tolerance);

} // namespace korva::host::test
