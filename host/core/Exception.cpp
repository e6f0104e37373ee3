#include "host/core/Exception.h"

namespace korva::host {

EListError EListError::IndexOutOfBounds(long long index) {
  return EListError("List index out of bounds (" + std::to_string(index) + ")");
}

} // namespace korva::host
