// A process printer with one PNG destination of known geometry, made fresh for each
// test, so that every measurement the print framework takes is known.
#pragma once

#include "host/printing/Printer.h"
#include "tests/printing/PrintTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace korva::test {

/// Letter paper at 600 dpi across and 300 dpi down; unprintable 0.25 in left, 0.2 in
/// top, 0.3 in right and 0.4 in bottom (150, 60, 180 and 120 pixels).
inline host::TPageSetup FixtureSetup() {
  host::TPageSetup s;
  s.Paper = host::PaperLetter();
  s.Margins = {635, 508, 762, 1016};
  s.DpiX = 600;
  s.DpiY = 300;
  return s;
}

class PrinterFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = TestOutDir();
    UsePngPrinter(Dir + "/printed", Setup());
  }
  void TearDown() override { host::SetPrinter(nullptr); }
  virtual host::TPageSetup Setup() const { return FixtureSetup(); }

  std::string Dir;
};

} // namespace korva::test
