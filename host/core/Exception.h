// The host's exception hierarchy. Every subsystem's error class derives from Exception
// and carries a fixed English message.
#pragma once

#include <exception>
#include <string>

namespace korva::host {

/// Base of every error the host and the components raise.
class Exception : public std::exception {
public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

/// A value could not be converted: bad dates and times, foreign `Assign` sources.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

/// An index outside a list: "List index out of bounds (N)".
class EListError : public Exception {
public:
  using Exception::Exception;
  static EListError IndexOutOfBounds(long long index);
};

/// The same for string lists.
class EStringListError : public EListError {
public:
  using EListError::EListError;
};

/// Bad component names and ownership errors.
class EComponentError : public Exception {
public:
  using Exception::Exception;
};

/// An operation that is not valid in the object's current state.
class EInvalidOperation : public Exception {
public:
  using Exception::Exception;
};

/// Where `ReportException` sends what it is given.
using TExceptionReporter = void (*)(const std::exception& E);
/// Reports an exception that cannot be passed on: one raised while a destructor frees what
/// it owns. The controls layer sends it to `Application().HandleException`; before that
/// (or with a null reporter) it is a line on stderr.
void ReportException(const std::exception& E) noexcept;
/// Sets where `ReportException` sends exceptions and returns the previous reporter.
TExceptionReporter SetExceptionReporter(TExceptionReporter Reporter) noexcept;

} // namespace korva::host
