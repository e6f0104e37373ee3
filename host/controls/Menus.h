// Popup (context) menus: TMenuItem, TPopupMenu, and the shortcut values items show.
//
// A popup menu is a list of items shown in a borderless popup window at a screen point.
// While it is open it takes every mouse and key event of the application (the backend
// grabs the pointer and the keyboard for it): the pointer highlights the item under it, a
// release over an enabled item chooses it, a press outside the menu closes it without
// passing the press on; Up and Down move the highlight over the items that are not
// separators, Enter or Space choose the highlighted item, Escape closes the menu, and a
// letter marked with "&" in a caption chooses that item. A chosen item's OnClick runs
// once the menu is closed, from the event loop, so a handler may free the menu. While the
// menu is closed, its items' shortcuts choose them from the control it belongs to.
//
// Unlike the platform's menu loop, `Popup` returns at once: the menu is driven by the
// application's event loop like every other window.
#pragma once

#include "host/controls/Controls.h"
#include "host/core/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korva::host {

class TPopupMenu;
class TPopupMenuWindow;

/// A key with its modifiers, as a menu item shows and stores it: the VK_ code in the low
/// byte, and scShift, scCtrl, scAlt. 0 is no shortcut.
using TShortCut = std::uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

/// The shortcut of Key with the modifiers of Shift (ssShift, ssCtrl, ssAlt).
TShortCut ShortCut(std::uint16_t Key, TShiftState Shift);
/// The text a menu shows for a shortcut: modifiers first ("Ctrl+Shift+S", "Del", "F2"),
/// "" for 0 or a key without a name.
std::string ShortCutToText(TShortCut Value);

/// One entry of a popup menu. A caption of "-" makes a separator line. A "&" in the
/// caption underlines the next letter, which chooses the item from the keyboard ("&&"
/// shows an "&").
class TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent* AOwner);
  /// Leaves the menu it is in.
  ~TMenuItem() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  /// Shown right-aligned beside the caption; pressing it while the focus is on a control
  /// whose PopupMenu (or a parent's) holds the item chooses it (see IsMenuShortCut).
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  /// Drawn with a check mark.
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  /// A disabled item is greyed, can be highlighted from the keyboard but not chosen.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  /// An invisible item takes no room in the menu.
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  /// Drawn in bold: the item a double click would choose.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  /// A help text for the item, kept for form files and for code that reads it; the menu
  /// shows no hints.
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }

  /// True for a separator (caption "-").
  bool IsLine() const { return FCaption == "-"; }
  /// The menu the item is in, or null.
  TPopupMenu* Menu() const { return FMenu; }
  /// Its place in the menu, or -1.
  int MenuIndex() const;

  /// Raises OnClick (what choosing the item does).
  virtual void Click();

  TNotifyEvent OnClick;

private:
  friend class TPopupMenu;
  void Changed();

  TPopupMenu* FMenu = nullptr;
  std::string FCaption;
  std::string FHint;
  TShortCut FShortCut = 0;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  bool FDefault = false;
};

/// A menu shown at a screen point, for example by a right click on a control whose
/// PopupMenu it is.
///
/// Its items belong to it: adding an item makes the menu the item's owner, so a form
/// file nests the items in the menu's `object` in menu order, and the menu frees them.
class TPopupMenu : public TComponent {
public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  int Count() const { return static_cast<int>(FItems.size()); }
  /// The item at Index; raises EListError outside 0 ... Count-1.
  TMenuItem* Items(int Index) const;
  /// Appends Item (taking it out of another menu) and owns it.
  void Add(TMenuItem* Item);
  /// Inserts Item at Index (0 ... Count); raises EListError outside it.
  void Insert(int Index, TMenuItem* Item);
  /// Takes Item out of the menu; the caller owns it from then on.
  void Remove(TMenuItem* Item);
  /// Item's place, or -1.
  int IndexOf(const TMenuItem* Item) const;
  /// A new item owned by the menu with that caption and handler, appended.
  TMenuItem* AddItem(const std::string& Caption, TNotifyEvent OnClick = {},
                     TShortCut Key = 0);

  /// Shows the menu with its top-left corner at (X, Y), screen coordinates, moved left or
  /// up where it would leave the screen. Raises OnPopup first (which may change the
  /// items); a menu without visible items does not show. An open menu moves there.
  virtual void Popup(int X, int Y);
  /// Closes the menu if it is open (choosing nothing).
  void CloseMenu();
  /// True while the menu shows.
  bool IsOpen() const;
  /// The highlighted item's index while open, else -1.
  int HighlightIndex() const;
  /// The menu's window while it is open (tests look at its picture), else null.
  TCustomControl* MenuWindow() const;

  /// True (the default): a right click on a control whose PopupMenu this is shows it.
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }
  /// The control the menu was last shown for by a right click (null after Popup from
  /// code, or once that control is freed).
  TControl* PopupComponent() const { return FPopupComponent.Get(); }
  void SetPopupComponent(TControl* Value) { FPopupComponent = Value; }
  /// Where the menu was last asked to show (screen coordinates).
  TPoint PopupPoint() const { return FPopupPoint; }

  TNotifyEvent OnPopup;

private:
  friend class TMenuItem;
  friend class TPopupMenuWindow;
  void ItemChanged();

  std::vector<TMenuItem*> FItems;
  std::unique_ptr<TPopupMenuWindow> FWindow;
  TControlRef FPopupComponent;
  TPoint FPopupPoint;
  bool FAutoPopup = true;
};

/// A key pressed while Control has the focus: when the PopupMenu of Control or of one of
/// its parents (nearest first) has a visible, enabled item with that shortcut, the item's
/// OnClick runs and the result is true (the key then goes no further). The event loop
/// asks this before the control or its form sees the key.
bool IsMenuShortCut(TControl* Control, TShortCut Key);

} // namespace korva::host
