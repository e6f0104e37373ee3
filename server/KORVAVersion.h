// The version of the korva project: one number for the libraries, the packages, the CMake
// package and the pkg-config files (the top-level CMakeLists reads it from here).
#pragma once

#include <string>

#define KORVA_VERSION_MAJOR 0
#define KORVA_VERSION_MINOR 1
#define KORVA_VERSION_PATCH 0
/// "0.1.0": the version of the headers an application was compiled with.
#define KORVA_VERSION_STRING "0.1.0"

namespace korva {

/// The project version of the korva library loaded at run time ("0.1.0"). Compare it with
/// KORVA_VERSION_STRING to see that the headers and the library belong together. The
/// classes' own `Ver` / `VerStr` (such as `TKORVAServer::VerStr`, "1.2.0") are something
/// else: fixed values of each class's design that stay the same from release to release.
std::string ProjectVersion();

} // namespace korva
