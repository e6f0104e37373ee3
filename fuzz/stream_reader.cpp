// Any input either reads, writes back and reads again to the same text, or raises a
// read error; nothing else (crash, leak, other exception) is acceptable. Read into an
// existing component of the class it names, it either reads or raises a read error and
// leaves nothing in the loading state. The test classes are always there; the forms and
// controls of the host, and the data server and printers where the target links them.
#include "host/printing/Printer.h"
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

// Printer components measure the current printer when they are created: a PNG
// destination that is never printed to (no CUPS daemon is asked).
void InstallPrinter() {
  static const bool installed = [] {
    setenv("CUPS_SERVER", "/nonexistent/korva-fuzz-cups.sock", 1);
    TPageSetup setup;
    setup.Paper = PaperA4();
    setup.Margins = {500, 500, 500, 500};
    setup.DpiX = setup.DpiY = 100;
    auto printer = std::make_unique<TPrinter>();
    printer->AddPngPrinter("Pages", "/tmp/korva-fuzz-stream", setup);
    SetPrinter(std::move(printer));
    return true;
  }();
  (void)installed;
}

void LoadInto(TComponent& Target, const std::string& Text, const TReadOptions& Options) {
  try {
    LoadComponentFromString(Target, Text, Options);
  } catch (const EReadError&) {
  }
  if (Target.ComponentState().Contains(csLoading)) Fail("left loading", Text);
  for (int i = 0; i < Target.ComponentCount(); ++i)
    if (Target.Components(i)->ComponentState().Contains(csLoading))
      Fail("left an owned component loading", Text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  RegisterStreamTestClasses();
  InstallPrinter();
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
    LoadInto(target, text, options);
  }
  // Into a new component of the class the file names, whichever registered class it is.
  try {
    const TClassInfo* info = FindClass(ParseForm(text).ClassName);
    if (info && info->CanCreate()) {
      std::unique_ptr<TComponent> target(info->Create(nullptr));
      LoadInto(*target, text, options);
    }
  } catch (const EReadError&) {
  }
  if (TThing::Alive() != 0) Fail("components left behind", text);
  return 0;
}
