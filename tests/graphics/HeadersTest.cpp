// Every public header compiles on its own and together.
#include "host/graphics/Graphics.h"

#include <gtest/gtest.h>

using namespace korva::host;

TEST(GraphicsHeaders, RectangleHelpers) {
  TRect r = Rect(0, 0, 10, 10), out;
  EXPECT_TRUE(IntersectRect(out, r, Rect(5, 5, 20, 20)));
  EXPECT_EQ(out, Rect(5, 5, 10, 10));
  EXPECT_FALSE(IntersectRect(out, r, Rect(10, 0, 20, 10)));
  EXPECT_EQ(out, TRect{});
}
