#include "ApptDialog.h"

#include "PlannerWindow.h"
#include <korva/host/core/Text.h>
#include <korva/host/datetime/DateTime.h>

#include <QtCore/QDateTime>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace planner {

namespace h = korva::host;

QDateTime ToQtDateTime(TDateTime D) {
  const TDate day = std::floor(D);
  const int ms = static_cast<int>(std::lround((D - day) * 86400000.0));
  return QDateTime(ToQt(day), QTime(0, 0)).addMSecs(ms);
}

TDateTime ToKorvaDateTime(const QDateTime& D) {
  return ToKorva(D.date()) + D.time().msecsSinceStartOfDay() / 86400000.0;
}

namespace {

// Pale colours that keep black text readable ($00BBGGRR), and the grid's own.
struct TNamedColor {
  const char* Name;
  TColor Color;
};
const TNamedColor Colors[] = {
    {"The grid's own", korva::clDefault},
    {"Blue", 0xFFE8D0},
    {"Green", 0xD0F0D0},
    {"Red", 0xD8D8FF},
    {"Yellow", 0xC0F8FF},
    {"Grey", 0xE0E0E0},
};

} // namespace

TApptDialog::TApptDialog(QWidget* Parent, const TApptRow& Row,
                         const std::vector<std::string>& Resources, bool Deletable)
    : QDialog(Parent), FRow(Row) {
  setWindowTitle(Deletable ? "Appointment" : "New appointment");
  auto* form = new QFormLayout;
  FDescription = new QPlainTextEdit(QString::fromStdString(Row.Description));
  FDescription->setTabChangesFocus(true);
  FDescription->setMaximumHeight(FDescription->fontMetrics().lineSpacing() * 5);
  form->addRow("&Description", FDescription);
  FStart = new QDateTimeEdit(ToQtDateTime(Row.Start));
  FEnd = new QDateTimeEdit(ToQtDateTime(Row.End));
  for (QDateTimeEdit* e : {FStart, FEnd}) {
    e->setCalendarPopup(true);
    e->setDisplayFormat("ddd d MMM yyyy  HH:mm");
  }
  form->addRow("&Start", FStart);
  form->addRow("&End", FEnd);
  FResources = new QListWidget;
  std::vector<std::string> offered = Resources;
  for (const std::string& own : Row.Resources) {
    bool known = false;
    for (const std::string& r : offered) known = known || h::SameText(r, own);
    if (!known) offered.push_back(own);
  }
  for (const std::string& name : offered) {
    auto* item = new QListWidgetItem(QString::fromStdString(name), FResources);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    bool on = false;
    for (const std::string& own : Row.Resources) on = on || h::SameText(own, name);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  form->addRow("&Resources", FResources);
  auto* alarm = new QHBoxLayout;
  FAlarm = new QCheckBox("&Alarm");
  FAlarm->setChecked(Row.AlarmEnabled);
  FAdvance = new QSpinBox;
  FAdvance->setRange(0, 7 * 24 * 60);
  FAdvance->setSuffix(" minutes before");
  FAdvance->setValue(Row.AlarmAdvance);
  FAdvance->setEnabled(Row.AlarmEnabled);
  connect(FAlarm, &QCheckBox::toggled, FAdvance, &QWidget::setEnabled);
  alarm->addWidget(FAlarm);
  alarm->addWidget(FAdvance, 1);
  form->addRow("", alarm);
  FColor = new QComboBox;
  int current = -1;
  for (const TNamedColor& c : Colors) {
    if (c.Color == Row.Color) current = FColor->count();
    FColor->addItem(c.Name, QVariant(static_cast<qint32>(c.Color)));
  }
  if (current < 0) { // a colour set elsewhere stays selectable
    current = FColor->count();
    FColor->addItem(QString("$%1").arg(static_cast<quint32>(Row.Color), 8, 16, QChar('0')),
                    QVariant(static_cast<qint32>(Row.Color)));
  }
  FColor->setCurrentIndex(current);
  form->addRow("&Colour", FColor);
  FProblem = new QLabel;
  FProblem->setStyleSheet("color: #b00000");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  if (Deletable) {
    QPushButton* del = buttons->addButton("De&lete", QDialogButtonBox::DestructiveRole);
    connect(del, &QPushButton::clicked, this, [this] {
      FDelete = true;
      QDialog::accept();
    });
  }
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addWidget(FProblem);
  all->addWidget(buttons);
}

TApptRow TApptDialog::Row() const {
  TApptRow row = FRow;
  row.Description = FDescription->toPlainText().toStdString();
  row.Start = ToKorvaDateTime(FStart->dateTime());
  row.End = ToKorvaDateTime(FEnd->dateTime());
  row.Resources.clear();
  for (int i = 0; i < FResources->count(); ++i)
    if (FResources->item(i)->checkState() == Qt::Checked)
      row.Resources.push_back(FResources->item(i)->text().toStdString());
  row.AlarmEnabled = FAlarm->isChecked();
  row.AlarmAdvance = FAdvance->value();
  row.Color = static_cast<TColor>(FColor->currentData().toInt());
  return row;
}

std::string TApptDialog::Problem() const {
  if (FEnd->dateTime() <= FStart->dateTime()) return "The end must be after the start.";
  for (int i = 0; i < FResources->count(); ++i)
    if (FResources->item(i)->checkState() == Qt::Checked) return {};
  return "Choose at least one resource.";
}

void TApptDialog::accept() {
  const std::string problem = Problem();
  FProblem->setText(QString::fromStdString(problem));
  if (problem.empty()) QDialog::accept();
}

} // namespace planner
