// TKORVAPrinterPageLayout: the margins and the header and footer heights of a printer's
// page, held in the printer's measure.
#pragma once

#include "host/core/Object.h"

#include <array>

namespace korva {

class TKORVAPrinter;

/// Four margins measured from the paper's edges and the heights of the header and
/// footer bands, all in the owning printer's `Measure`. Every setter first calls the
/// printer's document guard, so a layout cannot change while a document exists (except
/// through a measure change, which converts the values in place).
///
/// Margin indexes: 1 left, 2 top, 3 right, 4 bottom; any other index means bottom.
class TKORVAPrinterPageLayout : public host::TPersistent {
public:
  /// Raises EKORVAPrinterError "Could not create TKORVAPrinterPageLayout because
  /// aKORVAPrinter must be assigned" for a null printer. Every value starts at 0; the
  /// printer then sets the margins to its unprintable widths.
  explicit TKORVAPrinterPageLayout(TKORVAPrinter* aKORVAPrinter);

  TKORVAPrinter* Printer() const { return FPrinter; }

  int FooterHeight() const { return FFooterHeight; }
  int HeaderHeight() const { return FHeaderHeight; }
  /// A negative height becomes 0. A height that leaves the body less than one pixel high
  /// raises "Invalid Header Height (N)" / "Invalid Footer Height (N)" and keeps the old
  /// height.
  void SetFooterHeight(int Value);
  void SetHeaderHeight(int Value);

  int GetMargin(int Index) const;
  /// A margin inside the printer's unprintable area is moved to its edge and the
  /// printer's OnMarginError fires; that is not an error.
  void SetMargin(int Index, int Value);
  int MarginLeft() const { return GetMargin(1); }
  int MarginTop() const { return GetMargin(2); }
  int MarginRight() const { return GetMargin(3); }
  int MarginBottom() const { return GetMargin(4); }
  void SetMarginLeft(int Value) { SetMargin(1, Value); }
  void SetMarginTop(int Value) { SetMargin(2, Value); }
  void SetMarginRight(int Value) { SetMargin(3, Value); }
  void SetMarginBottom(int Value) { SetMargin(4, Value); }

  /// The printer's document guard.
  void SetPropertyCheck();

  /// From another layout: each value converted from the source printer's measure to this
  /// printer's and applied through the setters (margins 1 to 4, header, footer), so the
  /// guard, the unprintable clamp and the height check all apply. Other sources: the
  /// persistent default (a conversion error).
  void Assign(const host::TPersistent* Source) override;

  /// Called after every accepted change; empty here.
  virtual void Change() {}

private:
  friend class TKORVAPrinter;
  static int Side(int Index) { return Index >= 1 && Index <= 3 ? Index - 1 : 3; }
  void SetHeight(int& Height, int Value, const char* What);

  TKORVAPrinter* FPrinter;
  int FFooterHeight = 0;
  int FHeaderHeight = 0;
  std::array<int, 4> FMargins{}; // left, top, right, bottom
};

} // namespace korva
