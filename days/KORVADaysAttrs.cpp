/*
 * Implements settings objects that store values and tell an owner control to repaint. Most setters
 * compare the new value with the stored one, write it and call Change, which reaches the owner
 * through RepaintOwner. Assign first passes its source through SameClass, then mostly copies
 * fields directly and ends in Change. Font edits come back through a handler to FontChange; in the
 * header and appointment classes that clears FParentFont, so code that wants the flag true must
 * set it after a font copy or copy quietly. The owner is a plain pointer, never freed here, and
 * must stay alive while a setting can still change.
 */
#include "days/KORVADaysAttrs.h"

#include "days/KORVADaysError.h"
#include "host/controls/Controls.h"
#include "host/core/Guard.h"
#include "host/graphics/Canvas.h"

#include <algorithm>

namespace korva {

namespace {

// Stores Value unless it is already there; true when it changed.
template <typename T> bool Store(T& Field, T Value) {
  // The comparison sees the value after any clamping by the caller, so a request that clamps to
  // the stored value counts as unchanged.
  if (Value == Field) return false;
  Field = Value;
  return true;
}

int AtLeast(int Value, int Min) {
  return std::max(Value, Min);
}

// Source as an object of Dest's own class (or a subclass). Any other source goes to the
// host's Assign, which raises its conversion error unless Source knows how to copy itself
// into Dest; null is returned then.
template <typename T> const T* SameClass(T& Dest, const host::TPersistent* Source) {
  auto* src = dynamic_cast<const T*>(Source);
  // The qualified call bypasses virtual dispatch. Calling Dest.Assign here would re-enter the
  // override that called this helper and recurse without end. A null Source also fails the cast
  // and takes this path.
  if (!src) Dest.host::TPersistent::Assign(Source);
  return src;
}

} // namespace

// ----- common ------------------------------------------------------------------------------

host::TPersistent* TKORVADaysAttrBase::GetOwner() const {
  return FOwner;
}

void TKORVADaysAttrBase::RepaintOwner() const {
  if (FOwner) FOwner->Invalidate();
}

bool TKORVADaysAttrBase::OwnerLoading() const {
  // Without an owner this is false, so callers that must tell "no owner" from "owner not loading"
  // have to test Owner() as well, as Checking does.
  return FOwner && FOwner->ComponentState().Contains(host::csLoading);
}

// ----- owned fonts -----------------------------------------------------------------------

namespace detail {

TKORVADaysAttrFont::TKORVADaysAttrFont(const host::TControl* Owner, host::TNotifyEvent Handler)
    : FFont(std::make_unique<TKORVADaysFont>()), FHandler(std::move(Handler)) {
  // The copy comes before the handler is attached because the handler calls into the settings
  // object, whose constructor is still running at this point.
  if (Owner) FFont->Assign(Owner->Font());
  FFont->OnChange = FHandler;
}

TKORVADaysAttrFont::~TKORVADaysAttrFont() {
  // The handler captures the settings object, whose own destructor body has already run when this
  // member is destroyed, so it must not be called from here on.
  FFont->OnChange = nullptr;
}

void TKORVADaysAttrFont::AssignQuietly(const host::TFont* Source) {
  FFont->OnChange = nullptr;
  // The guard puts the handler back even when Assign throws; otherwise later edits to this font
  // would no longer reach the settings object.
  host::TScopeExit attach([this] { FFont->OnChange = FHandler; });
  FFont->Assign(Source);
}

void TKORVADaysAttrFont::DoubleSizeQuietly() {
  FFont->OnChange = nullptr;
  FFont->SetSize(FFont->Size() * 2);
  FFont->OnChange = FHandler;
}

} // namespace detail

// ----- headers ---------------------------------------------------------------------------

TKORVADaysHdrAttr::TKORVADaysHdrAttr(host::TControl* Owner)
    : TKORVADaysAttrBase(Owner), FParentFont(Owner != nullptr),
      FFont(Owner, [this](host::TObject* Sender) { FontChange(Sender); }) {}

void TKORVADaysHdrAttr::SetColor(host::TColor Value) {
  if (Store(FColor, Value)) Change();
}

// The copy can fire FontChange, which clears FParentFont, so the flag is worked out only
// afterwards. The test compares font objects, not their contents: a different font object with
// identical settings still leaves the flag false.
void TKORVADaysHdrAttr::SetFont(const host::TFont* Value) {
  if (Value == Font()) return;
  Font()->Assign(Value);
  FParentFont = Owner() && Value == Owner()->Font();
  Change();
}

void TKORVADaysHdrAttr::SetParentFont(bool Value) {
  if (Value == FParentFont) return;
  // The copy repaints through the font's change event.
  if (Value && Owner()) Font()->Assign(Owner()->Font());
  // Must follow the copy, since the copy's change event runs FontChange and would reset the flag
  // to false. Setting false keeps the current font and does not repaint; without an owner only the
  // flag changes.
  FParentFont = Value;
}

void TKORVADaysHdrAttr::SetFrame3D(bool Value) {
  if (Store(FFrame3D, Value)) Change();
}

void TKORVADaysHdrAttr::ParentFontChanged() {
  // The copy has to be quiet: an ordinary one would run FontChange and clear FParentFont, so the
  // font would follow the owner's first font change and ignore the next.
  if (FParentFont && Owner()) FFont.AssignQuietly(Owner()->Font());
}

void TKORVADaysHdrAttr::Assign(const host::TPersistent* Source) {
  auto* src = SameClass(*this, Source);
  if (!src) return;
  host::TScopeExit changed([this] { Change(); });
  // Read first: Source may be this object.
  const bool parentFont = src->FParentFont;
  // Cleared so that the SetParentFont call below does not return early when the flag was already
  // true, which would leave the source's font in place instead of this owner's.
  FParentFont = false;
  SetFrame3D(src->FFrame3D);
  FColor = src->FColor;
  FFont.AssignQuietly(src->Font());
  // With parentFont true and an owner, this replaces the font just copied with the owner's own, so
  // two objects on different owners can end up with different fonts. Without an owner the source's
  // font stays and only the flag is set.
  SetParentFont(parentFont);
}

void TKORVADaysHdrAttr::Change() {
  RepaintOwner();
}

void TKORVADaysHdrAttr::FontChange(host::TObject*) {
  FParentFont = false;
  Change();
}

// ----- ruler-style row header --------------------------------------------------------------

TKORVADaysFancyRowHdrAttr::TKORVADaysFancyRowHdrAttr(host::TControl* Owner)
    : TKORVADaysAttrBase(Owner),
      FMinorFont(Owner, [this](host::TObject* Sender) { FontChange(Sender); }),
      FMajorFont(Owner, [this](host::TObject* Sender) { FontChange(Sender); }) {
  // Starts from the copy made by the member's constructor, so an owner font of 8 points gives a
  // major font of 16. It is done quietly because the handler is already attached and would repaint
  // the owner during construction.
  FMajorFont.DoubleSizeQuietly();
}

void TKORVADaysFancyRowHdrAttr::SetColor(host::TColor Value) {
  if (Store(FColor, Value)) Change();
}

void TKORVADaysFancyRowHdrAttr::SetHr2400(bool Value) {
  if (Store(FHr2400, Value)) Change();
}

// The copies repaint through the fonts' change events.
void TKORVADaysFancyRowHdrAttr::SetMinorFont(const host::TFont* Value) {
  MinorFont()->Assign(Value);
}

void TKORVADaysFancyRowHdrAttr::SetMajorFont(const host::TFont* Value) {
  MajorFont()->Assign(Value);
}

void TKORVADaysFancyRowHdrAttr::SetTickColor(host::TColor Value) {
  if (Store(FTickColor, Value)) Change();
}

void TKORVADaysFancyRowHdrAttr::Assign(const host::TPersistent* Source) {
  auto* src = SameClass(*this, Source);
  if (!src) return;
  FTickColor = src->FTickColor;
  // Both fonts are copied quietly so that the owner is repainted once, by the final Change, when
  // all fields already hold their new values.
  FMinorFont.AssignQuietly(src->MinorFont());
  FMajorFont.AssignQuietly(src->MajorFont());
  FHr2400 = src->FHr2400;
  FColor = src->FColor;
  Change();
}

void TKORVADaysFancyRowHdrAttr::Change() {
  RepaintOwner();
}

void TKORVADaysFancyRowHdrAttr::FontChange(host::TObject*) {
  Change();
}

// ----- appointment blocks ------------------------------------------------------------------

TKORVADaysApptAttr::TKORVADaysApptAttr(host::TControl* Owner)
    : TKORVADaysAttrBase(Owner), FParentFont(Owner != nullptr),
      FFont(Owner, [this](host::TObject* Sender) { FontChange(Sender); }) {}

void TKORVADaysApptAttr::SetColor(host::TColor Value) {
  if (Store(FColor, Value)) Change();
}

void TKORVADaysApptAttr::SetFont(const host::TFont* Value) {
  if (Value == Font()) return;
  Font()->Assign(Value);
  // Set after the copy for the same reason as in the header class: FontChange may just have
  // cleared it.
  FParentFont = Owner() && Value == Owner()->Font();
  Change();
}

void TKORVADaysApptAttr::SetParentFont(bool Value) {
  if (Value == FParentFont) return;
  // The copy repaints through the font's change event.
  if (Value && Owner()) Font()->Assign(Owner()->Font());
  FParentFont = Value;
}

void TKORVADaysApptAttr::SetFrameColor(host::TColor Value) {
  if (Store(FFrameColor, Value)) Change();
}

void TKORVADaysApptAttr::SetFrameWidth(int Value) {
  if (Store(FFrameWidth, Value)) Change();
}

void TKORVADaysApptAttr::ParentFontChanged() {
  // Quiet, so that FontChange does not end the link to the owner's font.
  if (FParentFont && Owner()) FFont.AssignQuietly(Owner()->Font());
}

void TKORVADaysApptAttr::Assign(const host::TPersistent* Source) {
  auto* src = SameClass(*this, Source);
  if (!src) return;
  // Read first: Source may be this object.
  const bool parentFont = src->FParentFont;
  // Makes the later SetParentFont(true) take effect even if this object already followed its
  // owner's font.
  FParentFont = false;
  FFrameWidth = src->FFrameWidth;
  FFrameColor = src->FFrameColor;
  FColor = src->FColor;
  host::TScopeExit changed([this] { Change(); });
  // Unlike the header class, this copy leaves the change event attached, so FontChange can run and
  // repaint before the guard does. It finds FParentFont already false, and the saved flag is
  // applied only on the next line.
  Font()->Assign(src->Font());
  SetParentFont(parentFont);
}

void TKORVADaysApptAttr::Change() {
  RepaintOwner();
}

void TKORVADaysApptAttr::FontChange(host::TObject*) {
  FParentFont = false;
  Change();
}

// ----- appointment bar ---------------------------------------------------------------------

TKORVADaysApptBar::TKORVADaysApptBar(host::TControl* Owner) : TKORVADaysAttrBase(Owner) {}

void TKORVADaysApptBar::SetColor(host::TColor Value) {
  if (Store(FColor, Value)) Change();
}

void TKORVADaysApptBar::SetWidth(int Value) {
  // Clamping comes before the comparison: with a stored width of 0, a request for -3 becomes 0,
  // matches, and causes no repaint.
  if (Store(FWidth, AtLeast(Value, 0))) Change();
}

void TKORVADaysApptBar::SetVisible(bool Value) {
  if (Store(FVisible, Value)) Change();
}

void TKORVADaysApptBar::SetTimeStampStyle(TTimeStampStyle Value) {
  if (Store(FTimeStampStyle, Value)) Change();
}

void TKORVADaysApptBar::SetTimeStampColor(host::TColor Value) {
  if (Store(FTimeStampColor, Value)) Change();
}

void TKORVADaysApptBar::Assign(const host::TPersistent* Source) {
  auto* src = SameClass(*this, Source);
  if (!src) return;
  FColor = src->FColor;
  FVisible = src->FVisible;
  FWidth = src->FWidth;
  FTimeStampStyle = src->FTimeStampStyle;
  FTimeStampColor = src->FTimeStampColor;
  Change();
}

void TKORVADaysApptBar::Change() {
  RepaintOwner();
}

// ----- selected cells ----------------------------------------------------------------------

TSelCellAttr::TSelCellAttr(host::TControl* Owner) : TKORVADaysAttrBase(Owner) {}

void TSelCellAttr::SetColor(host::TColor Value) {
  if (Store(FColor, Value)) Change();
}

void TSelCellAttr::SetFrameWidth(int Value) {
  if (Store(FFrameWidth, Value)) Change();
}

void TSelCellAttr::SetStyle(TSelCellStyle Value) {
  if (Store(FStyle, Value)) Change();
}

void TSelCellAttr::Assign(const host::TPersistent* Source) {
  auto* src = SameClass(*this, Source);
  if (!src) return;
  FColor = src->FColor;
  FStyle = src->FStyle;
  FFrameWidth = src->FFrameWidth;
  Change();
}

void TSelCellAttr::Change() {
  RepaintOwner();
}

// ----- grab handles ------------------------------------------------------------------------

TKORVADaysGrabHandles::TKORVADaysGrabHandles(host::TControl* Owner) : TKORVADaysAttrBase(Owner) {}

void TKORVADaysGrabHandles::SetHeight(int Value) {
  if (Store(FHeight, AtLeast(Value, 1))) Change();
}

void TKORVADaysGrabHandles::SetColor(host::TColor Value) {
  if (Store(FColor, Value)) Change();
}

// Order matters to callers: SetHeight(12) followed by a switch to gs3D leaves 6, while the reverse
// order leaves 12. Setting gs3D when it is already the style returns early and keeps the height,
// as does switching to gsFlat.
void TKORVADaysGrabHandles::SetStyle(TGrabStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  if (Value == gs3D) FHeight = 6;
  Change();
}

void TKORVADaysGrabHandles::Assign(const host::TPersistent* Source) {
  auto* src = SameClass(*this, Source);
  if (!src) return;
  // Fields are written directly because going through SetStyle could reset the height; a gs3D
  // source with height 9 arrives here as gs3D with height 9.
  FHeight = src->FHeight;
  FColor = src->FColor;
  FStyle = src->FStyle;
  Change();
}

void TKORVADaysGrabHandles::Change() {
  RepaintOwner();
}

// ----- thresholds --------------------------------------------------------------------------

TKORVADaysThresholds::TKORVADaysThresholds(host::TControl* Owner) : TKORVADaysAttrBase(Owner) {}

void TKORVADaysThresholds::SetDetailHeight(int Value) {
  // The lower bound is 1 here but 0 for the edit and text sizes, so a request for 0 is stored as
  // 1.
  if (Store(FDetailHeight, AtLeast(Value, 1))) Change();
}

void TKORVADaysThresholds::SetDetailWidth(int Value) {
  if (Store(FDetailWidth, AtLeast(Value, 1))) Change();
}

// The edit sizes matter only when an edit starts: nothing on the screen changes.
void TKORVADaysThresholds::SetEditHeight(int Value) {
  Store(FEditHeight, AtLeast(Value, 0));
}

void TKORVADaysThresholds::SetEditWidth(int Value) {
  Store(FEditWidth, AtLeast(Value, 0));
}

void TKORVADaysThresholds::SetTextHeight(int Value) {
  if (Store(FTextHeight, AtLeast(Value, 0))) Change();
}

void TKORVADaysThresholds::SetTextWidth(int Value) {
  if (Store(FTextWidth, AtLeast(Value, 0))) Change();
}

void TKORVADaysThresholds::SetDropTextFirst(bool Value) {
  if (Store(FDropTextFirst, Value)) Change();
}

void TKORVADaysThresholds::SetPicsAllOrNone(bool Value) {
  if (Store(FPicsAllOrNone, Value)) Change();
}

void TKORVADaysThresholds::SetWholePicsOnly(bool Value) {
  if (Store(FWholePicsOnly, Value)) Change();
}

void TKORVADaysThresholds::Assign(const host::TPersistent* Source) {
  auto* src = SameClass(*this, Source);
  if (!src) return;
  FDetailHeight = src->FDetailHeight;
  FDetailWidth = src->FDetailWidth;
  FTextWidth = src->FTextWidth;
  FTextHeight = src->FTextHeight;
  FEditHeight = src->FEditHeight;
  FEditWidth = src->FEditWidth;
  FDropTextFirst = src->FDropTextFirst;
  FPicsAllOrNone = src->FPicsAllOrNone;
  FWholePicsOnly = src->FWholePicsOnly;
  // Runs whatever was copied, so even a source that differs only in its edit sizes repaints the
  // owner.
  Change();
}

void TKORVADaysThresholds::Change() {
  RepaintOwner();
}

// ----- prime time --------------------------------------------------------------------------

TKORVADaysPrimeTime::TKORVADaysPrimeTime(host::TControl* Owner)
    : TKORVADaysAttrBase(Owner), FStartTime(host::EncodeTime(8, 0, 0, 0)),
      FEndTime(host::EncodeTime(17, 0, 0, 0)), FFillPic(std::make_unique<host::TBitmap>(16, 16)) {
  // Needs FColor and FFillPic to be initialised already, which holds because members are set up
  // before the constructor body runs.
  UpdateFillPic();
}

void TKORVADaysPrimeTime::SetStartTime(host::TTime Value) {
  // The check uses the end time stored now, so moving both times needs the right order. From
  // 08:00-17:00 to 18:00-22:00, set the end first, because a start of 18:00 is rejected against
  // 17:00. To move to 05:00-07:00, set the start first. Equal times are rejected too.
  if (Checking() && Value >= FEndTime) throw EKORVADaysError(EKORVADaysError::InvalidPrimeStart);
  FStartTime = Value;
  Change();
}

void TKORVADaysPrimeTime::SetEndTime(host::TTime Value) {
  if (Checking() && Value <= FStartTime) throw EKORVADaysError(EKORVADaysError::InvalidPrimeEnd);
  FEndTime = Value;
  Change();
}

void TKORVADaysPrimeTime::SetColor(host::TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  // The picture is a cached copy of the colour, so it must be refilled after FColor is stored and
  // before the owner is told to repaint.
  UpdateFillPic();
  Change();
}

void TKORVADaysPrimeTime::UpdateFillPic() {
  host::TCanvas& canvas = FFillPic->Canvas();
  canvas.Brush().SetColor(FColor);
  canvas.FillRect(host::Rect(0, 0, FFillPic->Width(), FFillPic->Height()));
}

void TKORVADaysPrimeTime::Assign(const host::TPersistent* Source) {
  auto* src = SameClass(*this, Source);
  if (!src) return;
  // Both times are copied as a pair, so the order problem of the two setters does not arise,
  // whatever range this object held before.
  FStartTime = src->FStartTime;
  FEndTime = src->FEndTime;
  FColor = src->FColor;
  UpdateFillPic();
  Change();
}

void TKORVADaysPrimeTime::Change() {
  if (!OwnerLoading()) RepaintOwner();
}

bool TKORVADaysPrimeTime::Checking() const {
  return Owner() && !OwnerLoading();
}

} // namespace korva
