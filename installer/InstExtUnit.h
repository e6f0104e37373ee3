/* The installer extension KORVAInstallExt: four functions a setup program calls after it
 * has copied the run-time packages and help files to disk. They register the two component
 * packages and their folder with the development environment (versions 3, 4 and 5),
 * merge the components' help files into its help configuration, tell where the server
 * package is registered from, and warn when the package files lie in more than one folder
 * of the library search path.
 *
 * Calling convention and types: plain C functions with undecorated names, in the standard
 * calling convention of targets that have one besides the C one (stdcall on 32-bit x86),
 * else in the C calling convention. Strings are zero-terminated UTF-8. A version is the
 * environment's major version as a 32-bit integer (3, 4 or 5). Booleans are one byte: 1 true, 0
 * false. No function ever lets an error escape: every failure is a false (or "") result.
 *
 * Settings (environment variables, read on every call):
 *   KORVA_REGISTRY_FILE  the REGEDIT4 file that stands for the registry; when it is unset,
 *                        missing, unreadable or corrupt every function fails (false, "").
 *   KORVA_DRIVE_<L>      the local folder that drive letter L (A to Z) stands for, so that
 *                        folders written as "C:\..." reach files on this machine.
 *
 * This header can be included from C and from C++. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__i386__)
#define KORVA_INSTEXT_CALL __attribute__((stdcall))
#else
#define KORVA_INSTEXT_CALL
#endif

#if defined(KORVA_INSTEXT_BUILD)
#define KORVA_INSTEXT_API __attribute__((visibility("default")))
#else
#define KORVA_INSTEXT_API
#endif

/* Registers the server and days packages that lie in folder Path (valid UTF-8, at most
 * 255 characters, none of < > " | ? * ; or control characters, not ending with "\" or
 * "/") as Known Packages of the environment, replacing entries of the same package files
 * from any folder, and appends Path to the library search path unless it is there
 * already (compared ignoring letter case). Returns 1 on success. Returns 0, with nothing
 * changed, for an unsupported version, a missing Known Packages or Library key, a search
 * path or (versions 4 and 5) "RootDir" value that is not a string, an invalid Path, or
 * changes that could not be stored (they are stored together or not at all). For
 * versions 4 and 5 the result is also 0 when the Library key had no "Search Path" value
 * before the call (the value is written all the same). */
KORVA_INSTEXT_API uint8_t KORVA_INSTEXT_CALL InstallPkgs(const char* Path, int32_t Version);

/* Adds the components' help files to the environment's help configuration in its Help
 * folder (each added line preceded by a marker line; lines already present are not added
 * again) and deletes the environment's help index cache (the .gid file) so that it is
 * rebuilt. Returns 1 on success; 0 for an unsupported version, an environment whose root
 * folder is not registered (or whose "RootDir" is not a string), a help file that is missing, read-only or not text, a help
 * contents file without an index block, or a cache file that cannot be deleted. When 0 is
 * returned before the files are written, none of them has changed. */
KORVA_INSTEXT_API uint8_t KORVA_INSTEXT_CALL InstallHelp(int32_t Version);

/* The folder (ending in "\" or ":") the server package of this version is registered
 * from, with "$(DELPHI)" expanded to the environment's root folder; "" when none is
 * registered, the version is unsupported, "RootDir" is not a string or the registry
 * cannot be read. The string is
 * held by the library and stays valid until the next call of this function. */
KORVA_INSTEXT_API const char* KORVA_INSTEXT_CALL GetIDEPkgPath(int32_t Version);

/* Returns 1 when the server package file, or the days package file, of this version
 * exists in more than one folder of the library search path (after "$(DELPHI)" is
 * expanded); 0 otherwise, also for an unsupported version, an unreadable registry or a
 * search path or "RootDir" value that is not a string. */
KORVA_INSTEXT_API uint8_t KORVA_INSTEXT_CALL CheckPathConflict(int32_t Version);

/* Pointer types of the four functions, for programs that look them up with dlsym. */
typedef uint8_t(KORVA_INSTEXT_CALL* TInstallPkgsFunc)(const char* Path, int32_t Version);
typedef uint8_t(KORVA_INSTEXT_CALL* TInstallHelpFunc)(int32_t Version);
typedef const char*(KORVA_INSTEXT_CALL* TGetIDEPkgPathFunc)(int32_t Version);
typedef uint8_t(KORVA_INSTEXT_CALL* TCheckPathConflictFunc)(int32_t Version);

#ifdef __cplusplus
}
#endif
