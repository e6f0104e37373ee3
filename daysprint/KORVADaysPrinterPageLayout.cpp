/*
 * Changes the day printer's page division through setters that share one order: guard, clamp for
 * counts, compare, store, notify. The guard runs even when the value turns out to be unchanged.
 */
#include "daysprint/KORVADaysPrinterPageLayout.h"

#include <algorithm>

namespace korva {

void TKORVADaysPrinterPageLayout::SetColsPerPage(int Value) {
  SetPropertyCheck();
  // Clamping comes before the comparison, so passing -3 while 0 is stored counts as unchanged and
  // does not call Change.
  Value = std::max(Value, 0);
  if (Value == FColsPerPage) return;
  FColsPerPage = Value;
  Change();
}

void TKORVADaysPrinterPageLayout::SetRowsPerPage(int Value) {
  SetPropertyCheck();
  Value = std::max(Value, 0);
  if (Value == FRowsPerPage) return;
  FRowsPerPage = Value;
  Change();
}

void TKORVADaysPrinterPageLayout::SetAlwaysShowColHdr(bool Value) {
  SetPropertyCheck();
  if (Value == FAlwaysShowColHdr) return;
  FAlwaysShowColHdr = Value;
  Change();
}

void TKORVADaysPrinterPageLayout::SetAlwaysShowRowHdr(bool Value) {
  SetPropertyCheck();
  if (Value == FAlwaysShowRowHdr) return;
  FAlwaysShowRowHdr = Value;
  Change();
}

void TKORVADaysPrinterPageLayout::Assign(const host::TPersistent* Source) {
  TKORVAPrinterPageLayout::Assign(Source);
  auto* source = dynamic_cast<const TKORVADaysPrinterPageLayout*>(Source);
  // A source of another class leaves these four values untouched; only the base part applies.
  if (!source) return;
  FColsPerPage = source->FColsPerPage;
  FRowsPerPage = source->FRowsPerPage;
  FAlwaysShowColHdr = source->FAlwaysShowColHdr;
  FAlwaysShowRowHdr = source->FAlwaysShowRowHdr;
}

} // namespace korva
