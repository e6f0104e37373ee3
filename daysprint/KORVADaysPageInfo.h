// TKORVADaysPageInfo: which rows and columns of a day one printed page shows, and how
// large its rows and columns are there.
#pragma once

namespace korva {

/// One page of a day printer's document: an inclusive range of rows and one of columns,
/// the size of a row and of a column on this page in printer pixels, and whether the
/// page carries the row header at its left and the group band and column header at its
/// top. Made by `TKORVADaysPrinter::CalcPageInfo`, one per page, in page order.
struct TKORVADaysPageInfo {
  /// 1-based number of the page in the document.
  int PageNum = 0;
  /// The rows on the page, first to last inclusive.
  int FirstRow = 0;
  int LastRow = 0;
  /// The columns on the page, first to last inclusive.
  int FirstCol = 0;
  int LastCol = 0;
  /// Printer pixels per row and per column on this page.
  int RowHeight = 0;
  int ColWidth = 0;
  /// The page has the row header column at its left.
  bool ShowRowHdr = false;
  /// The page has the group band and the column header at its top.
  bool ShowColHdr = false;
};

} // namespace korva
