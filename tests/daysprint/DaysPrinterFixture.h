// What the day printer tests share: the grid fixture's form, server and store, and a
// process printer with one PNG destination whose geometry each test may choose.
#pragma once

#include "daysprint/KORVADaysPrinter.h"
#include "host/printing/Printer.h"
#include "tests/days/DaysTestUtil.h"
#include "tests/printing/PrintTestSupport.h"

#include <functional>
#include <memory>
#include <string>

namespace korva::test {

/// Letter paper at 600 dpi with no unprintable border and no layout margins, so that
/// the page body is the whole sheet: 5100 x 6600 pixels.
inline host::TPageSetup WholeLetter600() {
  return host::TPageSetup::Make(host::PaperLetter(), 600);
}

/// The message of the EKORVAPrinterError that Action raises, or "(nothing raised)".
inline std::string PrinterErrorOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const EKORVAPrinterError& e) {
    return e.what();
  }
  return "(nothing raised)";
}

class DaysPrinterTest : public DaysTest {
protected:
  void SetUp() override {
    DaysTest::SetUp();
    Dir = TestOutDir();
    UsePrinter(WholeLetter600());
  }
  void TearDown() override {
    if (P) host::Free(P);
    P = nullptr;
    DaysTest::TearDown();
    host::SetPrinter(nullptr);
  }
  /// A fresh process printer of Setup and a fresh day printer on it (server Server).
  void UsePrinter(const host::TPageSetup& Setup) {
    if (P) host::Free(P);
    UsePngPrinter(Dir + "/printed", Setup);
    P = host::New<TKORVADaysPrinter>(nullptr);
    P->SetServer(Server);
  }
  /// Adds one printer column per (name, day).
  void AddPrinterCols(const std::vector<std::pair<std::string, int>>& Cols) {
    for (const auto& [name, day] : Cols) P->Cols()->Add()->SetSchedule(name, day);
  }

  std::string Dir;
  TKORVADaysPrinter* P = nullptr;
};

} // namespace korva::test
