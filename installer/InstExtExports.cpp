// The four exports: each reads the settings from the environment, runs the operation
// against the registry file and the mapped drives, and turns every failure, including
// an exception, into a false or "" result.
#include "installer/InstExtUnit.h"

#include "installer/InstExtUnit_p.h"

#include <memory>

namespace {

using korva::host::TFileRegistry;
using korva::host::TWinFileSystem;
using korva::installer::TInstallContext;

// The registry and files one call works on; nothing is kept between calls.
struct TSession {
  std::unique_ptr<TFileRegistry> Registry;
  TWinFileSystem Files;

  bool Open() {
    std::string error;
    Registry = korva::installer::OpenRegistryFromEnvironment(error);
    if (!Registry) return false;
    korva::installer::MapDrivesFromEnvironment(Files);
    return true;
  }
};

template <class R, class F> R Run(F&& operation, R failed) {
  try {
    TSession session;
    if (!session.Open()) return failed;
    TInstallContext ctx{*session.Registry, session.Files};
    return operation(ctx);
  } catch (...) {
    return failed;
  }
}

// The result buffer of GetIDEPkgPath: the only thing the library keeps between calls.
std::string PkgPathBuffer;

} // namespace

extern "C" {

uint8_t KORVA_INSTEXT_CALL InstallPkgs(const char* Path, int32_t Version) {
  return Run(
             [&](TInstallContext& ctx) {
               return korva::installer::InstallPkgs(ctx, Path, Version);
             },
             false)
             ? 1
             : 0;
}

uint8_t KORVA_INSTEXT_CALL InstallHelp(int32_t Version) {
  return Run([&](TInstallContext& ctx) { return korva::installer::InstallHelp(ctx, Version); },
             false)
             ? 1
             : 0;
}

const char* KORVA_INSTEXT_CALL GetIDEPkgPath(int32_t Version) {
  try {
    PkgPathBuffer.clear();
    PkgPathBuffer =
        Run([&](TInstallContext& ctx) { return korva::installer::GetIDEPkgPath(ctx, Version); },
            std::string());
  } catch (...) {
    PkgPathBuffer.clear();
  }
  return PkgPathBuffer.c_str();
}

uint8_t KORVA_INSTEXT_CALL CheckPathConflict(int32_t Version) {
  return Run(
             [&](TInstallContext& ctx) {
               return korva::installer::CheckPathConflict(ctx, Version);
             },
             false)
             ? 1
             : 0;
}

} // extern "C"
