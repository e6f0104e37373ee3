/*
 * Checks that the core header builds and that SameText folds a non-ASCII letter.
 */
#include "host/core/Core.h"
#include <gtest/gtest.h>
TEST(Smoke, Builds) { EXPECT_TRUE(korva::host::SameText("Ä", "ä")); }
