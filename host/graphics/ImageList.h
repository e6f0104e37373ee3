// TCustomImageList: a list of same-sized pictures (with transparency) that controls draw
// from, telling registered change links after every change.
#pragma once

#include "host/core/ChangeLink.h"
#include "host/core/Component.h"
#include "host/graphics/Bitmap.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korva::host {

class TCanvas;

/// An image list. Every image is Width x Height pixels with its own opacity; images are
/// numbered from 0 in the order they were added. Every change (size, add, replace,
/// delete, clear) calls `Change` on every registered TChangeLink.
// The change-link part is the first base so that it outlives the component part: the free
// notifications sent while the component part is destroyed let holders unregister their links.
class TCustomImageList : public TChangeLinkSource, public TComponent {
public:
  /// An empty list of 16 x 16 images.
  explicit TCustomImageList(TComponent* AOwner);
  ~TCustomImageList() override;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  /// Changing the size (1 ... 4096 each) empties the list, as images of the old size do not
  /// fit; raises EInvalidOperation "Invalid image size" outside that range.
  void SetWidth(int Value);
  void SetHeight(int Value);
  void SetSize(int AWidth, int AHeight);
  int Count() const { return static_cast<int>(FImages.size()); }

  /// Adds Image, cut into as many Width-wide images as it holds (at least one; a narrower
  /// or lower picture is placed at the top-left of a transparent image). The picture's
  /// alpha plane gives the opacity; Mask, when given, marks transparent pixels with
  /// white (non-zero) pixels. Returns the index of the first image added.
  int Add(const TBitmap& Image, const TBitmap* Mask = nullptr);
  /// Adds Image with every pixel of MaskColor ($00BBGGRR) transparent.
  int AddMasked(const TBitmap& Image, TColor MaskColor);
  /// Adds the pictures of a PNG file (its transparency kept); raises EInvalidGraphic for
  /// a bad file.
  int AddFromFile(const std::string& FileName);
  /// Replaces image Index.
  void Replace(int Index, const TBitmap& Image, const TBitmap* Mask = nullptr);
  void Delete(int Index);
  void Clear();

  /// Draws image Index with its top-left corner at (X, Y). Disabled images are drawn
  /// embossed: their shape in clBtnShadow with a clBtnHighlight copy one pixel down and
  /// right, the classic greyed look. An index outside the list draws nothing.
  void Draw(TCanvas& Canvas, int X, int Y, int Index, bool Enabled = true) const;

  /// Image Index as a bitmap with its alpha plane; raises EListError outside the list.
  void GetBitmap(int Index, TBitmap& Image) const;

  /// Raised after every change, before the change links hear of it.
  TNotifyEvent OnChange;

protected:
  /// Called after every change: raises OnChange and notifies the change links.
  virtual void Change();

private:
  void CheckIndex(int Index) const;
  std::unique_ptr<TBitmap> MakeImage(const TBitmap& Source, int Left, const TBitmap* Mask,
                                     std::optional<std::uint32_t> MaskPixel) const;

  int FWidth = 16;
  int FHeight = 16;
  std::vector<std::unique_ptr<TBitmap>> FImages;
};

} // namespace korva::host
