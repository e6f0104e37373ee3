// TKORVADaysPrinterPageLayout: the day printer's page layout, which adds how many rows
// and columns a page holds and whether every page repeats the headers.
#pragma once

#include "print/KORVAPrinterPageLayout.h"

namespace korva {

/// The margins and header and footer heights of `TKORVAPrinterPageLayout`, and four
/// settings of the day printer's page division. Every writer first calls the printer's
/// document guard, so none can change while a document exists; a changed value is
/// stored and `Change` is called.
class TKORVADaysPrinterPageLayout : public TKORVAPrinterPageLayout {
public:
  /// All four values start at 0 or false.
  using TKORVAPrinterPageLayout::TKORVAPrinterPageLayout;

  /// Columns a page holds: 0 shares the page's width among all columns (unless the
  /// printer's `MinColWidth` leaves room for fewer); negative values become 0.
  int ColsPerPage() const { return FColsPerPage; }
  void SetColsPerPage(int Value);
  /// Rows a page holds: 0 squeezes the whole day onto one page height (unless the
  /// printer's `MinRowHeight` needs more pages); negative values become 0.
  int RowsPerPage() const { return FRowsPerPage; }
  void SetRowsPerPage(int Value);
  /// Every page shows the group band and the column header, not only the pages at the
  /// top of the day.
  bool AlwaysShowColHdr() const { return FAlwaysShowColHdr; }
  void SetAlwaysShowColHdr(bool Value);
  /// Every page shows the row header, not only the pages of the first columns.
  bool AlwaysShowRowHdr() const { return FAlwaysShowRowHdr; }
  void SetAlwaysShowRowHdr(bool Value);

  /// The base `Assign` (margins and heights converted to this printer's measure), then,
  /// from another day printer's layout, the four values above as they are.
  void Assign(const host::TPersistent* Source) override;

private:
  int FColsPerPage = 0;
  int FRowsPerPage = 0;
  bool FAlwaysShowColHdr = false;
  bool FAlwaysShowRowHdr = false;
};

} // namespace korva
