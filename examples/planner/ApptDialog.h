// The appointment dialog of the planner: description, start and end, the resources it
// belongs to, its alarm and its colour. It edits a stored row; the window applies the
// result to the appointment (which writes it to the database).
#pragma once

#include "PlannerStore.h"

#include <QtWidgets/QDialog>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;

namespace planner {

class TApptDialog : public QDialog {
public:
  /// Edits Row; Resources are the planner's resources to choose from (the row's own ones
  /// not among them are offered too). Deletable adds a Delete button.
  TApptDialog(QWidget* Parent, const TApptRow& Row, const std::vector<std::string>& Resources,
              bool Deletable);
  /// The row as the dialog shows it now.
  TApptRow Row() const;
  /// True after the Delete button closed the dialog.
  bool DeleteChosen() const { return FDelete; }
  /// Why the current values cannot be stored (the end not after the start, no resource),
  /// or empty.
  std::string Problem() const;

  // The fields, for tests and keyboard-free use.
  QPlainTextEdit* DescriptionEdit() const { return FDescription; }
  QDateTimeEdit* StartEdit() const { return FStart; }
  QDateTimeEdit* EndEdit() const { return FEnd; }
  QListWidget* ResourceList() const { return FResources; }
  QCheckBox* AlarmCheck() const { return FAlarm; }
  QSpinBox* AlarmAdvanceEdit() const { return FAdvance; }
  QComboBox* ColorChoice() const { return FColor; }

  void accept() override;

private:
  TApptRow FRow;
  QPlainTextEdit* FDescription = nullptr;
  QDateTimeEdit* FStart = nullptr;
  QDateTimeEdit* FEnd = nullptr;
  QListWidget* FResources = nullptr;
  QCheckBox* FAlarm = nullptr;
  QSpinBox* FAdvance = nullptr;
  QComboBox* FColor = nullptr;
  QLabel* FProblem = nullptr;
  bool FDelete = false;
};

/// Qt's date-times and korva's (local time, to the millisecond).
class QDateTime ToQtDateTime(TDateTime D);
TDateTime ToKorvaDateTime(const class QDateTime& D);

} // namespace planner
