// Published properties of the control classes, for forms and the controls on them. A
// control nested in a windowed control's `object` gets it as its parent.
#include "host/controls/Controls.h"
#include "host/controls/Forms.h"
#include "host/controls/Menus.h"
#include "host/graphics/GraphicsObjects.h"
#include "host/stream/ClassInfo.h"
#include "host/stream/Reader.h"

#include <limits>

namespace korva::host {

namespace {

const bool Registered = [] {
  constexpr long long IntMax = std::numeric_limits<int>::max();
  RegisterEnum<TAlign>({"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"});
  RegisterEnum<TAnchorKind>({"akLeft", "akTop", "akRight", "akBottom"});
  RegisterEnum<TDragMode>({"dmManual", "dmAutomatic"});
  RegisterEnum<TDragKind>({"dkDrag", "dkDock"});
  RegisterEnum<TFormBorderStyle>({"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow"});

  // 0 is no limit; the setters would turn a negative limit into 0.
  RegisterClass<TSizeConstraints>()
      .Int("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight, 0)
      .Range(0, IntMax)
      .Int("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth, 0)
      .Range(0, IntMax)
      .Int("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight, 0)
      .Range(0, IntMax)
      .Int("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth, 0)
      .Range(0, IntMax);

  // Colour, font and the hint switch are stored only where they are the control's own,
  // not its parent's (ShowHint reads the parent's while ParentShowHint is set).
  RegisterClass<TControl, TComponent>()
      .ParentComponent([](TControl& Child, TComponent& Parent) {
        if (auto* parent = dynamic_cast<TWinControl*>(&Parent); parent && !Child.Parent())
          Child.SetParent(parent);
      })
      // Nesting gives a control its owner as its parent; another parent (a panel beside
      // it on the form that owns both) is named, and taken once the whole file is read.
      .Ref("Parent", &TControl::Parent, &TControl::SetParent)
      .Stored([](const TControl& c) {
        return c.Parent() != dynamic_cast<const TWinControl*>(c.Owner());
      })
      .Int("Left", &TControl::Left, &TControl::SetLeft)
      .Int("Top", &TControl::Top, &TControl::SetTop)
      .Int("Width", &TControl::Width, &TControl::SetWidth)
      .Int("Height", &TControl::Height, &TControl::SetHeight)
      .Enum("Align", &TControl::Align, &TControl::SetAlign, alNone)
      .Set("Anchors", &TControl::Anchors, &TControl::SetAnchors, TAnchors{akLeft, akTop})
      .String("Caption", &TControl::Caption, &TControl::SetCaption, "")
      .Color("Color", &TControl::Color, &TControl::SetColor, clBtnFace)
      .Stored([](const TControl& c) { return !c.ParentColor(); })
      .Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, false)
      .Object("Constraints", [](TControl& c) { return &c.Constraints(); })
      .Object("Font", &TControl::Font)
      .Stored([](const TControl& c) { return !c.ParentFont(); })
      .Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, true)
      .Int("Cursor", &TControl::Cursor, &TControl::SetCursor, crDefault)
      .Int("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor, crDrag)
      .Enum("DragKind", &TControl::DragKind, &TControl::SetDragKind, dkDrag)
      .Enum("DragMode", &TControl::DragMode, &TControl::SetDragMode, dmManual)
      .Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled, true)
      .String("Hint", &TControl::Hint, &TControl::SetHint, "")
      .Bool("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint, true)
      .Ref("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
      .Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint, false)
      .Stored([](const TControl& c) { return !c.ParentShowHint(); })
      .Bool("Visible", &TControl::Visible, &TControl::SetVisible, true)
      .Event("OnClick", &TControl::OnClick)
      .Event("OnDblClick", &TControl::OnDblClick)
      .Event("OnDragDrop", &TControl::OnDragDrop)
      .Event("OnDragOver", &TControl::OnDragOver)
      .Event("OnEndDock", &TControl::OnEndDock)
      .Event("OnEndDrag", &TControl::OnEndDrag)
      .Event("OnMouseDown", &TControl::OnMouseDown)
      .Event("OnMouseEnter", &TControl::OnMouseEnter)
      .Event("OnMouseLeave", &TControl::OnMouseLeave)
      .Event("OnMouseMove", &TControl::OnMouseMove)
      .Event("OnMouseUp", &TControl::OnMouseUp)
      .Event("OnMouseWheel", &TControl::OnMouseWheel)
      .Event("OnMouseWheelDown", &TControl::OnMouseWheelDown)
      .Event("OnMouseWheelUp", &TControl::OnMouseWheelUp)
      .Event("OnResize", &TControl::OnResize)
      .Event("OnStartDock", &TControl::OnStartDock)
      .Event("OnStartDrag", &TControl::OnStartDrag);
  RegisterClass<TWinControl, TControl>()
      .Bool("Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D, true)
      .Stored([](const TWinControl& c) { return !c.ParentCtl3D(); })
      .Bool("ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D, true)
      .Int("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
      .Range(0, IntMax)
      .Stored([](const TWinControl& c) { return c.Parent() != nullptr; })
      .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false)
      .Event("OnEnter", &TWinControl::OnEnter)
      .Event("OnExit", &TWinControl::OnExit)
      .Event("OnKeyDown", &TWinControl::OnKeyDown)
      .Event("OnKeyPress", &TWinControl::OnKeyPress)
      .Event("OnKeyUp", &TWinControl::OnKeyUp);
  RegisterClass<TCustomControl, TWinControl>();
  // A form is shown by the application when it is ready, not by reading it: showing it
  // from the file would show it before its controls are read. A file written by hand may
  // still say so; the copy a read into an existing form checks the file on stays hidden.
  RegisterClass<TCustomForm, TCustomControl>()
      .Ref("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
      .Enum("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle,
            TFormBorderStyle::bsSizeable)
      .Bool("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, false)
      .Bool(
          "Visible", &TControl::Visible,
          [](TCustomForm& Form, bool Value) {
            if (!TReader::IsCheckCopy(Form)) Form.SetVisible(Value);
          },
          false)
      .Stored(false)
      .Event("OnActivate", &TCustomForm::OnActivate)
      .Event("OnClose", &TCustomForm::OnClose)
      .Event("OnCloseQuery", &TCustomForm::OnCloseQuery)
      .Event("OnDeactivate", &TCustomForm::OnDeactivate)
      .Event("OnHide", &TCustomForm::OnHide)
      .Event("OnShow", &TCustomForm::OnShow);
  RegisterClass<TForm, TCustomForm>();

  // Items belong to their menu: a file nests them in its `object`, in menu order.
  RegisterClass<TMenuItem, TComponent>()
      .ParentComponent([](TMenuItem& Item, TComponent& Parent) {
        if (auto* menu = dynamic_cast<TPopupMenu*>(&Parent); menu && Item.Menu() != menu)
          menu->Add(&Item);
      })
      .String("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption, "")
      .Bool("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked, false)
      .Bool("Default", &TMenuItem::Default, &TMenuItem::SetDefault, false)
      .Bool("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled, true)
      .String("Hint", &TMenuItem::Hint, &TMenuItem::SetHint, "")
      .Int("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut, 0)
      .Bool("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible, true)
      .Event("OnClick", &TMenuItem::OnClick);
  RegisterClass<TPopupMenu, TComponent>()
      .Children([](const TPopupMenu& Menu) {
        std::vector<const TComponent*> items;
        for (int i = 0; i < Menu.Count(); ++i)
          if (!Menu.Items(i)->Name().empty()) items.push_back(Menu.Items(i));
        return items;
      })
      .Bool("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup, true)
      .Event("OnPopup", &TPopupMenu::OnPopup);
  return true;
}();

} // namespace

} // namespace korva::host
