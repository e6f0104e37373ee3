/*
 * Gives the printing tests their folders, their PNG printer, a way to run outside tools and a
 * tolerant comparison of page images. CompareInk reduces both images to masks of dark pixels,
 * grows one mask by the slack and counts the ink of the other that it does not cover, then repeats
 * this with the roles exchanged; Share turns the counts into one fraction. Inked is the single
 * definition of ink for CompareInk and InkIn, so changing its threshold shifts both.
 */
#include "tests/printing/PrintTestSupport.h"

#include "host/printing/Printer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace korva::test {

std::string FreshOutDir(const std::string& Name) {
  // An empty variable counts as unset.
  const char* base = std::getenv("KORVA_TEST_OUT");
  fs::path dir =
      fs::path(base && *base ? base : fs::temp_directory_path().string()) / "printing" / Name;
  // Deletes what an earlier run left, so two tests using the same Name at once would remove each
  // other's files.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::string TestOutDir() {
  setenv("CUPS_SERVER", "/nonexistent/korva-test-cups.sock", 1);
  // Valid only while a test runs: outside one, current_test_info returns null.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return FreshOutDir(std::string(info->test_suite_name()) + "." + info->name());
}

void UsePngPrinter(const std::string& Prefix, const host::TPageSetup& Setup) {
  auto printer = std::make_unique<host::TPrinter>();
  printer->AddPngPrinter("Pages", Prefix, Setup);
  host::SetPrinter(std::move(printer));
}

int RunProgram(const std::vector<std::string>& Argv, std::string& Output) {
  Output.clear();
  int fds[2];
  if (Argv.empty() || pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    // Both streams share one pipe, so the output arrives in the order it was written.
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit avoids flushing stream buffers copied from the parent;
    // the caller sees status 127.
    _exit(127);
  }
  // While the parent holds a write end, read would never report the end of the output.
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) Output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after reading: a child blocked on a full pipe would never exit.
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> FilesIn(const std::string& Dir) {
  std::vector<std::string> names;
  // With an error code, a folder that cannot be opened yields an empty list instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Dir, ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Ink is whatever is clearly not paper: a one-pixel line that a renderer spreads over two
// rows at half strength still counts, in any colour.
bool Inked(std::uint32_t Pixel) {
  int r = (Pixel >> 16) & 0xFF, g = (Pixel >> 8) & 0xFF, b = Pixel & 0xFF;
  // The darkest channel decides, so pure red (minimum 0) is ink, as is half-strength black at
  // about 128.
  return std::min({r, g, b}) < 160;
}

std::vector<std::uint8_t> InkMask(const host::TBitmap& Image) {
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(Image.Width()) * Image.Height());
  for (int y = 0; y < Image.Height(); ++y)
    for (int x = 0; x < Image.Width(); ++x)
      mask[static_cast<std::size_t>(y) * Image.Width() + x] = Inked(Image.Pixel(x, y));
  return mask;
}

// The mask grown by Slack pixels in every direction (a square neighbourhood): a window
// count along the rows, then along the columns.
std::vector<std::uint8_t> Grown(const std::vector<std::uint8_t>& M, int W, int H, int Slack) {
  auto at = [W](int x, int y) { return static_cast<std::size_t>(y) * W + x; };
  std::vector<std::uint8_t> rows(M.size()), out(M.size());
  for (int y = 0; y < H; ++y) {
    int count = 0;
    // Primes the window with the columns before Slack; each step then adds one column and drops
    // one. With Slack 2, x = 5 adds column 7, drops 2 and covers 3 to 7. The cost per pixel does
    // not depend on Slack.
    for (int x = 0; x < std::min(Slack, W); ++x) count += M[at(x, y)];
    for (int x = 0; x < W; ++x) {
      if (x + Slack < W) count += M[at(x + Slack, y)];
      if (x - Slack - 1 >= 0) count -= M[at(x - Slack - 1, y)];
      rows[at(x, y)] = count > 0;
    }
  }
  for (int x = 0; x < W; ++x) {
    int count = 0;
    for (int y = 0; y < std::min(Slack, H); ++y) count += rows[at(x, y)];
    for (int y = 0; y < H; ++y) {
      if (y + Slack < H) count += rows[at(x, y + Slack)];
      if (y - Slack - 1 >= 0) count -= rows[at(x, y - Slack - 1)];
      out[at(x, y)] = count > 0;
    }
  }
  return out;
}

// Counts inked pixels of A and those with no ink of B within Slack.
void Unmatched(const std::vector<std::uint8_t>& A, const std::vector<std::uint8_t>& B, int W, int H,
               int Slack, int& Ink, int& Missing) {
  Ink = Missing = 0;
  const std::vector<std::uint8_t> near = Grown(B, W, H, Slack);
  for (std::size_t i = 0; i < A.size(); ++i) {
    Ink += A[i];
    Missing += A[i] && !near[i];
  }
}

} // namespace

double TInkDifference::Share() const {
  // At least 1, so two blank pages give 0 instead of a division by zero.
  int ink = std::max(1, std::max(InkA, InkB));
  return static_cast<double>(std::max(UnmatchedA, UnmatchedB)) / ink;
}

TInkDifference CompareInk(const host::TBitmap& A, const host::TBitmap& B, int Slack) {
  TInkDifference d;
  if (A.Width() != B.Width() || A.Height() != B.Height()) {
    // Images of different size count as wholly different: Share becomes 1.
    d.InkA = d.UnmatchedA = 1;
    return d;
  }
  std::vector<std::uint8_t> a = InkMask(A), b = InkMask(B);
  Unmatched(a, b, A.Width(), A.Height(), Slack, d.InkA, d.UnmatchedA);
  // The reverse pass finds ink that only B has.
  Unmatched(b, a, A.Width(), A.Height(), Slack, d.InkB, d.UnmatchedB);
  return d;
}

std::unique_ptr<host::TBitmap> Crop(const host::TBitmap& Image, const host::TRect& R) {
  auto out = std::make_unique<host::TBitmap>(R.Width(), R.Height());
  for (int y = 0; y < R.Height(); ++y)
    for (int x = 0; x < R.Width(); ++x) {
      const int sx = R.Left + x, sy = R.Top + y;
      const bool inside = sx >= 0 && sy >= 0 && sx < Image.Width() && sy < Image.Height();
      out->SetPixel(x, y, inside ? Image.Pixel(sx, sy) : 0xFFFFFFu);
    }
  return out;
}

int InkIn(const host::TBitmap& Image, const host::TRect& R) {
  int n = 0;
  for (int y = std::max(0, R.Top); y < std::min(Image.Height(), R.Bottom); ++y)
    for (int x = std::max(0, R.Left); x < std::min(Image.Width(), R.Right); ++x)
      n += Inked(Image.Pixel(x, y));
  return n;
}

} // namespace korva::test
