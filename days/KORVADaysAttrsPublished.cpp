// Published properties of the grid's appearance settings, in their published order, for
// form files.
#include "days/KORVADaysAttrs.h"
#include "host/stream/ClassInfo.h"

#include <limits>

namespace korva {

namespace {

using host::RegisterClass;
using host::RegisterEnum;
constexpr long long IntMax = std::numeric_limits<int>::max();

// A font that follows the owner's is the owner's to write. Without an owner (the day
// printer's copies) nothing is followed, even when ParentFont came True with a copy from
// the grid, so the font is written. ParentFont itself is always written: the grid's
// selected headers start with a font of their own (False), the others with the owner's
// (True), so no one default holds for every object.
template <typename T> bool FontStored(const T& Attr) {
  return !(Attr.ParentFont() && Attr.Owner());
}

const bool Registered = [] {
  // Every line of the settings' fonts is written: a default left out would leave the
  // value the font held before reading, which need not be the default.
  RegisterClass<TKORVADaysFont, host::TFont>()
      .Int("Charset", &host::TFont::Charset, &host::TFont::SetCharset)
      .Color("Color", &host::TFont::Color, &host::TFont::SetColor)
      .Int("Height", &host::TFont::Height, &host::TFont::SetHeight)
      .String("Name", &host::TFont::Name, &host::TFont::SetName)
      .Set("Style", &host::TFont::Style, &host::TFont::SetStyle);

  RegisterEnum<TTimeStampStyle>({"tssNone", "tssFullI", "tssHalfI", "tssBlock"});
  RegisterEnum<TSelCellStyle>({"scsSolid", "scsFrame", "scsCombo"});

  using THdr = TKORVADaysHdrAttr;
  RegisterClass<THdr>()
      .Color("Color", &THdr::Color, &THdr::SetColor, host::clBtnFace)
      .Object("Font", &THdr::Font)
      .Stored(FontStored<THdr>)
      .Bool("ParentFont", &THdr::ParentFont, &THdr::SetParentFont)
      .Bool("Frame3D", &THdr::Frame3D, &THdr::SetFrame3D, true);

  // The fonts are always written: they were copied from the owner's font when the grid
  // was built and do not follow it, so the owner's font does not tell what they are.
  using TFancy = TKORVADaysFancyRowHdrAttr;
  RegisterClass<TFancy>()
      .Color("Color", &TFancy::Color, &TFancy::SetColor, host::clBtnFace)
      .Bool("Hr2400", &TFancy::Hr2400, &TFancy::SetHr2400)
      .Object("MinorFont", &TFancy::MinorFont)
      .Object("MajorFont", &TFancy::MajorFont)
      .Color("TickColor", &TFancy::TickColor, &TFancy::SetTickColor, host::clBlack);

  using TAppt = TKORVADaysApptAttr;
  RegisterClass<TAppt>()
      .Color("Color", &TAppt::Color, &TAppt::SetColor)
      .Object("Font", &TAppt::Font)
      .Stored(FontStored<TAppt>)
      .Bool("ParentFont", &TAppt::ParentFont, &TAppt::SetParentFont)
      .Color("FrameColor", &TAppt::FrameColor, &TAppt::SetFrameColor, host::clBlack)
      .Int("FrameWidth", &TAppt::FrameWidth, &TAppt::SetFrameWidth, 1);

  // Sizes the setters would clamp are read errors in a file: a file never holds one.
  using TBar = TKORVADaysApptBar;
  RegisterClass<TBar>()
      .Color("Color", &TBar::Color, &TBar::SetColor, host::clNavy)
      .Int("Width", &TBar::Width, &TBar::SetWidth, 5)
      .Range(0, IntMax)
      .Bool("Visible", &TBar::Visible, &TBar::SetVisible, true)
      .Enum("TimeStampStyle", &TBar::TimeStampStyle, &TBar::SetTimeStampStyle, tssFullI)
      .Color("TimeStampColor", &TBar::TimeStampColor, &TBar::SetTimeStampColor, host::clSilver);

  RegisterClass<TSelCellAttr>()
      .Color("Color", &TSelCellAttr::Color, &TSelCellAttr::SetColor, host::clBlue)
      .Int("FrameWidth", &TSelCellAttr::FrameWidth, &TSelCellAttr::SetFrameWidth, 2)
      .Enum("Style", &TSelCellAttr::Style, &TSelCellAttr::SetStyle, scsCombo);

  using TGrab = TKORVADaysGrabHandles;
  RegisterClass<TGrab>()
      .Int("Height", &TGrab::Height, &TGrab::SetHeight, 6)
      .Range(1, IntMax)
      .Color("Color", &TGrab::Color, &TGrab::SetColor, host::clGray);

  using TThr = TKORVADaysThresholds;
  RegisterClass<TThr>()
      .Int("DetailHeight", &TThr::DetailHeight, &TThr::SetDetailHeight, 10)
      .Range(1, IntMax)
      .Int("DetailWidth", &TThr::DetailWidth, &TThr::SetDetailWidth, 10)
      .Range(1, IntMax)
      .Int("EditHeight", &TThr::EditHeight, &TThr::SetEditHeight, 1)
      .Range(0, IntMax)
      .Int("EditWidth", &TThr::EditWidth, &TThr::SetEditWidth, 10)
      .Range(0, IntMax)
      .Int("TextHeight", &TThr::TextHeight, &TThr::SetTextHeight, 1)
      .Range(0, IntMax)
      .Int("TextWidth", &TThr::TextWidth, &TThr::SetTextWidth, 10)
      .Range(0, IntMax)
      .Bool("DropTextFirst", &TThr::DropTextFirst, &TThr::SetDropTextFirst, true)
      .Bool("PicsAllOrNone", &TThr::PicsAllOrNone, &TThr::SetPicsAllOrNone, false)
      .Bool("WholePicsOnly", &TThr::WholePicsOnly, &TThr::SetWholePicsOnly, true);

  using TPrime = TKORVADaysPrimeTime;
  RegisterClass<TPrime>()
      .DateTime("StartTime", &TPrime::StartTime, &TPrime::SetStartTime)
      .DateTime("EndTime", &TPrime::EndTime, &TPrime::SetEndTime)
      .Color("Color", &TPrime::Color, &TPrime::SetColor);
  return true;
}();

} // namespace

} // namespace korva
