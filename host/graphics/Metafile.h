// TMetafile and TMetafileCanvas: pictures recorded as Enhanced Metafiles (.emf), saved
// and loaded as files other programs open, and played back onto any canvas.
#pragma once

#include "host/graphics/Canvas.h"
#include "host/graphics/EmfRecorder.h"
#include "host/graphics/Graphic.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace korva::host {

/// An Enhanced Metafile picture: the bytes of a complete, checked .emf file, with the
/// size of its picture frame.
///
/// * `Width`/`Height` are in pixels of the reference device the picture was recorded
///   against (a page recorded on a 600 dpi printer is 600 pixels an inch), so drawing it
///   at its own size on that device reproduces it pixel for pixel.
/// * `MMWidth`/`MMHeight` are the same frame in 0.01 mm.
///
/// A metafile is filled by a TMetafileCanvas, by LoadFromFile/LoadFromStream/
/// LoadFromBytes, or by Assign. Every load checks the whole file first (header, record
/// sizes, object indices, offsets and counts inside records) and raises EInvalidGraphic
/// with a clear message for anything broken; a failed load leaves the metafile as it was.
/// Record types this system does not draw are skipped.
class TMetafile : public TGraphic {
public:
  TMetafile();
  ~TMetafile() override;

  /// Size in reference pixels: the recorded frame after recording or loading. The next
  /// TMetafileCanvas records a picture of this size (0: the reference device's HORZRES x
  /// VERTRES). Changing it on a picture changes the size `TCanvas::Draw` gives it, so the
  /// picture is drawn stretched (the file keeps its recorded frame).
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;

  /// Width and Height in 0.01 mm at the reference device's resolution (0 while empty).
  int MMWidth() const;
  int MMHeight() const;

  /// True: saved as an enhanced metafile (the only format written). Setting false makes
  /// SaveToFile raise, since the older format is not supported.
  bool Enhanced() const { return FEnhanced; }
  void SetEnhanced(bool Value) { FEnhanced = Value; }

  /// True when nothing has been recorded or loaded.
  bool Empty() const override { return FData.empty(); }
  /// Discards the picture (size 0 x 0).
  void Clear();

  /// The reference device the picture was recorded against (from the file's header for a
  /// loaded picture).
  const TReferenceCaps& Reference() const { return FRef; }
  /// The description string of the header (may be empty).
  const std::u16string& Description() const { return FDescription; }
  /// Number of records including the header and EOF (0 while empty).
  std::uint32_t RecordCount() const { return FRecordCount; }
  /// The header's handle count (highest object index + 1).
  int Handles() const { return FHandles; }

  /// Files. Saving raises EInvalidGraphic naming the file when it cannot be written, or
  /// when the metafile is empty or not Enhanced; loading when the file cannot be read or
  /// its content is not a valid EMF.
  void LoadFromFile(const std::string& FileName) override;
  void SaveToFile(const std::string& FileName) const override;
  /// Streams: loading reads the stream to its end.
  void LoadFromStream(std::istream& Stream);
  void SaveToStream(std::ostream& Stream) const;
  /// Memory. `Name` is used in error messages.
  void LoadFromBytes(const std::uint8_t* Data, std::size_t Size,
                     const std::string& Name = "EMF data");
  void LoadFromBytes(const std::vector<std::uint8_t>& Data, const std::string& Name = "EMF data") {
    LoadFromBytes(Data.data(), Data.size(), Name);
  }
  /// The complete .emf file (empty while the metafile is empty).
  const std::vector<std::uint8_t>& Bytes() const { return FData; }

  /// Plays the picture onto Canvas with its frame stretched over Rect (logical
  /// coordinates of Canvas). The canvas's pen, brush, font, origin and clip are left as
  /// they were; the picture's own clipping is narrowed by the canvas's clip.
  void Draw(TCanvas& Canvas, const TRect& Rect) const override;

  /// Copies another TMetafile (raises EConvertError for other sources).
  void Assign(const TPersistent* Source) override;

private:
  friend class TMetafileCanvas;
  /// Checks Data completely, then takes it; raises EInvalidGraphic naming Name.
  void SetData(std::vector<std::uint8_t> Data, const std::string& Name);
  /// Takes a recording just finished by a TMetafileCanvas (already well-formed).
  void Recorded(std::vector<std::uint8_t> Data, const TReferenceCaps& Reference, int Width,
                int Height, std::uint32_t Records, int Handles);

  std::vector<std::uint8_t> FData;
  int FWidth = 0, FHeight = 0;
  TReferenceCaps FRef;
  std::u16string FDescription;
  std::uint32_t FRecordCount = 0;
  int FHandles = 0;
  bool FEnhanced = true;
};

/// A canvas whose drawing is recorded into a TMetafile. The picture is sized by the
/// metafile's Width/Height when set, else by the reference device (HORZRES x VERTRES);
/// the reference's resolution fills the header. The font starts at the reference's
/// LOGPIXELSY, so point sizes come out at its resolution.
///
/// The metafile receives the records when the canvas finishes: on `Finish` or on
/// destruction, whichever comes first. The metafile must outlive the canvas.
class TMetafileCanvas : public TCanvas {
public:
  /// Records against the device of ReferenceCanvas (a printer's canvas), or against the
  /// screen when it is null.
  TMetafileCanvas(TMetafile& Metafile, const TCanvas* ReferenceCanvas);
  /// Records against the given device capabilities.
  TMetafileCanvas(TMetafile& Metafile, const TReferenceCaps& Reference);
  ~TMetafileCanvas() override;

  /// Closes the recording and hands the records to the metafile. Drawing afterwards is
  /// ignored. Calling it twice does nothing the second time.
  void Finish();

private:
  TMetafile& FMetafile;
  TEmfRecorder* FRecorder; // owned by the canvas (its device)
  TReferenceCaps FReference;
};

} // namespace korva::host
