/*
 * Decodes a P6 header, then one row at a time into the bitmap, which is already resized and partly
 * filled when a truncated file returns false.
 */
#include "tests/support/Ppm.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace korva::host::test {

bool ReadPpm(const std::string& Path, TBitmap& Out) {
  std::ifstream in(Path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  if (!(in >> magic >> w >> h >> max) || magic != "P6" || max != 255 || w <= 0 || h <= 0)
    return false;
  // Skips the one whitespace byte after 255; left in, it would shift the samples by a byte.
  in.get();
  Out.SetSize(w, h);
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    if (!in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size())))
      return false;
    for (int x = 0; x < w; ++x) {
      const unsigned char* px = &row[static_cast<std::size_t>(x) * 3];
      Out.SetPixel(x, y, std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2]);
    }
  }
  return true;
}

} // namespace korva::host::test
