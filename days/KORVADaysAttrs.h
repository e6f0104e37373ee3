// The day-view grid's appearance settings: small persistent objects the grid (and the day
// printer, without an owner) publishes as sub-objects: headers, the ruler-style row
// header, appointment blocks and their bar, selected cells, grab handles, size thresholds
// and prime time.
//
// Each keeps a plain reference to its owner grid (null for the printer's copies). A change
// repaints the owner; without one it only stores the value. Setters given the stored value
// do nothing. `Assign` copies only from an object of the same class (values as they are,
// without the setters' checks); any other source raises the host's EConvertError.
#pragma once

#include "host/core/Object.h"
#include "host/datetime/DateTime.h"
#include "host/graphics/Bitmap.h"
#include "host/graphics/Color.h"
#include "host/graphics/GraphicsObjects.h"

#include <memory>

namespace korva::host {
class TControl;
}

namespace korva {

/// How the exact start and end of an appointment are marked on its bar.
enum class TTimeStampStyle { tssNone, tssFullI, tssHalfI, tssBlock };
using enum TTimeStampStyle;

/// How selected cells are drawn: filled, outlined, or the anchor outlined and the others
/// filled.
enum class TSelCellStyle { scsSolid, scsFrame, scsCombo };
using enum TSelCellStyle;

/// Look of the grab handles; the handles are drawn the same either way.
enum class TGrabStyle { gs3D, gsFlat };
using enum TGrabStyle;

/// The font class of the settings objects: a host font whose form-file lines are all
/// written, defaults included. Reading such a font sets every setting of it, so it comes
/// back as it was whatever font the object held before (a copy of the owner's font, the
/// grid's red, bold selected-header font).
class TKORVADaysFont : public host::TFont {};

namespace detail {

/// A font owned by a settings object, with the object's handler on its change event. The
/// handler is attached once the font holds its first value and detached before the font
/// is freed, so neither building nor freeing the object reaches the handler.
class TKORVADaysAttrFont {
public:
  /// A copy of Owner's font (the host's default font without an owner).
  TKORVADaysAttrFont(const host::TControl* Owner, host::TNotifyEvent Handler);
  ~TKORVADaysAttrFont();
  TKORVADaysAttrFont(const TKORVADaysAttrFont&) = delete;
  TKORVADaysAttrFont& operator=(const TKORVADaysAttrFont&) = delete;

  host::TFont* Font() const { return FFont.get(); }
  /// Copies Source with the change event detached; it is attached again on every exit.
  void AssignQuietly(const host::TFont* Source);
  /// Doubles the point size with the change event detached.
  void DoubleSizeQuietly();

private:
  std::unique_ptr<TKORVADaysFont> FFont;
  host::TNotifyEvent FHandler;
};

} // namespace detail

/// What the settings objects share: the owner grid they repaint, given to the constructor
/// (null for the day printer's copies) and not changed afterwards.
class TKORVADaysAttrBase : public host::TPersistent {
public:
  /// The owner grid, or null.
  host::TControl* Owner() const { return FOwner; }
  /// The owner, for name paths ("Days1.TKORVADaysHdrAttr").
  host::TPersistent* GetOwner() const override;

protected:
  explicit TKORVADaysAttrBase(host::TControl* Owner) : FOwner(Owner) {}
  /// Repaints the owner, when there is one.
  void RepaintOwner() const;
  /// True while the owner is being read from a form file.
  bool OwnerLoading() const;

private:
  host::TControl* FOwner;
};

/// Column, row and group headers (the grid's `HdrAttr`, `SelHdrAttr`, `GroupHdrAttr`,
/// `SelGroupHdrAttr`). The font follows the owner's font while `ParentFont` is set; any
/// change made to the font itself clears `ParentFont`.
class TKORVADaysHdrAttr : public TKORVADaysAttrBase {
public:
  /// Owner: the grid (may be null). With an owner the font starts as a copy of its font
  /// and `ParentFont` is True; without one it is the default font and `ParentFont` False.
  explicit TKORVADaysHdrAttr(host::TControl* Owner);

  /// Background of the header cells (default clBtnFace).
  host::TColor Color() const { return FColor; }
  void SetColor(host::TColor Value);
  /// The header font. Setting copies Value (nothing when it is this object's own font);
  /// `ParentFont` then becomes True exactly when Value is the owner's font object.
  host::TFont* Font() const { return FFont.Font(); }
  void SetFont(const host::TFont* Value);
  /// Whether the font follows the owner's. Setting True copies the owner's current font.
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  /// Raised 3-D frame around header cells (default True).
  bool Frame3D() const { return FFrame3D; }
  void SetFrame3D(bool Value);

  /// The owner's font changed: with `ParentFont` set and an owner, copy it without a
  /// repaint of our own (the owner repaints for its font).
  void ParentFontChanged();

  /// Copies Frame3D, Color, Font and ParentFont of another TKORVADaysHdrAttr, then
  /// repaints the owner (also when the copy fails part way).
  void Assign(const host::TPersistent* Source) override;

protected:
  /// Repaints the owner.
  void Change();
  /// The font's change event: it no longer follows the owner's font.
  void FontChange(host::TObject* Sender);

private:
  host::TColor FColor = host::clBtnFace;
  bool FParentFont;
  bool FFrame3D = true;
  detail::TKORVADaysAttrFont FFont;
};

/// The ruler-style row header (the grid's `FancyRowHdrAttr`, `SelFancyRowHdrAttr`). Its
/// fonts are copied from the owner's font once, at construction, and do not follow it.
class TKORVADaysFancyRowHdrAttr : public TKORVADaysAttrBase {
public:
  /// Owner: the grid (may be null). `MinorFont` starts as a copy of the owner's font,
  /// `MajorFont` as a copy at twice its point size (the default font without an owner).
  explicit TKORVADaysFancyRowHdrAttr(host::TControl* Owner);

  /// Background of the ruler (default clBtnFace).
  host::TColor Color() const { return FColor; }
  void SetColor(host::TColor Value);
  /// Hour labels in 24-hour form (default False, always written to form files).
  bool Hr2400() const { return FHr2400; }
  void SetHr2400(bool Value);
  /// Font of the minute labels; setting copies Value.
  host::TFont* MinorFont() const { return FMinorFont.Font(); }
  void SetMinorFont(const host::TFont* Value);
  /// Font of the hour labels; setting copies Value.
  host::TFont* MajorFont() const { return FMajorFont.Font(); }
  void SetMajorFont(const host::TFont* Value);
  /// Colour of the tick marks (default clBlack).
  host::TColor TickColor() const { return FTickColor; }
  void SetTickColor(host::TColor Value);

  /// Copies TickColor, both fonts (quietly), Hr2400 and Color of another
  /// TKORVADaysFancyRowHdrAttr, then `Change`.
  void Assign(const host::TPersistent* Source) override;

protected:
  /// Repaints the owner.
  virtual void Change();
  /// Either font changed: `Change`.
  virtual void FontChange(host::TObject* Sender);

private:
  host::TColor FColor = host::clBtnFace;
  bool FHr2400 = false;
  host::TColor FTickColor = host::clBlack;
  detail::TKORVADaysAttrFont FMinorFont;
  detail::TKORVADaysAttrFont FMajorFont;
};

/// Appointment blocks (the grid's `ApptAttr`, and `SelApptAttr` for the selected one).
/// The font follows the owner's as for `TKORVADaysHdrAttr`.
class TKORVADaysApptAttr : public TKORVADaysAttrBase {
public:
  /// Owner: the grid (may be null); the font as for `TKORVADaysHdrAttr`.
  explicit TKORVADaysApptAttr(host::TControl* Owner);

  /// Fill of a block that has no colour of its own (clLime at construction, always
  /// written to form files).
  host::TColor Color() const { return FColor; }
  void SetColor(host::TColor Value);
  /// As `TKORVADaysHdrAttr::Font`.
  host::TFont* Font() const { return FFont.Font(); }
  void SetFont(const host::TFont* Value);
  /// As `TKORVADaysHdrAttr::ParentFont`.
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  /// Block frame colour (default clBlack).
  host::TColor FrameColor() const { return FFrameColor; }
  void SetFrameColor(host::TColor Value);
  /// Block frame width in pixels (default 1; any value is kept).
  int FrameWidth() const { return FFrameWidth; }
  void SetFrameWidth(int Value);

  /// As `TKORVADaysHdrAttr::ParentFontChanged`.
  virtual void ParentFontChanged();

  /// Copies FrameWidth, FrameColor, Color, Font and ParentFont of another
  /// TKORVADaysApptAttr, then `Change` (also when the copy fails part way).
  void Assign(const host::TPersistent* Source) override;

protected:
  /// Repaints the owner.
  virtual void Change();
  /// The font's change event: it no longer follows the owner's font; `Change`.
  virtual void FontChange(host::TObject* Sender);

private:
  host::TColor FColor = host::clLime;
  bool FParentFont;
  host::TColor FFrameColor = host::clBlack;
  int FFrameWidth = 1;
  detail::TKORVADaysAttrFont FFont;
};

/// The bar on the left edge of an appointment block and its time stamp (`ApptBar`).
class TKORVADaysApptBar : public TKORVADaysAttrBase {
public:
  explicit TKORVADaysApptBar(host::TControl* Owner);

  /// Bar colour (default clNavy).
  host::TColor Color() const { return FColor; }
  void SetColor(host::TColor Value);
  /// Bar width in pixels (default 5); negative values become 0.
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  /// Whether the bar is drawn (default True).
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  /// How the exact start and end are marked on the bar (default tssFullI).
  TTimeStampStyle TimeStampStyle() const { return FTimeStampStyle; }
  void SetTimeStampStyle(TTimeStampStyle Value);
  /// Colour of the time stamp (default clSilver).
  host::TColor TimeStampColor() const { return FTimeStampColor; }
  void SetTimeStampColor(host::TColor Value);

  /// Copies every value of another TKORVADaysApptBar, then `Change`.
  void Assign(const host::TPersistent* Source) override;

protected:
  /// Repaints the owner.
  virtual void Change();

private:
  host::TColor FColor = host::clNavy;
  bool FVisible = true;
  int FWidth = 5;
  TTimeStampStyle FTimeStampStyle = tssFullI;
  host::TColor FTimeStampColor = host::clSilver;
};

/// Selected cells (`SelCellAttr`).
class TSelCellAttr : public TKORVADaysAttrBase {
public:
  explicit TSelCellAttr(host::TControl* Owner);

  /// Selection colour (default clBlue).
  host::TColor Color() const { return FColor; }
  void SetColor(host::TColor Value);
  /// Frame pen width in pixels (default 2; any value is kept).
  int FrameWidth() const { return FFrameWidth; }
  void SetFrameWidth(int Value);
  /// Fill, outline, or outlined anchor with filled others (default scsCombo).
  TSelCellStyle Style() const { return FStyle; }
  void SetStyle(TSelCellStyle Value);

  /// Copies every value of another TSelCellAttr, then `Change`.
  void Assign(const host::TPersistent* Source) override;

protected:
  /// Repaints the owner.
  virtual void Change();

private:
  host::TColor FColor = host::clBlue;
  int FFrameWidth = 2;
  TSelCellStyle FStyle = scsCombo;
};

/// The handles of the selected appointment that move and resize it (`GrabHandles`).
class TKORVADaysGrabHandles : public TKORVADaysAttrBase {
public:
  explicit TKORVADaysGrabHandles(host::TControl* Owner);

  /// Handle height in pixels (default 6); values below 1 become 1.
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  /// Handle fill (default clGray).
  host::TColor Color() const { return FColor; }
  void SetColor(host::TColor Value);
  /// Not published (default gsFlat). Setting gs3D also puts the height back to 6.
  TGrabStyle Style() const { return FStyle; }
  void SetStyle(TGrabStyle Value);

  /// Copies every value of another TKORVADaysGrabHandles, then `Change`.
  void Assign(const host::TPersistent* Source) override;

protected:
  /// Repaints the owner.
  virtual void Change();

private:
  host::TColor FColor = host::clGray;
  int FHeight = 6;
  TGrabStyle FStyle = gsFlat;
};

/// When an appointment block is too small for its parts (`Thresholds`). Sizes are pixels,
/// text lines (of "Ay") or half widths of "Bi", as each says.
class TKORVADaysThresholds : public TKORVADaysAttrBase {
public:
  explicit TKORVADaysThresholds(host::TControl* Owner);

  /// A block shows its bar, text and pictures only when taller than this many pixels
  /// (default 10); values of 0 or less become 1.
  int DetailHeight() const { return FDetailHeight; }
  void SetDetailHeight(int Value);
  /// ... and wider than this many pixels (default 10); values of 0 or less become 1.
  int DetailWidth() const { return FDetailWidth; }
  void SetDetailWidth(int Value);
  /// In-place editing needs a text area at least this many lines high (default 1);
  /// negative values become 0. Does not repaint.
  int EditHeight() const { return FEditHeight; }
  void SetEditHeight(int Value);
  /// ... and at least this many half "Bi" widths wide (default 10); negative values
  /// become 0. Does not repaint.
  int EditWidth() const { return FEditWidth; }
  void SetEditWidth(int Value);
  /// Lines that must fit before text is shown (default 1); negative values become 0.
  int TextHeight() const { return FTextHeight; }
  void SetTextHeight(int Value);
  /// Half "Bi" widths that must fit before text is shown (default 10); negative values
  /// become 0.
  int TextWidth() const { return FTextWidth; }
  void SetTextWidth(int Value);
  /// When text and pictures do not both fit, the text goes first (default True).
  bool DropTextFirst() const { return FDropTextFirst; }
  void SetDropTextFirst(bool Value);
  /// Show either all pictures or none (default False).
  bool PicsAllOrNone() const { return FPicsAllOrNone; }
  void SetPicsAllOrNone(bool Value);
  /// Leave out pictures that would be cut (default True).
  bool WholePicsOnly() const { return FWholePicsOnly; }
  void SetWholePicsOnly(bool Value);

  /// Copies every value of another TKORVADaysThresholds, then `Change`.
  void Assign(const host::TPersistent* Source) override;

protected:
  /// Repaints the owner.
  virtual void Change();

private:
  int FDetailHeight = 10;
  int FDetailWidth = 10;
  int FEditHeight = 1;
  int FEditWidth = 10;
  int FTextHeight = 1;
  int FTextWidth = 10;
  bool FDropTextFirst = true;
  bool FPicsAllOrNone = false;
  bool FWholePicsOnly = true;
};

/// The shaded working hours (`PrimeTime`): rows between `StartTime` and `EndTime` are
/// covered with the fill picture, a 16 x 16 bitmap filled with `Color`.
class TKORVADaysPrimeTime : public TKORVADaysAttrBase {
public:
  /// Owner: the grid (may be null). Starts 08:00 to 17:00 in clYellow.
  explicit TKORVADaysPrimeTime(host::TControl* Owner);

  /// Start of prime time (default 08:00, always written). With an owner that is not
  /// loading, a value at or after `EndTime` raises EKORVADaysError "Invalid PrimeTime
  /// StartTime" and nothing changes. Every accepted write stores and repaints.
  host::TTime StartTime() const { return FStartTime; }
  void SetStartTime(host::TTime Value);
  /// End of prime time (default 17:00, always written). With an owner that is not
  /// loading, a value at or before `StartTime` raises EKORVADaysError "Invalid PrimeTime
  /// EndTime" and nothing changes. Every accepted write stores and repaints.
  host::TTime EndTime() const { return FEndTime; }
  void SetEndTime(host::TTime Value);
  /// Shading colour (default clYellow, always written); refills the fill picture.
  host::TColor Color() const { return FColor; }
  void SetColor(host::TColor Value);

  /// The fill picture the painter stretches over each prime-time cell.
  const host::TBitmap& FillPic() const { return *FFillPic; }
  /// Fills the whole fill picture with `Color`.
  void UpdateFillPic();

  /// Copies StartTime, EndTime and Color of another TKORVADaysPrimeTime as they are
  /// (without the start/end check), refills the picture, then `Change`.
  void Assign(const host::TPersistent* Source) override;

protected:
  /// Repaints the owner unless it is loading.
  void Change();

private:
  /// The start/end order is checked only with an owner that is not loading, so a form
  /// file may set the two in either order.
  bool Checking() const;

  host::TTime FStartTime;
  host::TTime FEndTime;
  host::TColor FColor = host::clYellow;
  std::unique_ptr<host::TBitmap> FFillPic;
};

} // namespace korva
