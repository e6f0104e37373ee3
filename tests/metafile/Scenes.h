// Drawing streams shared by the metafile tests, and pixel comparison helpers.
#pragma once

#include "host/graphics/Bitmap.h"
#include "host/graphics/Canvas.h"
#include "host/graphics/Metafile.h"

#include <memory>
#include <string>

namespace korva::test {

/// Size of the scenes' pictures.
inline constexpr int SceneWidth = 240;
inline constexpr int SceneHeight = 160;

/// Fills, outlines, lines of every kind the canvas draws, pen modes, pixels, clipping,
/// a shifted origin and bitmaps (copied, stretched and as device-independent bits).
void DrawShapes(host::TCanvas& Canvas);
/// Text runs: plain, styled, opaque, clipped, centred, wrapped and ellipsised, non-ASCII.
void DrawTextScene(host::TCanvas& Canvas);
/// A printed day page in small: header band, grid lines, framed and filled cells with
/// centred and clipped titles, a body drawn through a shifted origin, an appointment block
/// copied as device-independent bits. Only what every reader draws (no pen modes, raster
/// operations or dotted pens).
void DrawPage(host::TCanvas& Canvas);

/// What the day-view grid draws, in the band from y = SceneHeight to twice that (below
/// DrawShapes' picture): dotted lines drawn as runs of LineTo, single pixels under each of
/// the 16 pen modes (with a focus outline of every other pixel inverted), frames of pen
/// width 2 and 3 edge by edge and as a closed path, and clipped text with an ellipsis.
void DrawGridRules(host::TCanvas& Canvas);
/// Where DrawGridRules puts its text (each case's clip rectangle).
inline constexpr host::TRect GridTextClips[] = {
    {10, 280, 70, 296}, {80, 280, 120, 296}, {130, 278, 230, 300}};

/// Draws Scene once straight onto a bitmap and once into a metafile recorded against that
/// bitmap; returns the direct picture and fills Metafile.
std::unique_ptr<host::TBitmap> DrawDirect(void (*Scene)(host::TCanvas&), host::TMetafile& Metafile);
/// A SceneWidth x SceneHeight black bitmap with Metafile drawn at (0, 0).
std::unique_ptr<host::TBitmap> PlayBack(const host::TMetafile& Metafile);

/// Largest difference of one channel between two same-sized bitmaps, and the number of
/// pixels differing by more than Tolerance.
struct TDiff {
  int Max = 0;
  int Count = 0;
};
TDiff Compare(const host::TBitmap& A, const host::TBitmap& B, int Tolerance);

/// Writes Bitmap to KORVA_TEST_OUT/metafile/<Name>.png so that a person can look at it;
/// returns the path.
std::string WriteOut(const host::TBitmap& Bitmap, const std::string& Name);
/// A path below KORVA_TEST_OUT/metafile (created).
std::string OutPath(const std::string& FileName);

} // namespace korva::test
