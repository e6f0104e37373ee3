// The day-view grid's error class and its fixed messages.
#pragma once

#include "host/core/Exception.h"

namespace korva {

/// Raised by the grid, its columns, its layout and its appearance settings.
class EKORVADaysError : public host::Exception {
public:
  using host::Exception::Exception;

  static constexpr const char* RowOutOfBounds = "Row index out of bounds";
  static constexpr const char* ColOutOfBounds = "Column index out of bounds";
  static constexpr const char* MapColNotFound = "Map col not found for appointment";
  static constexpr const char* CorruptMap = "Corrupt appointment map";
  static constexpr const char* InvalidPrimeStart = "Invalid PrimeTime StartTime";
  static constexpr const char* InvalidPrimeEnd = "Invalid PrimeTime EndTime";
};

} // namespace korva
