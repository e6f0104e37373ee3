// Published properties of the host classes that components publish or refer to:
// TComponent's Tag, fonts and image lists (their pictures are the application's to add).
#include "host/graphics/GraphicsObjects.h"
#include "host/graphics/ImageList.h"
#include "host/stream/ClassInfo.h"

namespace korva::host {

namespace {

// A new font is 8 points high at its resolution; only another height is worth writing.
bool HeightChanged(const TFont& Font) {
  TFont fresh;
  fresh.SetPixelsPerInch(Font.PixelsPerInch());
  return Font.Height() != fresh.Height();
}

const bool Registered = [] {
  RegisterClass<TComponent>().Int("Tag", &TComponent::Tag, &TComponent::SetTag, 0);

  RegisterEnum<TFontStyle>({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
  // Height carries the size; Size may be given instead in files written by hand.
  RegisterClass<TFont>()
      .Int("Charset", &TFont::Charset, &TFont::SetCharset, 1)
      .Color("Color", &TFont::Color, &TFont::SetColor, clWindowText)
      .Int("Height", &TFont::Height, &TFont::SetHeight)
      .Stored(HeightChanged)
      .String("Name", &TFont::Name, &TFont::SetName, "DejaVu Sans")
      .Int("Size", &TFont::Size, &TFont::SetSize)
      .Stored(false)
      .Set("Style", &TFont::Style, &TFont::SetStyle, TFontStyles{});

  RegisterClass<TCustomImageList, TComponent>()
      .Int("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight, 16)
      .Range(1, 4096)
      .Int("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth, 16)
      .Range(1, 4096)
      .Event("OnChange", &TCustomImageList::OnChange);
  return true;
}();

} // namespace

} // namespace korva::host
