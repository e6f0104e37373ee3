// Fuzz target: PNG data loaded into a bitmap must either load or raise EInvalidGraphic,
// never crash or read out of bounds; a bitmap that loaded is drawn and saved again.
#include "host/graphics/Bitmap.h"
#include "host/graphics/Canvas.h"

#include <cstddef>
#include <cstdint>

using namespace korva::host;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBitmap bitmap;
  try {
    bitmap.LoadFromPngData(data, size, "fuzz input");
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  if (bitmap.Empty() || static_cast<std::int64_t>(bitmap.Width()) * bitmap.Height() > 1 << 20)
    return 0;
  TBitmap target(16, 16);
  target.Canvas().Draw(-3, -3, bitmap);
  const auto again = bitmap.SaveToPngData();
  TBitmap back;
  back.LoadFromPngData(again.data(), again.size());
  return 0;
}
