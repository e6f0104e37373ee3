// The example of docs/form-files.md, built and run by the tests (FormFilesExampleTest.cpp
// checks that the document shows this text unchanged).
// example-begin
#include "host/core/StringList.h"
#include "host/stream/ClassInfo.h"
#include "host/stream/FormFile.h"

#include <memory>
#include <string>

namespace demo {

using namespace korva::host;

enum class TAlarmKind { akNone, akBeep, akFlash };
using enum TAlarmKind;

class TReminder : public TComponent {
public:
  using TComponent::TComponent;

  int Minutes() const { return FMinutes; }
  void SetMinutes(int Value) { FMinutes = Value; }
  TAlarmKind Kind() const { return FKind; }
  void SetKind(TAlarmKind Value) { FKind = Value; }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value) { FText = Value; }
  TStringList* Recipients() const { return FRecipients.get(); }
  TNotifyEvent OnFire;

private:
  int FMinutes = 15;
  TAlarmKind FKind = akBeep;
  std::string FText;
  std::unique_ptr<TStringList> FRecipients = std::make_unique<TStringList>();
};

// Beside the class, once: its published properties in published order, with the
// defaults its constructor gives them.
const bool ReminderRegistered = [] {
  RegisterEnum<TAlarmKind>({"akNone", "akBeep", "akFlash"});
  RegisterClass<TReminder, TComponent>()
      .Int("Minutes", &TReminder::Minutes, &TReminder::SetMinutes, 15)
      .Range(0, 24 * 60)
      .Enum("Kind", &TReminder::Kind, &TReminder::SetKind, akBeep)
      .String("Text", &TReminder::Text, &TReminder::SetText, "")
      .Strings("Recipients", &TReminder::Recipients)
      .Event("OnFire", &TReminder::OnFire);
  return true;
}();

/// Saves a reminder, loads it back twice and returns the first copy's text.
std::string SaveAndLoad(const std::string& FileName) {
  // Handlers are registered by name before any form is read.
  Handlers().Register<TNotifyEvent>("ReminderFire", [](TObject*) { /* ring */ });

  TReminder reminder(nullptr);
  reminder.SetName("Reminder1");
  reminder.SetMinutes(30);
  reminder.SetText("Stand-up, room 'Ä'");
  reminder.Recipients()->Add("ana@example.org");
  reminder.OnFire = Handlers().Handler<TNotifyEvent>("ReminderFire");
  SaveComponentToFile(reminder, FileName);
  // object Reminder1: TReminder
  //   Minutes = 30
  //   Text = 'Stand-up, room ''Ä'''
  //   Recipients = (
  //     'ana@example.org'
  //   )
  //   OnFire = ReminderFire
  // end

  // A new component of the class the file names ...
  std::unique_ptr<TComponent> copy = CreateComponentFromFile(FileName);
  // ... or an existing one: what the file does not mention keeps its value.
  TReminder existing(nullptr);
  existing.SetKind(akFlash);
  LoadComponentFromFile(existing, FileName);

  // Bad input raises EReadError naming the line and the property, and changes nothing.
  try {
    LoadComponentFromString(existing, "object Reminder1: TReminder\n  Minutes = -1\nend\n");
  } catch (const EReadError& e) {
    // e.Message() == "Line 2: property 'Minutes': -1 is out of range (0 to 1440)"
  }
  return SaveComponentToString(*copy);
}

} // namespace demo
// example-end
