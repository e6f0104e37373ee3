// Classes with one published property of every kind, for the form-file tests and the
// reader's fuzz target.
#pragma once

#include "host/core/Collection.h"
#include "host/core/Component.h"
#include "host/core/StringList.h"
#include "host/datetime/DateTime.h"
#include "host/graphics/Color.h"
#include "host/graphics/GraphicsObjects.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korva::streamtest {

using namespace korva::host;

enum class TThingMode { tmOff, tmSlow, tmFast };
using enum TThingMode;
enum class TThingOption { toA, toB, toC, toD };
using enum TThingOption;
using TThingOptions = TSet<TThingOption>;
/// Units the settings' Delay is held in; changing them converts the delay, except while
/// loading, where the stored delay is already in the stored units.
enum class TThingUnits { tuMilliseconds, tuCentiseconds };
using enum TThingUnits;

/// A settings object owned by a TThing.
class TThingSettings : public TPersistent {
public:
  int Delay() const { return FDelay; }
  void SetDelay(int Value) { FDelay = Value; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  /// An indexed property: 0 is the low limit, 1 the high one.
  int GetLimit(int Index) const { return FLimits[Index & 1]; }
  void SetLimit(int Index, int Value) { FLimits[Index & 1] = Value; }

private:
  int FDelay = 100;
  std::string FCaption;
  int FLimits[2] = {0, 10};
};

class TThingItem : public TCollectionItem {
public:
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  int Width() const { return FWidth; }
  void SetWidth(int Value) { FWidth = Value; }
  TDateTime Day() const { return FDay; }
  void SetDay(TDateTime Value) { FDay = Value; }
  TThingSettings* Settings() const { return FSettings.get(); }

private:
  std::string FTitle;
  int FWidth = 64;
  TDateTime FDay = 0;
  std::unique_ptr<TThingSettings> FSettings = std::make_unique<TThingSettings>();
};

/// A component with a property of every kind. Every setter records its name in Trace,
/// and records whether the whole tree was loading at that moment.
class TThing : public TComponent {
public:
  explicit TThing(TComponent* AOwner);
  ~TThing() override;

  int Count() const { return FCount; }
  /// Raises EInvalidOperation for 13, and for any value while Locked.
  void SetCount(int Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  double Ratio() const { return FRatio; }
  void SetRatio(double Value);
  TDateTime When() const { return FWhen; }
  void SetWhen(TDateTime Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TThingMode Mode() const { return FMode; }
  void SetMode(TThingMode Value);
  TThingOptions Options() const { return FOptions; }
  void SetOptions(TThingOptions Value);
  long long Big() const { return FBig; }
  void SetBig(long long Value);
  std::uint8_t Small() const { return FSmall; }
  void SetSmall(std::uint8_t Value);
  int Percent() const { return FPercent; }
  void SetPercent(int Value);
  TThingSettings* Settings() const { return FSettings.get(); }
  TThingUnits Units() const { return FUnits; }
  void SetUnits(TThingUnits Value);
  TTypedCollection<TThingItem>* Items() const { return FItems.get(); }
  TStringList* Lines() const { return FLines.get(); }
  TFont* Font() const { return FFont.get(); }
  TThing* Buddy() const { return FBuddy; }
  void SetBuddy(TThing* Value);
  TNotifyEvent OnChange;

  /// Work a setter defers while loading: counted once per change outside loading, once
  /// in Loaded.
  int Recalcs = 0;
  /// The buddy as Loaded saw it (references are resolved before Loaded).
  TThing* BuddyAtLoaded = nullptr;
  int LoadedCalls = 0;
  bool Locked = false;

  /// Every setter call of every TThing, in order: "Name.Property".
  static std::vector<std::string>& Trace();
  /// False once a setter ran while some component of its tree was not loading.
  static bool& TreeLoadingInSetters();
  /// Every Loaded call, in order, by name.
  static std::vector<std::string>& LoadedOrder();
  /// TThings alive now.
  static int& Alive();

  void Loaded() override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void Touch(const char* Property);
  void Recalc();

  int FCount = 0;
  bool FEnabled = true;
  std::string FCaption;
  double FRatio = 1.5;
  TDateTime FWhen = 0;
  TColor FColor = clWindow;
  TThingMode FMode = tmSlow;
  TThingOptions FOptions{toA};
  long long FBig = 0;
  std::uint8_t FSmall = 0;
  int FPercent = 50;
  TThingUnits FUnits = tuMilliseconds;
  std::unique_ptr<TThingSettings> FSettings = std::make_unique<TThingSettings>();
  std::unique_ptr<TTypedCollection<TThingItem>> FItems =
      std::make_unique<TTypedCollection<TThingItem>>();
  std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
  std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
  TThing* FBuddy = nullptr;
};

/// A component that is not a TThing, for references of the wrong class.
class TOther : public TComponent {
public:
  using TComponent::TComponent;
};

/// Registers the classes above once (safe to call again).
void RegisterStreamTestClasses();

} // namespace korva::streamtest
