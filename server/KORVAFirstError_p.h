// Steps that must all run although one of them raises. Private to the server library.
#pragma once

#include <exception>
#include <utility>

namespace korva::detail {

/// Runs each step it is given, keeping the first exception one raised, and raises that
/// again once the caller has run the rest. The server uses it where a client's handler
/// (a view's refresh, its destroy notifications) runs in the middle of an operation that
/// must not be left half done: the lists stay consistent and the exception still reaches
/// the caller.
class TFirstError {
public:
  template <typename F> void Run(F&& Step) {
    try {
      std::forward<F>(Step)();
    } catch (...) {
      if (!FError) FError = std::current_exception();
    }
  }
  /// Raises the kept exception, if any.
  void Rethrow() {
    if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
  }

private:
  std::exception_ptr FError;
};

} // namespace korva::detail
