/*
 * Implements popup menus: the packing and naming of shortcuts, a popup window that lays out,
 * paints and drives the items, and the hooks through which a control opens its menu. A menu owns
 * its items and one window for its whole life; the window reads the items live, and every item
 * change flows back through the menu so an open window lays itself out again. Choosing an item
 * stores it in the window, closes the menu and posts a callback, which clicks the item later from
 * the event loop. Shortcuts take a separate path that clicks items directly, without opening the
 * window.
 */
#include "host/controls/Menus.h"

#include "host/controls/Controls_p.h"
#include "host/controls/Forms.h"
#include "host/core/Exception.h"
#include "host/graphics/Canvas.h"
#include "host/graphics/GraphicsObjects.h"

#include <algorithm>
#include <cctype>

namespace korva::host {

// ---- shortcuts ----------------------------------------------------------------------------

TShortCut ShortCut(std::uint16_t Key, TShiftState Shift) {
  // Masking to the low byte keeps the key code out of the modifier bits: 'S' (0x53) with Ctrl and
  // Shift gives 0x53 | 0x2000 | 0x4000 = 0x6053.
  TShortCut s = static_cast<TShortCut>(Key & 0xFF);
  if (Shift.Contains(ssShift)) s |= scShift;
  if (Shift.Contains(ssCtrl)) s |= scCtrl;
  if (Shift.Contains(ssAlt)) s |= scAlt;
  return s;
}

static std::string KeyName(unsigned Key) {
  // Letter and digit key codes equal their ASCII characters, so the code itself is the name.
  if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9'))
    return std::string(1, static_cast<char>(Key));
  if (Key >= VK_F1 && Key <= VK_F12) return "F" + std::to_string(Key - VK_F1 + 1);
  switch (Key) {
  case VK_BACK:
    return "BkSp";
  case VK_TAB:
    return "Tab";
  case VK_RETURN:
    return "Enter";
  case VK_ESCAPE:
    return "Esc";
  case VK_SPACE:
    return "Space";
  case VK_PRIOR:
    return "PgUp";
  case VK_NEXT:
    return "PgDn";
  case VK_END:
    return "End";
  case VK_HOME:
    return "Home";
  case VK_LEFT:
    return "Left";
  case VK_UP:
    return "Up";
  case VK_RIGHT:
    return "Right";
  case VK_DOWN:
    return "Down";
  case VK_INSERT:
    return "Ins";
  case VK_DELETE:
    return "Del";
  default:
    return {};
  }
}

std::string ShortCutToText(TShortCut Value) {
  std::string key = KeyName(Value & 0xFF);
  // A key without a name gives no text at all, even with modifiers, so a menu never shows a bare
  // "Ctrl+".
  if (key.empty()) return {};
  std::string text;
  if (Value & scCtrl) text += "Ctrl+";
  if (Value & scShift) text += "Shift+";
  if (Value & scAlt) text += "Alt+";
  return text + key;
}

/// The letter after a single "&" in Caption, upper-cased, or 0.
static char32_t AcceleratorOf(const std::string& Caption) {
  // Stopping one short of the end keeps the look at i + 1 in range, so a trailing "&" and an empty
  // caption both give 0. In "a&&b&c" the pair at 1 and 2 is skipped and the "&" at 4 yields 'C'.
  for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    auto c = static_cast<unsigned char>(Caption[i + 1]);
    // Only ASCII letters can be accelerators: a byte of 0x80 or more is part of a multi-byte
    // character and cannot be upper-cased alone.
    return c < 0x80 ? static_cast<char32_t>(std::toupper(c)) : 0;
  }
  return 0;
}

// ---- the menu window ------------------------------------------------------------------------

/// The popup window of an open menu: draws the items and drives the menu with the
/// pointer and the keyboard it grabs.
class TPopupMenuWindow : public TCustomControl {
public:
  explicit TPopupMenuWindow(TPopupMenu* Menu) : TCustomControl(nullptr), FMenu(Menu) {
    SetVisible(false);
    SetColor(clMenu);
    Font()->SetColor(clMenuText);
    FControlStyle -= csCaptureMouse; // the menu holds the pointer for as long as it is open
  }

  /// Lays the items out and shows the window at (X, Y), kept on the screen.
  void Open(int X, int Y) {
    // Sizes must be known before the position can be corrected, so the layout comes first.
    Layout();
    int sw = Screen().Width(), sh = Screen().Height();
    // A menu that would cross the right edge opens to the left of the point instead: on a screen
    // 1920 wide, X = 1900 with a width of 200 becomes 1700. The maximum with 0 keeps the left edge
    // visible, and Y works the same way.
    if (X + FWidth > sw) X = std::max(0, X - FWidth);
    if (Y + FHeight > sh) Y = std::max(0, Y - FHeight);
    FHighlight = -1;
    SetBounds(X, Y, FWidth, FHeight);
    // An open window already holds the grab and the capture, so it only moves and repaints.
    if (IsOpen()) {
      Invalidate();
      return;
    }
    // Visible is set before the handle is asked for, because CreateParams reads it to decide on
    // WS_VISIBLE.
    SetVisible(true);
    HandleNeeded();
    Application().Backend().ShowWindow(Handle(), true);
    Application().Backend().SetGrab(Handle());
    Application().SetCaptureControl(this);
    Invalidate();
  }

  // Undoes Open: capture and grab are given up before the handle is destroyed. FChosen is left
  // alone, since a choice closes the window first and is delivered afterwards. Calling it on a
  // closed window does nothing.
  void Close() {
    if (!IsOpen()) return;
    FHighlight = -1;
    // Another control may have taken the capture meanwhile; its capture must not be cleared.
    if (Application().CaptureControl() == this) Application().SetCaptureControl(nullptr);
    Application().Backend().SetGrab(0);
    DestroyHandle();
    SetVisible(false);
  }

  bool IsOpen() const { return HandleAllocated() && Visible(); }
  int Highlight() const { return FHighlight; }

  /// Runs the chosen item's OnClick (posted by Choose, so after the menu closed).
  void DeliverChoice() {
    TMenuItem* item = FChosen;
    // The field is cleared before the click because the handler may free the menu and this window
    // with it; nothing here touches the object afterwards.
    FChosen = nullptr;
    if (item) item->Click();
  }

  /// Item is leaving the menu: it can no longer be chosen.
  void Forget(TMenuItem* Item) {
    // Without this, an item freed between Choose and DeliverChoice would be clicked through a
    // dangling pointer.
    if (FChosen == Item) FChosen = nullptr;
  }

  // A closed window needs no update, because Open lays out afresh. An open one keeps its top-left
  // corner and takes the new size; a highlight index past the end of a shortened list is dropped.
  void ItemsChanged() {
    if (!IsOpen()) return;
    Layout();
    if (FHighlight >= FMenu->Count()) FHighlight = -1;
    SetBounds(Left(), Top(), FWidth, FHeight);
    Invalidate();
  }

protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomControl::CreateParams(Params);
    // The style is assigned rather than added to, which discards the style bits the base class
    // chose; the extended and class styles are kept and extended.
    Params.Style = WS_POPUP;
    if (Visible()) Params.Style |= WS_VISIBLE;
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    Params.WindowClassStyle |= CS_SAVEBITS;
  }

  void Paint() override;

  // Off the items, or over a separator, ItemAt gives -1, which clears the highlight.
  void MouseMove(TShiftState, int X, int Y) override { SetHighlight(ItemAt(X, Y)); }

  void MouseDown(TMouseButton, TShiftState, int X, int Y) override {
    if (!PtInRect(ClientRect(), Point(X, Y))) {
      FMenu->CloseMenu(); // a press outside closes the menu and goes no further
      return;
    }
    SetHighlight(ItemAt(X, Y));
  }

  // The release alone decides, whatever item the press was on. A release that hits no item leaves
  // the menu open.
  void MouseUp(TMouseButton, TShiftState, int X, int Y) override {
    int i = ItemAt(X, Y);
    if (i >= 0) Choose(i);
  }

  void KeyDown(std::uint16_t& Key, TShiftState) override {
    switch (Key) {
    case VK_UP:
      Step(-1);
      break;
    case VK_DOWN:
      Step(1);
      break;
    case VK_HOME:
      // Starting just outside the list makes Step land on the first selectable item; End does the
      // same from the other side with Count and -1.
      FHighlight = -1;
      Step(1);
      break;
    case VK_END:
      FHighlight = FMenu->Count();
      Step(-1);
      break;
    case VK_RETURN:
    case VK_SPACE:
      if (FHighlight >= 0) Choose(FHighlight);
      break;
    case VK_ESCAPE:
      FMenu->CloseMenu();
      break;
    default:
      // Keys not handled here keep their value, while handled ones are zeroed below to mark them
      // as used.
      return;
    }
    Key = 0;
  }

  void KeyPress(char32_t& Key) override {
    if (Key == U' ') return; // chose already as a key
    char32_t up = Key < 0x80 ? static_cast<char32_t>(std::toupper(static_cast<int>(Key))) : Key;
    for (int i = 0; i < FMenu->Count(); ++i) {
      TMenuItem* item = FMenu->Items(i);
      // The first match in menu order wins. A disabled match is highlighted, but Choose turns it
      // down and the menu stays open.
      if (item->Visible() && !item->IsLine() && AcceleratorOf(item->Caption()) == up) {
        FHighlight = i;
        Invalidate();
        Choose(i);
        break;
      }
    }
    Key = 0;
  }

private:
  static constexpr int Border = 2;
  static constexpr int SeparatorHeight = 9;

  /// The item rows: top and height of each item of the menu (height 0 when invisible).
  void Layout() {
    TCanvas& c = Canvas();
    c.Font().Assign(Font());
    FItemHeight = c.TextHeight("Ay") + 8;
    FTops.assign(static_cast<std::size_t>(FMenu->Count()), 0);
    FHeights.assign(static_cast<std::size_t>(FMenu->Count()), 0);
    int y = Border, captions = 0, keys = 0;
    for (int i = 0; i < FMenu->Count(); ++i) {
      TMenuItem* item = FMenu->Items(i);
      auto k = static_cast<std::size_t>(i);
      FTops[k] = y;
      if (!item->Visible()) continue;
      FHeights[k] = item->IsLine() ? SeparatorHeight : FItemHeight;
      y += FHeights[k];
      if (item->IsLine()) continue;
      // Measured in the style it is painted in, since bold text is wider.
      c.Font().SetStyle(item->Default() ? TFontStyles{fsBold} : TFontStyles{});
      TRect r = Rect(0, 0, 0, 0);
      DrawText(c, item->Caption(), r, DT_CALCRECT | DT_SINGLELINE);
      captions = std::max(captions, r.Width());
      keys = std::max(keys, c.TextWidth(ShortCutToText(item->ShortCut())));
    }
    c.Font().Assign(Font());
    FCheckWidth = FItemHeight;
    // The shortcut column and its gap of 24 take room only if some item has a shortcut text. With
    // FCheckWidth 24, captions 100 and keys 40 the width is 4 + 24 + 100 + 64 + 16 = 208; without
    // keys it is 144.
    FWidth = 2 * Border + FCheckWidth + captions + (keys ? 24 + keys : 0) + 16;
    FWidth = std::max(FWidth, 80);
    FHeight = y + Border;
  }

  // Maps a client position to an item index. Borders, separators and points outside the window
  // give -1, and the height test skips invisible items, whose top equals that of the next row.
  int ItemAt(int X, int Y) const {
    if (X < Border || X >= Width() - Border) return -1;
    for (int i = 0; i < static_cast<int>(FTops.size()); ++i) {
      auto k = static_cast<std::size_t>(i);
      if (FHeights[k] > 0 && Y >= FTops[k] && Y < FTops[k] + FHeights[k])
        return FMenu->Items(i)->IsLine() ? -1 : i;
    }
    return -1;
  }

  void SetHighlight(int Index) {
    if (Index == FHighlight) return;
    FHighlight = Index;
    Invalidate();
  }

  /// Moves the highlight by Dir over the visible items that are not separators, round.
  void Step(int Dir) {
    int n = FMenu->Count();
    if (n == 0) return;
    int i = FHighlight;
    // The count bounds the search, so a menu with nothing selectable ends the loop and keeps its
    // highlight. From -1, Down reaches item 0 and Up wraps to the last; with three items, Down
    // from 2 goes to 3 and wraps to 0.
    for (int tries = 0; tries < n + 1; ++tries) {
      i += Dir;
      if (i < 0) i = n - 1;
      if (i >= n) i = 0;
      TMenuItem* item = FMenu->Items(i);
      if (item->Visible() && !item->IsLine()) {
        SetHighlight(i);
        return;
      }
    }
  }

  void Choose(int Index) {
    TMenuItem* item = FMenu->Items(Index);
    // A disabled item or a separator is refused before anything changes, so the menu stays open.
    if (!item->Enabled() || item->IsLine()) return;
    FChosen = item;
    FMenu->CloseMenu();
    // The reference becomes null if the window is freed before the posted call runs, in which case
    // the choice is dropped.
    TControlRef self = this;
    Application().Post([self] {
      if (auto* w = static_cast<TPopupMenuWindow*>(self.Get())) w->DeliverChoice();
    });
  }

  void DrawCheck(TCanvas& C, const TRect& R, TColor Color) {
    int cx = R.Left + R.Width() / 2, cy = R.Top + R.Height() / 2;
    C.Pen().SetColor(Color);
    C.Pen().SetWidth(1);
    // The same two-stroke tick is drawn twice, one pixel lower the second time, to make it two
    // pixels thick.
    for (int d = 0; d < 2; ++d) {
      C.MoveTo(cx - 4, cy - 1 + d);
      C.LineTo(cx - 1, cy + 2 + d);
      C.LineTo(cx + 5, cy - 4 + d);
    }
  }

  TPopupMenu* FMenu;
  TMenuItem* FChosen = nullptr;
  std::vector<int> FTops, FHeights;
  int FItemHeight = 0, FCheckWidth = 0, FWidth = 0, FHeight = 0;
  int FHighlight = -1;
};

void TPopupMenuWindow::Paint() {
  TCanvas& c = Canvas();
  TRect r = ClientRect();
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(Color());
  c.FillRect(r);
  // A raised edge of two rings: light top and left, dark bottom and right.
  c.Pen().SetWidth(1);
  c.Pen().SetStyle(psSolid);
  DrawEdgeRing(c, r, clBtnFace, clWindowFrame);
  DrawEdgeRing(c, Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1), clBtnHighlight,
               clBtnShadow);

  for (int i = 0; i < FMenu->Count(); ++i) {
    auto k = static_cast<std::size_t>(i);
    // Rows come from the last layout, so an item without an entry there, or with height 0, is
    // skipped.
    if (k >= FHeights.size() || FHeights[k] == 0) continue;
    TMenuItem* item = FMenu->Items(i);
    TRect row = Rect(Border, FTops[k], r.Right - Border, FTops[k] + FHeights[k]);
    if (item->IsLine()) {
      // A dark line with a light one right below it looks like a groove; in a row 9 high they lie
      // 3 and 4 pixels below its top.
      int y = row.Top + row.Height() / 2 - 1;
      c.Pen().SetColor(clBtnShadow);
      c.MoveTo(row.Left + 1, y);
      c.LineTo(row.Right - 1, y);
      c.Pen().SetColor(clBtnHighlight);
      c.MoveTo(row.Left + 1, y + 1);
      c.LineTo(row.Right - 1, y + 1);
      continue;
    }
    bool lit = i == FHighlight;
    if (lit) {
      c.Brush().SetColor(clHighlight);
      c.FillRect(row);
    }
    // Disabled wins over highlighted: a greyed item keeps its grey text even on the highlight bar.
    TColor text = !item->Enabled() ? clGrayText : lit ? clHighlightText : Font()->Color();
    if (item->Checked())
      DrawCheck(c, Rect(row.Left, row.Top, row.Left + FCheckWidth, row.Bottom), text);
    // A clear brush lets the text sit on the highlight bar without filling behind it. It is set
    // back to solid at the end of the row for the next FillRect.
    c.Brush().SetStyle(bsClear);
    c.Font().Assign(Font());
    c.Font().SetColor(text);
    if (item->Default()) c.Font().SetStyle(TFontStyles{fsBold});
    TRect tr = Rect(row.Left + FCheckWidth, row.Top, row.Right - 12, row.Bottom);
    DrawText(c, item->Caption(), tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (std::string key = ShortCutToText(item->ShortCut()); !key.empty()) {
      // The shortcut stays in normal weight even beside a bold default caption.
      c.Font().SetStyle(TFontStyles{});
      DrawText(c, key, tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    c.Brush().SetStyle(bsSolid);
  }
}

// ---- TMenuItem ------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  // Going through Remove also cancels a pending choice of this item and updates an open window.
  if (FMenu) FMenu->Remove(this);
}

// Each setter calls this only when its value really changes, so setting the same value again
// causes no new layout. An item outside a menu has nobody to tell.
void TMenuItem::Changed() {
  if (FMenu) FMenu->ItemChanged();
}

void TMenuItem::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Changed();
}

void TMenuItem::SetShortCut(TShortCut Value) {
  if (Value == FShortCut) return;
  FShortCut = Value;
  Changed();
}

void TMenuItem::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  Changed();
}

void TMenuItem::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Changed();
}

void TMenuItem::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

void TMenuItem::SetDefault(bool Value) {
  if (Value == FDefault) return;
  FDefault = Value;
  Changed();
}

int TMenuItem::MenuIndex() const {
  return FMenu ? FMenu->IndexOf(this) : -1;
}

void TMenuItem::Click() {
  // A copy runs: the handler may free the menu, and this item and its OnClick with it.
  if (TNotifyEvent handler = OnClick) handler(this);
}

// ---- TPopupMenu -----------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* AOwner)
    : TComponent(AOwner), FWindow(std::make_unique<TPopupMenuWindow>(this)) {}

TPopupMenu::~TPopupMenu() {
  // The window goes first, while the items and the list it reads still exist. FWindow is null from
  // here on, which is why other methods test it.
  FWindow.reset();
  // The items are owned components, freed after this body: they must not reach back.
  for (TMenuItem* item : FItems) item->FMenu = nullptr;
  FItems.clear();
}

TMenuItem* TPopupMenu::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError::IndexOutOfBounds(Index);
  return FItems[static_cast<std::size_t>(Index)];
}

int TPopupMenu::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TPopupMenu::Add(TMenuItem* Item) {
  Insert(Count(), Item);
}

void TPopupMenu::Insert(int Index, TMenuItem* Item) {
  if (!Item) return;
  // Moving within the same menu takes the item out first, so Index counts in the list without it:
  // inserting A at 2 in A, B, C gives B, C, A.
  if (Item->FMenu == this) Remove(Item);
  if (Index < 0 || Index > Count()) throw EListError::IndexOutOfBounds(Index);
  // An item is in one menu at a time, so the old menu drops it, along with its ownership, before
  // this one takes over.
  if (Item->FMenu) Item->FMenu->Remove(Item);
  InsertComponent(Item);
  FItems.insert(FItems.begin() + Index, Item);
  Item->FMenu = this;
  ItemChanged();
}

// An item that is not in this menu is ignored. The back pointer is cleared before ownership is
// released, and a pending choice is forgotten before the window lays out the shorter list.
void TPopupMenu::Remove(TMenuItem* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FMenu = nullptr;
  RemoveComponent(Item);
  if (FWindow) FWindow->Forget(Item);
  ItemChanged();
}

TMenuItem* TPopupMenu::AddItem(const std::string& Caption, TNotifyEvent OnClick, TShortCut Key) {
  auto* item = New<TMenuItem>(this);
  // The item is filled in before it joins the menu, so an open window is laid out once, by Add,
  // and not for each property.
  item->SetCaption(Caption);
  item->OnClick = std::move(OnClick);
  item->SetShortCut(Key);
  Add(item);
  return item;
}

void TPopupMenu::ItemChanged() {
  if (FWindow) FWindow->ItemsChanged();
}

void TPopupMenu::Popup(int X, int Y) {
  // The point is stored before OnPopup runs, so the handler can read it; visibility is tested
  // afterwards because the handler may show or hide items.
  FPopupPoint = Point(X, Y);
  if (OnPopup) OnPopup(this);
  bool any = std::any_of(FItems.begin(), FItems.end(), [](TMenuItem* i) { return i->Visible(); });
  if (!any) {
    // The menu may already be open from an earlier call, and it must not stay up with nothing to
    // show.
    CloseMenu();
    return;
  }
  FWindow->Open(X, Y);
}

void TPopupMenu::CloseMenu() {
  if (FWindow) FWindow->Close();
}

bool TPopupMenu::IsOpen() const {
  return FWindow && FWindow->IsOpen();
}

int TPopupMenu::HighlightIndex() const {
  return IsOpen() ? FWindow->Highlight() : -1;
}

TCustomControl* TPopupMenu::MenuWindow() const {
  return IsOpen() ? FWindow.get() : nullptr;
}

bool IsMenuShortCut(TControl* Control, TShortCut Key) {
  // Items without a shortcut store 0, so a value with no key code must never reach the comparison
  // below.
  if ((Key & 0xFF) == 0) return false;
  for (TControl* c = Control; c; c = c->Parent()) {
    TPopupMenu* menu = c->PopupMenu();
    if (!menu) continue;
    for (int i = 0; i < menu->Count(); ++i) {
      TMenuItem* item = menu->Items(i);
      // The whole value is compared, so Ctrl+Shift+S does not trigger an item with Ctrl+S. A
      // disabled or hidden match does not end the search, which goes on to later items and then to
      // the parents' menus.
      if (item->ShortCut() == Key && item->Visible() && item->Enabled() && !item->IsLine()) {
        item->Click();
        // Returning at once matters: the handler may have freed the menu or the control being
        // walked.
        return true;
      }
    }
  }
  return false;
}

// ---- a control's context menu -----------------------------------------------------------

void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (Value == FPopupMenu) return;
  // The notification is moved from the old menu to the new one, so that Notification hears when
  // the current menu is freed and clears the pointer.
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (Value) Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

// Shows this control's own menu, or passes the message up until some parent shows one. The
// position travels unchanged in LParam because it is in screen coordinates. A Result of 1 reports
// that a menu was handled, and the parent's answer is handed back as it is.
void TControl::WMContextMenu(TMessage& Message) {
  if (FPopupMenu && FPopupMenu->AutoPopup() && !ComponentState().Contains(csDesigning)) {
    // Set before Popup so that an OnPopup handler can see which control was clicked.
    FPopupMenu->SetPopupComponent(this);
    FPopupMenu->Popup(LParamX(Message.LParam), LParamY(Message.LParam));
    Message.Result = 1;
    return;
  }
  if (TWinControl* p = Parent()) Message.Result = p->Perform(WM_CONTEXTMENU, 0, Message.LParam);
}

} // namespace korva::host
