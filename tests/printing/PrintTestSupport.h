// What the printing tests share: a clean output folder per test, running the poppler and
// EMF tools, and comparing printed pages that were rendered by different engines.
#pragma once

#include "host/graphics/Bitmap.h"
#include "host/printing/PageSetup.h"

#include <memory>
#include <string>
#include <vector>

namespace korva::test {

/// An empty folder below KORVA_TEST_OUT (or the system's temporary folder) for Name.
std::string FreshOutDir(const std::string& Name);

/// The running test's own empty folder (named "Suite.Test"), for a test that prints only
/// to the file destinations it adds: the process is pointed at no CUPS server.
std::string TestOutDir();

/// Makes the process printer a fresh one whose only destination writes the pages of Setup
/// as PNG images, Prefix + "_1.png" and on.
void UsePngPrinter(const std::string& Prefix, const host::TPageSetup& Setup);

/// Runs a program (no shell) and collects what it writes to stdout and stderr. Returns its
/// exit status, or -1 when it could not be run.
int RunProgram(const std::vector<std::string>& Argv, std::string& Output);

/// The files of Dir, sorted by name.
std::vector<std::string> FilesIn(const std::string& Dir);

/// How two renderings of the same page differ, looking only at ink (pixels clearly not
/// white): the share of inked pixels of either image that have no ink within Slack
/// pixels in the other. Antialiasing and hinting move edges by a pixel or two; a missing
/// word, line or shifted area shows as a large share.
struct TInkDifference {
  int InkA = 0;
  int InkB = 0;
  int UnmatchedA = 0;
  int UnmatchedB = 0;
  double Share() const;
};
TInkDifference CompareInk(const host::TBitmap& A, const host::TBitmap& B, int Slack = 2);

/// The pixels of R (clipped to Image), white where R lies outside.
std::unique_ptr<host::TBitmap> Crop(const host::TBitmap& Image, const host::TRect& R);

/// Number of inked pixels in R of Image.
int InkIn(const host::TBitmap& Image, const host::TRect& R);

} // namespace korva::test
