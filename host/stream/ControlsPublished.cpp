// Published properties of the control classes, for forms and the controls on them. A
// control nested in a windowed control's `object` gets it as its parent.
#include "host/controls/Controls.h"
#include "host/controls/Forms.h"
#include "host/graphics/GraphicsObjects.h"
#include "host/stream/ClassInfo.h"
#include "host/stream/Reader.h"

namespace korva::host {

namespace {

const bool Registered = [] {
  RegisterEnum<TAlign>({"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"});
  RegisterEnum<TDragMode>({"dmManual", "dmAutomatic"});

  // Colour and font are stored only where they are the control's own, not its parent's.
  RegisterClass<TControl, TComponent>()
      .ParentComponent([](TControl& Child, TComponent& Parent) {
        if (auto* parent = dynamic_cast<TWinControl*>(&Parent); parent && !Child.Parent())
          Child.SetParent(parent);
      })
      .Int("Left", &TControl::Left, &TControl::SetLeft)
      .Int("Top", &TControl::Top, &TControl::SetTop)
      .Int("Width", &TControl::Width, &TControl::SetWidth)
      .Int("Height", &TControl::Height, &TControl::SetHeight)
      .Enum("Align", &TControl::Align, &TControl::SetAlign, alNone)
      .String("Caption", &TControl::Caption, &TControl::SetCaption, "")
      .Color("Color", &TControl::Color, &TControl::SetColor, clBtnFace)
      .Stored([](const TControl& c) { return !c.ParentColor(); })
      .Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, false)
      .Object("Font", &TControl::Font)
      .Stored([](const TControl& c) { return !c.ParentFont(); })
      .Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, true)
      .Int("Cursor", &TControl::Cursor, &TControl::SetCursor, crDefault)
      .Int("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor, crDrag)
      .Enum("DragMode", &TControl::DragMode, &TControl::SetDragMode, dmManual)
      .Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled, true)
      .String("Hint", &TControl::Hint, &TControl::SetHint, "")
      .Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint, false)
      .Bool("Visible", &TControl::Visible, &TControl::SetVisible, true);
  RegisterClass<TWinControl, TControl>().Bool("TabStop", &TWinControl::TabStop,
                                              &TWinControl::SetTabStop, false);
  RegisterClass<TCustomControl, TWinControl>();
  // A form is shown by the application when it is ready, not by reading it: showing it
  // from the file would show it before its controls are read. A file written by hand may
  // still say so; the copy a read into an existing form checks the file on stays hidden.
  RegisterClass<TCustomForm, TCustomControl>()
      .Bool(
          "Visible", &TControl::Visible,
          [](TCustomForm& Form, bool Value) {
            if (!TReader::IsCheckCopy(Form)) Form.SetVisible(Value);
          },
          false)
      .Stored(false);
  RegisterClass<TForm, TCustomForm>();
  return true;
}();

} // namespace

} // namespace korva::host
