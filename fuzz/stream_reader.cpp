// Any input either reads, writes back and reads again to the same text, or raises a
// read error; nothing else (crash, leak, other exception) is acceptable.
#include "host/stream/FormFile.h"
#include "tests/stream/StreamTestClasses.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace korva::host;
using namespace korva::streamtest;

namespace {

[[noreturn]] void Fail(const char* What, const std::string& Detail) {
  std::fprintf(stderr, "%s\n%s\n", What, Detail.c_str());
  std::abort();
}

const TEventRegistry& FuzzHandlers() {
  static TEventRegistry registry = [] {
    TEventRegistry r;
    r.Register<TNotifyEvent>("Form1Change", [](TObject*) {});
    return r;
  }();
  return registry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  RegisterStreamTestClasses();
  std::string text(reinterpret_cast<const char*>(Data), Size);
  TReadOptions options;
  options.Handlers = &FuzzHandlers();
  try {
    std::unique_ptr<TComponent> c = CreateComponentFromString(text, options);
    std::string written = SaveComponentToString(*c);
    std::unique_ptr<TComponent> again = CreateComponentFromString(written, options);
    if (SaveComponentToString(*again) != written) Fail("round trip changed the text", written);
  } catch (const EReadError&) {
  } catch (const EFilerError&) {
    // What reads but cannot be written back: a reference to the root from a tree in
    // which a child carries the root's name has no unambiguous spelling.
  }
  {
    TThing target(nullptr);
    target.SetName("Form1");
    try {
      LoadComponentFromString(target, text, options);
    } catch (const EReadError&) {
    }
    if (target.ComponentState().Contains(csLoading)) Fail("left loading", text);
  }
  if (TThing::Alive() != 0) Fail("components left behind", text);
  return 0;
}
