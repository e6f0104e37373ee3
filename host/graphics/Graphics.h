// Everything of the graphics layer in one include.
#pragma once

#include "host/graphics/Bitmap.h"
#include "host/graphics/Canvas.h"
#include "host/graphics/Color.h"
#include "host/graphics/Device.h"
#include "host/graphics/FontEngine.h"
#include "host/graphics/Graphic.h"
#include "host/graphics/GraphicsObjects.h"
#include "host/graphics/ImageList.h"
#include "host/graphics/Metafile.h"
#include "host/graphics/RasterDevice.h"
#include "host/graphics/Types.h"
