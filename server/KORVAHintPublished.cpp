// Published properties of the hint settings a client control publishes, for form files.
#include "host/stream/ClassInfo.h"
#include "server/KORVAHint.h"

#include <limits>

namespace korva {

namespace {

const bool Registered = [] {
  // -1 takes the application's pause; the setters would turn lower values into -1.
  constexpr long long IntMax = std::numeric_limits<int>::max();
  host::RegisterClass<TKORVAHintProps>()
      .Color("HintColor", &TKORVAHintProps::HintColor, &TKORVAHintProps::SetHintColor, clDefault)
      .Int("HintHidePause", &TKORVAHintProps::HintHidePause, &TKORVAHintProps::SetHintHidePause, -1)
      .Range(-1, IntMax)
      .Int("HintPause", &TKORVAHintProps::HintPause, &TKORVAHintProps::SetHintPause, -1)
      .Range(-1, IntMax);
  return true;
}();

} // namespace

} // namespace korva
