// Any bytes given to the REGEDIT4 reader: a clear refusal or a tree that the writer turns
// into a file which reads back to the same tree.
#include "host/sys/Regedit4.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace korva::host;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TRegTree tree;
  std::string error;
  if (!ParseRegedit4(text, tree, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const std::string written = FormatRegedit4(tree);
  TRegTree again;
  if (!ParseRegedit4(written, again, error)) std::abort();
  if (FormatRegedit4(again) != written) std::abort();
  return 0;
}
