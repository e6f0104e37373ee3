#include "StatePictures.h"

#include <korva/host/graphics/Bitmap.h>
#include <korva/host/graphics/ImageList.h>
#include <korva/server/KORVAServer.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace planner {

namespace h = korva::host;

namespace {

constexpr int Cells = 12; // each picture is drawn on a grid of 12 x 12 cells

/// One picture: '#' outline, 'o' fill, 'x' a darker detail, '.' transparent.
struct TPicture {
  std::array<std::string_view, Cells> Rows;
  std::uint32_t Fill, Detail; // 0x00RRGGBB
};

const TPicture Pictures[] = {
    // The alarm: a bell.
    {{".....##.....", "....#oo#....", "...#oooo#...", "...#oooo#...", "..#oooooo#..",
      "..#oooooo#..", "..#oooooo#..", ".#oooooooo#.", "############", ".....xx.....",
      "............", "............"},
     0xF2C230,
     0x805000},
    // Shared: two people.
    {{"..##....##..", ".#oo#..#oo#.", ".#oo#..#oo#.", "..##....##..", "............",
      "..##....##..", ".#oo#..#oo#.", "#oooo##oooo#", "#oooo##oooo#", "#oooo##oooo#",
      "############", "............"},
     0x5B9BE6,
     0x1D4F91},
    // Modified: a pencil.
    {{"..........#.", ".........#o#", "........#oo#", ".......#oo#.", "......#oo#..",
      ".....#oo#...", "....#oo#....", "...#oo#.....", "..#xx#......", "..#x#.......",
      "..##........", "............"},
     0xF28C28,
     0x6E4A2E},
};

constexpr std::uint32_t Outline = 0x303030;

} // namespace

h::TCustomImageList* MakeStatePictures(int Size) {
  if (Size < Cells) Size = Cells;
  auto* list = h::New<h::TCustomImageList>(nullptr);
  list->SetSize(Size, Size);
  for (const TPicture& p : Pictures) {
    h::TBitmap image;
    image.SetSize(Size, Size);
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(Size) * Size, 0);
    // Each cell covers the pixels whose centre falls in it: the picture scales to any size.
    for (int y = 0; y < Size; ++y)
      for (int x = 0; x < Size; ++x) {
        const char cell = p.Rows[static_cast<std::size_t>(y * Cells / Size)][x * Cells / Size];
        if (cell == '.') continue;
        image.SetPixel(x, y, cell == '#' ? Outline : cell == 'x' ? p.Detail : p.Fill);
        alpha[static_cast<std::size_t>(y) * Size + x] = 255;
      }
    image.SetAlpha(std::move(alpha));
    list->Add(image);
  }
  return list;
}

void UseStatePictures(korva::TKORVAServer& Server, h::TCustomImageList* Images) {
  korva::TStateImageMap* map = Server.StateImageMap();
  map->SetAlarmEnabled(Images ? 0 : -1);
  map->SetAlarmDisabled(-1);
  map->SetShared(Images ? 1 : -1);
  map->SetModified(Images ? 2 : -1);
  Server.SetStateImages(Images);
}

} // namespace planner
