// Any bytes as a help configuration file: refused as not text, or split into lines that
// take the installer's entries once (a second merge changes nothing) and are written back
// as CR LF text that splits into the same lines.
#include "installer/InstExtUnit_p.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace korva::installer;

namespace {

void CheckWrittenForm(const std::vector<std::string>& lines) {
  std::vector<std::string> again;
  if (!SplitHelpLines(JoinHelpLines(lines), again) || again != lines) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  if (!SplitHelpLines(bytes, lines)) {
    if (bytes.find('\0') == std::string_view::npos) std::abort();
    return 0;
  }
  CheckWrittenForm(lines);

  std::vector<std::string> cfg = lines;
  AddConfigEntries(cfg);
  std::vector<std::string> cfgTwice = cfg;
  AddConfigEntries(cfgTwice);
  if (cfgTwice != cfg || cfg.size() < lines.size()) std::abort();
  CheckWrittenForm(cfg);

  std::vector<std::string> cnt = lines;
  if (!AddContentsEntries(cnt)) {
    if (cnt != lines) std::abort();
    return 0;
  }
  std::vector<std::string> cntTwice = cnt;
  if (!AddContentsEntries(cntTwice) || cntTwice != cnt) std::abort();
  CheckWrittenForm(cnt);
  return 0;
}
