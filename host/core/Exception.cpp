/*
 * Builds the list index message and holds the one reporter that ReportException calls, with stderr
 * as the fallback while it is null.
 */
#include "host/core/Exception.h"

#include <iostream>

namespace korva::host {

EListError EListError::IndexOutOfBounds(long long index) {
  return EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Kept inside a function so that it is ready even for calls made during static initialisation.
static TExceptionReporter& Reporter() {
  static TExceptionReporter reporter = nullptr;
  return reporter;
}

void ReportException(const std::exception& E) noexcept {
  try {
    if (Reporter())
      Reporter()(E);
    else
      std::cerr << "korva: " << E.what() << '\n';
  } catch (...) {
    // The reporter itself failed; there is nobody left to tell.
  }
}

TExceptionReporter SetExceptionReporter(TExceptionReporter Value) noexcept {
  TExceptionReporter old = Reporter();
  Reporter() = Value;
  return old;
}

} // namespace korva::host
