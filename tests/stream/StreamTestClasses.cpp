/*
 * Implements the setters, streaming hooks and property tables of the test components. A TThing
 * setter first calls Touch, which logs the call and checks the loading state of the whole tree,
 * and then stores the value. Side effects wait while csLoading is set: Recalc counts nothing,
 * SetUnits leaves the delay alone, and Loaded adds a single count at the end. The log, the flag,
 * the load order and the live count are function-local statics shared by all TThings, so they
 * carry over from one test to the next unless reset.
 */
#include "tests/stream/StreamTestClasses.h"

#include "host/core/Exception.h"
#include "host/stream/ClassInfo.h"

namespace korva::streamtest {

namespace {

// Climbs to the topmost owner, then requires csLoading on it and on every component below it. A
// single component without the flag makes the answer false.
bool WholeTreeLoading(const TComponent& C) {
  const TComponent* top = &C;
  while (top->Owner()) top = top->Owner();
  struct Walk {
    static bool All(const TComponent& c) {
      if (!c.ComponentState().Contains(csLoading)) return false;
      for (int i = 0; i < c.ComponentCount(); ++i)
        if (!All(*c.Components(i))) return false;
      return true;
    }
  };
  return Walk::All(*top);
}

} // namespace

TThing::TThing(TComponent* AOwner) : TComponent(AOwner) {
  ++Alive();
}
TThing::~TThing() {
  --Alive();
}

std::vector<std::string>& TThing::Trace() {
  static std::vector<std::string> trace;
  return trace;
}
bool& TThing::TreeLoadingInSetters() {
  // Starts true and is only cleared by Touch, so it must be set back to true before a load that is
  // to be checked.
  static bool loading = true;
  return loading;
}
std::vector<std::string>& TThing::LoadedOrder() {
  static std::vector<std::string> order;
  return order;
}
int& TThing::Alive() {
  static int alive = 0;
  return alive;
}

void TThing::Touch(const char* Property) {
  // Logged before the setter checks the value, so a refused SetCount(13) still leaves its
  // "Name.Count" entry.
  Trace().push_back(Name() + "." + Property);
  if (ComponentState().Contains(csLoading) && !WholeTreeLoading(*this))
    TreeLoadingInSetters() = false;
}

void TThing::Recalc() {
  if (!ComponentState().Contains(csLoading)) ++Recalcs;
}

void TThing::SetCount(int Value) {
  Touch("Count");
  // Both checks come before the assignment, so a refused value leaves FCount and Recalcs as they
  // were.
  if (Value == 13) throw EInvalidOperation("13 is not a count");
  if (Locked) throw EInvalidOperation("The thing is locked");
  FCount = Value;
  Recalc();
}
void TThing::SetEnabled(bool Value) {
  Touch("Enabled");
  FEnabled = Value;
}
void TThing::SetCaption(const std::string& Value) {
  Touch("Caption");
  if (Locked) throw EInvalidOperation("The thing is locked");
  FCaption = Value;
}
void TThing::SetRatio(double Value) {
  Touch("Ratio");
  FRatio = Value;
}
void TThing::SetWhen(TDateTime Value) {
  Touch("When");
  FWhen = Value;
}
void TThing::SetColor(TColor Value) {
  Touch("Color");
  FColor = Value;
}
void TThing::SetMode(TThingMode Value) {
  Touch("Mode");
  FMode = Value;
}
void TThing::SetOptions(TThingOptions Value) {
  Touch("Options");
  FOptions = Value;
}
void TThing::SetBig(long long Value) {
  Touch("Big");
  FBig = Value;
}
void TThing::SetSmall(std::uint8_t Value) {
  Touch("Small");
  FSmall = Value;
}
void TThing::SetPercent(int Value) {
  Touch("Percent");
  // Takes any int: the limit of 0 to 100 is held by the property table, not here.
  FPercent = Value;
}
void TThing::SetUnits(TThingUnits Value) {
  Touch("Units");
  // Without this return, setting the same units twice would convert the delay twice.
  if (Value == FUnits) return;
  // The stored delay is already in the stored units: converting it again would be wrong.
  if (!ComponentState().Contains(csLoading)) {
    int d = FSettings->Delay();
    // Integer division drops the remainder: 105 ms becomes 10 cs, and converting back gives 100.
    FSettings->SetDelay(Value == tuCentiseconds ? d / 10 : d * 10);
  }
  FUnits = Value;
}
void TThing::SetBuddy(TThing* Value) {
  Touch("Buddy");
  if (FBuddy == Value) return;
  if (FBuddy) FBuddy->RemoveFreeNotification(this);
  FBuddy = Value;
  // Asks to be told when the buddy is freed; Notification then clears the pointer, which would
  // otherwise dangle.
  if (FBuddy) FBuddy->FreeNotification(this);
}

void TThing::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FBuddy) FBuddy = nullptr;
}

void TThing::Loaded() {
  TComponent::Loaded();
  ++LoadedCalls;
  LoadedOrder().push_back(Name());
  BuddyAtLoaded = FBuddy;
  // Counted directly, not through Recalc, so it does not depend on csLoading.
  ++Recalcs;
}

void RegisterStreamTestClasses() {
  // The initializer of a local static runs once, so later calls register nothing again.
  static const bool done = [] {
    RegisterEnum<TThingMode>({"tmOff", "tmSlow", "tmFast"});
    RegisterEnum<TThingOption>({"toA", "toB", "toC", "toD"});
    RegisterEnum<TThingUnits>({"tuMilliseconds", "tuCentiseconds"});
    RegisterClass<TThingSettings>()
        .Int("Delay", &TThingSettings::Delay, &TThingSettings::SetDelay, 100)
        .String("Caption", &TThingSettings::Caption, &TThingSettings::SetCaption, "")
        .Int(
            "LimitLow", [](const TThingSettings& s) { return s.GetLimit(0); },
            [](TThingSettings& s, int v) { s.SetLimit(0, v); }, 0)
        .Int(
            "LimitHigh", [](const TThingSettings& s) { return s.GetLimit(1); },
            [](TThingSettings& s, int v) { s.SetLimit(1, v); }, 10);
    RegisterClass<TThingItem>()
        .String("Title", &TThingItem::Title, &TThingItem::SetTitle, "")
        .Int("Width", &TThingItem::Width, &TThingItem::SetWidth)
        .DateTime("Day", &TThingItem::Day, &TThingItem::SetDay, 0)
        .Object("Settings", &TThingItem::Settings);
    // The trailing values repeat the member initializers in the header, such as 1.5 for Ratio, so
    // the two have to be changed together.
    RegisterClass<TThing, TComponent>()
        .Int("Count", &TThing::Count, &TThing::SetCount, 0)
        .Bool("Enabled", &TThing::Enabled, &TThing::SetEnabled, true)
        .String("Caption", &TThing::Caption, &TThing::SetCaption, "")
        .Float("Ratio", &TThing::Ratio, &TThing::SetRatio, 1.5)
        .DateTime("When", &TThing::When, &TThing::SetWhen, 0)
        .Color("Color", &TThing::Color, &TThing::SetColor, clWindow)
        .Enum("Mode", &TThing::Mode, &TThing::SetMode, tmSlow)
        .Set("Options", &TThing::Options, &TThing::SetOptions, TThingOptions{toA})
        .Int("Big", &TThing::Big, &TThing::SetBig, 0)
        .Int("Small", &TThing::Small, &TThing::SetSmall, 0)
        .Int("Percent", &TThing::Percent, &TThing::SetPercent, 50)
        .Range(0, 100)
        .Object("Settings", &TThing::Settings)
        .Enum("Units", &TThing::Units, &TThing::SetUnits, tuMilliseconds)
        .Collection("Items", &TThing::Items)
        .Strings("Lines", &TThing::Lines)
        .Object("Font", &TThing::Font)
        .Ref("Buddy", &TThing::Buddy, &TThing::SetBuddy)
        .Event("OnChange", &TThing::OnChange);
    RegisterClass<TOther, TComponent>();
    return true;
  }();
  (void)done;
}

} // namespace korva::streamtest
