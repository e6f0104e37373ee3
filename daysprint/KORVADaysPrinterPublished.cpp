// Published properties of the day printer and its page layout, in published order, for
// form files (after those of the print framework's printer and layout). Settings without
// a default of their own are always written, as the framework's layout values are.
#include "daysprint/KORVADaysPrinter.h"

#include "host/stream/ClassInfo.h"

#include <limits>

namespace korva {

namespace {

using host::RegisterClass;
using TPrinter = TKORVADaysPrinter;
using TLayout = TKORVADaysPrinterPageLayout;
constexpr long long IntMax = std::numeric_limits<int>::max();

// Settings that start "not set" (0, which their setters never store) are written once
// set, so a printer that was never given them comes back without them rather than with
// the setters' smallest values; a file holding 0 still reads through the setter.
template <int (TPrinter::*Get)() const> bool Set(const TPrinter& P) {
  return (P.*Get)() != 0;
}

const bool Registered = [] {
  RegisterClass<TLayout, TKORVAPrinterPageLayout>()
      .Int("ColsPerPage", &TLayout::ColsPerPage, &TLayout::SetColsPerPage)
      .Range(0, IntMax)
      .Int("RowsPerPage", &TLayout::RowsPerPage, &TLayout::SetRowsPerPage)
      .Range(0, IntMax)
      .Bool("AlwaysShowColHdr", &TLayout::AlwaysShowColHdr, &TLayout::SetAlwaysShowColHdr)
      .Bool("AlwaysShowRowHdr", &TLayout::AlwaysShowRowHdr, &TLayout::SetAlwaysShowRowHdr);

  // The setters turn negative lengths into 0: a file never holds them.
  RegisterClass<TPrinter, TKORVAPrinter>()
      .Object("ApptAttr", &TPrinter::ApptAttr)
      .Object("ApptBar", &TPrinter::ApptBar)
      .Int("ApptBuffer", &TPrinter::ApptBuffer, &TPrinter::SetApptBuffer)
      .Range(0, IntMax)
      .Int("ColHdrHeight", &TPrinter::ColHdrHeight, &TPrinter::SetColHdrHeight)
      .Range(0, IntMax)
      .Color("Color", &TPrinter::Color, &TPrinter::SetColor)
      .Collection("Cols", &TPrinter::Cols)
      .Enum("ColTitleStyle", &TPrinter::ColTitleStyle, &TPrinter::SetColTitleStyle)
      .String("DateFormat", &TPrinter::DateFormat, &TPrinter::SetDateFormat, "ddddd")
      .Object("FancyRowHdrAttr", &TPrinter::FancyRowHdrAttr)
      .Bool("FormattedDesc", &TPrinter::FormattedDesc, &TPrinter::SetFormattedDesc)
      .Int("Granularity", &TPrinter::Granularity, &TPrinter::SetGranularity)
      .Stored(&Set<&TPrinter::Granularity>)
      .Range(0, 60)
      .Color("GridLineColor", &TPrinter::GridLineColor, &TPrinter::SetGridLineColor)
      .Object("GroupHdrAttr", &TPrinter::GroupHdrAttr)
      .Int("GroupHdrHeight", &TPrinter::GroupHdrHeight, &TPrinter::SetGroupHdrHeight, 25)
      .Range(0, IntMax)
      .Enum("Grouping", &TPrinter::Grouping, &TPrinter::SetGrouping)
      .Object("HdrAttr", &TPrinter::HdrAttr)
      .Int("MinColWidth", &TPrinter::MinColWidth, &TPrinter::SetMinColWidth)
      .Stored(&Set<&TPrinter::MinColWidth>)
      .Range(0, IntMax)
      .Int("MinRowHeight", &TPrinter::MinRowHeight, &TPrinter::SetMinRowHeight)
      .Stored(&Set<&TPrinter::MinRowHeight>)
      .Range(0, IntMax)
      .Object("PrimeTime", &TPrinter::PrimeTime)
      .Enum("RowHdrType", &TPrinter::RowHdrType, &TPrinter::SetRowHdrType)
      .Int("RowHdrWidth", &TPrinter::RowHdrWidth, &TPrinter::SetRowHdrWidth)
      .Range(0, IntMax)
      .Int("RowHeight", &TPrinter::RowHeight, &TPrinter::SetRowHeight)
      .Range(0, IntMax)
      .Bool("ShowPics", &TPrinter::ShowPics, &TPrinter::SetShowPics)
      .Bool("ShowText", &TPrinter::ShowText, &TPrinter::SetShowText)
      .Object("Thresholds", &TPrinter::Thresholds)
      .String("TimeFormat", &TPrinter::TimeFormat, &TPrinter::SetTimeFormat, "t")
      .Event("OnDrawCorner", &TPrinter::OnDrawCorner)
      .Event("OnDrawGroupHdr", &TPrinter::OnDrawGroupHdr)
      .Event("OnDrawMinorRowHdr", &TPrinter::OnDrawMinorRowHdr)
      .Event("OnDrawMajorRowHdr", &TPrinter::OnDrawMajorRowHdr)
      .Event("OnUpdateColTitles", &TPrinter::OnUpdateColTitles)
      .Event("OnDrawColHdr", &TPrinter::OnDrawColHdr)
      .Event("OnDrawRowHdr", &TPrinter::OnDrawRowHdr)
      .Event("OnDrawDataCell", &TPrinter::OnDrawDataCell)
      .Event("OnDrawAppt", &TPrinter::OnDrawAppt)
      .Event("OnDrawApptBar", &TPrinter::OnDrawApptBar)
      .Event("OnApptProgress", &TPrinter::OnApptProgress);
  return true;
}();

} // namespace

} // namespace korva
