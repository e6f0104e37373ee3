/*
 * Guards and applies changes to the margins and band heights of one printer's page. Setters ask
 * the printer for permission first, then either store the raw value while a form file loads or
 * validate it. Margins are handed to the printer for placing, whereas heights are tried here and
 * rolled back on failure. Assign goes through these same setters.
 */
#include "print/KORVAPrinterPageLayout.h"

#include "print/KORVAPrinter.h"

namespace korva {

TKORVAPrinterPageLayout::TKORVAPrinterPageLayout(TKORVAPrinter* aKORVAPrinter)
    : FPrinter(aKORVAPrinter) {
  if (!aKORVAPrinter) throw EKORVAPrinterError(EKORVAPrinterError::LayoutNoPrinter);
}

int TKORVAPrinterPageLayout::GetMargin(int Index) const {
  return FMargins[Side(Index)];
}

void TKORVAPrinterPageLayout::SetPropertyCheck() {
  FPrinter->SetPropertyCheck();
}

void TKORVAPrinterPageLayout::SetMargin(int Index, int Value) {
  SetPropertyCheck();
  // While a form file is read the value is in the stored measure, which may not be set
  // yet: it is kept as read and placed when the printer is Loaded.
  if (FPrinter->IsLoading()) {
    FMargins[Side(Index)] = Value;
    return;
  }
  if (Value == GetMargin(Index)) return;
  FPrinter->PlaceMargin(Index, Value);
}

void TKORVAPrinterPageLayout::SetHeight(int& Height, int Value, const char* What) {
  SetPropertyCheck();
  // Clamping comes before the comparison, so -5 on a height of 0 returns here without a Change
  // call.
  if (Value < 0) Value = 0;
  if (Value == Height) return;
  int old = Height;
  // Stored before the test so that GetBodyHeight judges the page with the new height; a failure
  // restores old.
  Height = Value;
  if (FPrinter->IsLoading()) return;
  if (FPrinter->GetBodyHeight() < 1) {
    Height = old;
    throw EKORVAPrinterError(std::string("Invalid ") + What + " Height (" + std::to_string(Value) +
                             ")");
  }
  Change();
}

void TKORVAPrinterPageLayout::SetHeaderHeight(int Value) {
  SetHeight(FHeaderHeight, Value, "Header");
}

void TKORVAPrinterPageLayout::SetFooterHeight(int Value) {
  SetHeight(FFooterHeight, Value, "Footer");
}

void TKORVAPrinterPageLayout::Assign(const host::TPersistent* Source) {
  auto* source = dynamic_cast<const TKORVAPrinterPageLayout*>(Source);
  // A null Source also lands here, since dynamic_cast yields null for it.
  if (!source) {
    host::TPersistent::Assign(Source);
    return;
  }
  const TPrinterMeasure from = source->FPrinter->Measure();
  const TPrinterMeasure to = FPrinter->Measure();
  auto convert = [&](int Value, bool Horizontal) {
    return FPrinter->ConvertMeasure(Value, from, to, Horizontal);
  };
  // Read everything first: Source may be this layout.
  const std::array<int, 4> margins = source->FMargins;
  const int header = source->FHeaderHeight;
  const int footer = source->FFooterHeight;
  // Left and right (1 and 3) convert as horizontal distances, top and bottom as vertical.
  for (int index = 1; index <= 4; ++index)
    SetMargin(index, convert(margins[Side(index)], index == 1 || index == 3));
  SetHeaderHeight(convert(header, false));
  SetFooterHeight(convert(footer, false));
}

} // namespace korva
