// Scoped helpers for state that must be reset on every exit, exceptions included.
#pragma once

#include <utility>

namespace korva::host {

/// Sets a re-entrance guard flag for the length of a scope and clears it on every exit,
/// also when an exception passes.
class TFlagGuard {
public:
  explicit TFlagGuard(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagGuard() { FFlag = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  bool& FFlag;
};

/// Runs a function when the scope ends, however it ends.
template <typename F> class TScopeExit {
public:
  explicit TScopeExit(F f) : FFunc(std::move(f)) {}
  ~TScopeExit() {
    if (FActive) FFunc();
  }
  /// The function will not run.
  void Dismiss() { FActive = false; }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

private:
  F FFunc;
  bool FActive = true;
};

} // namespace korva::host
