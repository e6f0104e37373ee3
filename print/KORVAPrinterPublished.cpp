// Published properties of the printers and their page layout, in published order, for
// form files. None but Measure has a stored default: the layout is always written, in
// the stored Measure, and the printer takes it as it is when it is Loaded.
#include "host/stream/ClassInfo.h"
#include "print/KORVAUniversalPrinter.h"

#include <limits>

namespace korva {

namespace {

using host::RegisterClass;
using host::RegisterEnum;
using TLayout = TKORVAPrinterPageLayout;

template <int Index> int Margin(const TLayout& L) {
  return L.GetMargin(Index);
}
template <int Index> void SetMargin(TLayout& L, int Value) {
  L.SetMargin(Index, Value);
}

const bool Registered = [] {
  RegisterEnum<TPrinterMeasure>({"pmPixels", "pmInches", "pmMM"});

  // The setters would turn a negative height into 0; a file never holds one. A margin
  // inside the unprintable area is no error: it moves to the area's edge.
  constexpr long long IntMax = std::numeric_limits<int>::max();
  RegisterClass<TLayout>()
      .Int("FooterHeight", &TLayout::FooterHeight, &TLayout::SetFooterHeight)
      .Range(0, IntMax)
      .Int("HeaderHeight", &TLayout::HeaderHeight, &TLayout::SetHeaderHeight)
      .Range(0, IntMax)
      .Int("MarginLeft", &Margin<1>, &SetMargin<1>)
      .Int("MarginTop", &Margin<2>, &SetMargin<2>)
      .Int("MarginRight", &Margin<3>, &SetMargin<3>)
      .Int("MarginBottom", &Margin<4>, &SetMargin<4>);

  RegisterClass<TKORVAPrinter, TKORVAComponent>()
      .Object("PageLayout", &TKORVAPrinter::PageLayout)
      .Enum("Measure", &TKORVAPrinter::Measure, &TKORVAPrinter::SetMeasure, pmInches)
      .Event("OnDrawBody", &TKORVAPrinter::OnDrawBody)
      .Event("OnDrawHeader", &TKORVAPrinter::OnDrawHeader)
      .Event("OnDrawFooter", &TKORVAPrinter::OnDrawFooter)
      .Event("OnPrintProgress", &TKORVAPrinter::OnPrintProgress)
      .Event("OnAssembleProgress", &TKORVAPrinter::OnAssembleProgress)
      .Event("OnMarginError", &TKORVAPrinter::OnMarginError)
      // Like every string without a default of its own, written when it is not empty.
      .String("Title", &TKORVAPrinter::Title, &TKORVAPrinter::SetTitle, "");

  RegisterClass<TKORVAUniversalPrinter, TKORVAPrinter>();
  return true;
}();

} // namespace

} // namespace korva
