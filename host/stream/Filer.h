// Errors of the form-file layer.
#pragma once

#include "host/core/Exception.h"

#include <string>

namespace korva::host {

/// A form file could not be written or read: an unregistered class, a value the format
/// cannot hold, a file that cannot be opened.
class EFilerError : public Exception {
public:
  using Exception::Exception;
};

/// A form file could not be read. The message names the line and, where there is one, the
/// property ("Line 12: property 'Cache.TimedDelay': -5 is out of range").
class EReadError : public EFilerError {
public:
  /// Line is 1-based (0: no line); Property is the dotted property name or empty.
  EReadError(int Line, std::string Property, const std::string& Detail);

  /// The line of the file the error was found on (1-based), 0 when no line applies.
  int Line() const noexcept { return FLine; }
  /// The dotted name of the property concerned, empty when the error is not about one.
  const std::string& Property() const noexcept { return FProperty; }
  /// The message without the line and property prefix.
  const std::string& Detail() const noexcept { return FDetail; }

private:
  int FLine;
  std::string FProperty;
  std::string FDetail;
};

} // namespace korva::host
