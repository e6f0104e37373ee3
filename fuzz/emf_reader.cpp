// Any bytes given to TMetafile either load (and then play back onto a small bitmap) or
// raise EInvalidGraphic; nothing else may happen.
#include "host/graphics/Bitmap.h"
#include "host/graphics/Canvas.h"
#include "host/graphics/Metafile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korva::host;
  TMetafile mf;
  try {
    mf.LoadFromBytes(data, size, "fuzz input");
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  TBitmap out(64, 48);
  // Drawn at its own size (which a hostile header can make enormous) and squeezed into
  // the bitmap, so that both the plain and the scaled paths run.
  out.Canvas().Draw(0, 0, mf);
  out.Canvas().StretchDraw({0, 0, 64, 48}, mf);
  return 0;
}
