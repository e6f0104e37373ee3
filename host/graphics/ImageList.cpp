/*
 * Stores equally sized pictures, each as its own bitmap with an alpha plane, and draws them
 * normally or embossed. The adding methods cut a strip into cells and pass each to MakeImage,
 * which merges the source's alpha, an optional mask and an optional key colour into one opacity
 * per pixel. Changes to the list end in Change, which informs OnChange and then the links. Methods
 * that alter or fetch an image by index raise an error for a bad index, while Draw ignores it.
 */
#include "host/graphics/ImageList.h"

#include "host/graphics/Canvas.h"

#include <algorithm>

namespace korva::host {

namespace {

constexpr int MaxImageSide = 4096;

// $00BBGGRR -> 0x00RRGGBB.
std::uint32_t ToPixel(TColorRef c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Weighted brightness from 0 to 255; the weights add up to 100, so white gives 255 and pure red
// 76.
int Luminance(std::uint32_t p) {
  return (static_cast<int>((p >> 16) & 0xFF) * 30 + static_cast<int>((p >> 8) & 0xFF) * 59 +
          static_cast<int>(p & 0xFF) * 11) /
         100;
}

} // namespace

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList() = default;

void TCustomImageList::SetWidth(int Value) { SetSize(Value, FHeight); }

void TCustomImageList::SetHeight(int Value) { SetSize(FWidth, Value); }

void TCustomImageList::SetSize(int AWidth, int AHeight) {
  // The check comes before any assignment, so a rejected size leaves the list as it was.
  if (AWidth < 1 || AHeight < 1 || AWidth > MaxImageSide || AHeight > MaxImageSide)
    throw EInvalidOperation("Invalid image size");
  if (AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  FImages.clear();
  Change();
}

std::unique_ptr<TBitmap> TCustomImageList::MakeImage(const TBitmap& Source, int Left,
                                                     const TBitmap* Mask,
                                                     std::optional<std::uint32_t> MaskPixel) const {
  auto image = std::make_unique<TBitmap>(FWidth, FHeight);
  // Opacity starts at zero, so the part of the cell the source does not reach stays transparent. A
  // source 10 pixels wide in a 16 pixel cell leaves columns 10 to 15 clear.
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(FWidth) * FHeight, 0);
  const int w = std::min(FWidth, Source.Width() - Left), h = std::min(FHeight, Source.Height());
  const std::uint8_t* srcAlpha = Source.Alpha();
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* in = Source.ScanLine(y) + Left;
    std::uint32_t* out = image->ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // The top byte is dropped so that the comparison with MaskPixel sees colour bits only.
      const std::uint32_t p = in[x] & 0xFFFFFFu;
      out[x] = p;
      std::uint8_t a =
          srcAlpha ? srcAlpha[static_cast<std::size_t>(y) * Source.Width() + Left + x] : 255;
      // The mask and the key colour can only remove opacity; pixels they do not match keep the
      // source's alpha, or 255 if it has no plane.
      if (Mask && Mask->Pixel(Left + x, y) != 0) a = 0;
      if (MaskPixel && p == *MaskPixel) a = 0;
      alpha[static_cast<std::size_t>(y) * FWidth + x] = a;
    }
  }
  image->SetAlpha(std::move(alpha));
  return image;
}

int TCustomImageList::Add(const TBitmap& Image, const TBitmap* Mask) {
  const int first = Count();
  // Whole cells only: a 40 pixel strip of 16 pixel images gives two, and its last 8 columns are
  // dropped. The max keeps a narrower picture from adding nothing.
  const int n = std::max(1, Image.Width() / FWidth);
  for (int i = 0; i < n; ++i) FImages.push_back(MakeImage(Image, i * FWidth, Mask, std::nullopt));
  Change();
  return first;
}

int TCustomImageList::AddMasked(const TBitmap& Image, TColor MaskColor) {
  const int first = Count();
  const int n = std::max(1, Image.Width() / FWidth);
  // The key must be in the bitmap's pixel order, with red and blue swapped against TColorRef, or
  // it would match the wrong colour.
  const std::uint32_t key = ToPixel(ColorToRGB(MaskColor));
  for (int i = 0; i < n; ++i) FImages.push_back(MakeImage(Image, i * FWidth, nullptr, key));
  Change();
  return first;
}

int TCustomImageList::AddFromFile(const std::string& FileName) {
  TBitmap picture;
  // A failed load throws here, before the list is touched.
  picture.LoadFromFile(FileName);
  return Add(picture);
}

void TCustomImageList::Replace(int Index, const TBitmap& Image, const TBitmap* Mask) {
  CheckIndex(Index);
  // Only the leftmost cell of Image is used; a wider strip is not split as in Add.
  FImages[static_cast<std::size_t>(Index)] = MakeImage(Image, 0, Mask, std::nullopt);
  Change();
}

void TCustomImageList::Delete(int Index) {
  CheckIndex(Index);
  // Later images move down by one, so indices held elsewhere past this one shift.
  FImages.erase(FImages.begin() + Index);
  Change();
}

void TCustomImageList::Clear() {
  FImages.clear();
  Change();
}

void TCustomImageList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TCustomImageList::GetBitmap(int Index, TBitmap& Image) const {
  CheckIndex(Index);
  Image.Assign(FImages[static_cast<std::size_t>(Index)].get());
}

void TCustomImageList::Draw(TCanvas& Canvas, int X, int Y, int Index, bool Enabled) const {
  if (Index < 0 || Index >= Count()) return;
  const TBitmap& image = *FImages[static_cast<std::size_t>(Index)];
  const TRect src{0, 0, FWidth, FHeight};
  if (Enabled) {
    Canvas.Device().StretchBlt(Bounds(X, Y, FWidth, FHeight), image.View(), src, SRCCOPY,
                               Canvas.Brush().Data(), true);
    return;
  }
  // The embossed look: the picture's dark opaque pixels form its shape (all opaque pixels
  // when it has no dark ones), drawn in the highlight colour one pixel down and right and
  // in the shadow colour on top.
  const std::size_t n = static_cast<std::size_t>(FWidth) * FHeight;
  const std::uint8_t* alpha = image.Alpha();
  // One flag per pixel, row by row, shared by both drawing passes below.
  std::vector<bool> shape(n);
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    // Only pixels at least about half opaque count, and light ones are left out so that a pale
    // background does not fill the shape.
    shape[i] = alpha[i] >= 128 && Luminance(image.Bits()[i]) < 192;
    any = any || shape[i];
  }
  if (!any)
    for (std::size_t i = 0; i < n; ++i) shape[i] = alpha[i] >= 128;
  // One pixel larger each way, to hold the highlight shifted down and right.
  TBitmap look(FWidth + 1, FHeight + 1);
  std::vector<std::uint8_t> lookAlpha(static_cast<std::size_t>(FWidth + 1) * (FHeight + 1), 0);
  const std::uint32_t highlight = ToPixel(ColorToRGB(clBtnHighlight));
  const std::uint32_t shadow = ToPixel(ColorToRGB(clBtnShadow));
  for (int pass = 0; pass < 2; ++pass) {
    // The highlight goes first so that the shadow overwrites it where they overlap. With shape
    // pixels at (3,3) and (4,4), both end in shadow and only (5,5) keeps the highlight.
    const int d = pass == 0 ? 1 : 0;
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x)
        if (shape[static_cast<std::size_t>(y) * FWidth + x]) {
          look.SetPixel(x + d, y + d, pass == 0 ? highlight : shadow);
          lookAlpha[static_cast<std::size_t>(y + d) * (FWidth + 1) + x + d] = 255;
        }
  }
  look.SetAlpha(std::move(lookAlpha));
  Canvas.Device().StretchBlt(Bounds(X, Y, FWidth + 1, FHeight + 1), look.View(),
                             {0, 0, FWidth + 1, FHeight + 1}, SRCCOPY, Canvas.Brush().Data(), true);
}

void TCustomImageList::Change() {
  // An override that does not call this version silences both OnChange and the change links.
  if (OnChange) OnChange(this);
  NotifyChangeLinks();
}

} // namespace korva::host
