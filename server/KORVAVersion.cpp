/*
 * Returns the version text compiled into the library itself.
 */
#include "server/KORVAVersion.h"

namespace korva {

std::string ProjectVersion() {
  return KORVA_VERSION_STRING;
}

} // namespace korva
