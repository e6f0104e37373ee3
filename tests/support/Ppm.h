// Reading the binary PPM pictures that outside players write (the GDI oracle's).
#pragma once

#include "host/graphics/Bitmap.h"

#include <string>

namespace korva::host::test {

/// Reads a binary PPM (P6, 8 bits a channel) into Out; false for anything else.
bool ReadPpm(const std::string& Path, TBitmap& Out);

} // namespace korva::host::test
