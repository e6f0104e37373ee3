// TGraphic: a picture that a canvas can draw (a bitmap, a metafile), and the error class
// of pictures and picture files.
#pragma once

#include "host/core/Exception.h"
#include "host/core/Object.h"
#include "host/graphics/Types.h"

#include <string>

namespace korva::host {

class TCanvas;

/// A picture or picture file that is corrupt, truncated, too large or of an unsupported
/// kind. The message names the file (when there is one) and what is wrong.
class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

/// Base of pictures. A canvas draws one with `TCanvas::Draw`/`StretchDraw`, which call
/// the picture's `Draw`.
class TGraphic : public TPersistent {
public:
  /// Size in pixels (a metafile: in its reference device's pixels).
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int Value) = 0;
  virtual void SetHeight(int Value) = 0;
  /// True when the picture holds nothing (a 0 x 0 bitmap, a metafile with no records).
  virtual bool Empty() const = 0;

  /// Reads or writes the picture's file format; failures raise EInvalidGraphic (bad
  /// content) or EInvalidGraphic naming the file (cannot open or write).
  virtual void LoadFromFile(const std::string& FileName) = 0;
  virtual void SaveToFile(const std::string& FileName) const = 0;

  /// Draws the whole picture stretched over Rect (logical coordinates of Canvas).
  virtual void Draw(TCanvas& Canvas, const TRect& Rect) const = 0;

  /// Raised after each change of the picture.
  TNotifyEvent OnChange;

protected:
  void Changed() {
    if (OnChange) OnChange(this);
  }
};

} // namespace korva::host
