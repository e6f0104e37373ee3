#include "PlannerLive.h"

#include <korva/host/controls/Forms.h>

#include <QtCore/QSocketNotifier>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStatusBar>

namespace planner {

namespace h = korva::host;

TPlannerLive::TPlannerLive(TPlannerStorage& Store, QStatusBar* Bar) : FStore(Store) {
  FLabel = new QLabel;
  Bar->addPermanentWidget(FLabel);
  FRetry.setSingleShot(true);
  connect(&FRetry, &QTimer::timeout, this, [this] { Retry(); });
  FStore.OnStateChange = [this] { Update(); };
  Update();
}

TPlannerLive::~TPlannerLive() {
  FStore.OnStateChange = nullptr;
}

void TPlannerLive::Retry() {
  try {
    FStore.Reconnect();
  } catch (const std::exception& e) {
    h::Application().HandleException(e); // a waiting change refused: the user is told
  }
  Update();
}

void TPlannerLive::Update() {
  const int socket = FStore.ChangeSocket();
  if (socket != FSocket) {
    // The old socket is closed (or about to be): its notifier goes, once Qt is done with
    // it, since this may run inside its own signal.
    if (FNotifier) {
      FNotifier->setEnabled(false);
      FNotifier->deleteLater();
      FNotifier = nullptr;
    }
    FSocket = socket;
    if (socket >= 0) {
      FShared = true;
      FNotifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
      connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        try {
          FStore.ReadChanges();
        } catch (const std::exception& e) {
          h::Application().HandleException(e);
        }
      });
    }
  }
  if (FStore.Online())
    FRetry.stop();
  else if (!FRetry.isActive())
    FRetry.start(FStore.RetryDelayMs());
  FLabel->setText(StatusText());
  FLabel->setToolTip(QString::fromStdString(FStore.OfflineReason()));
  FLabel->setVisible(!FLabel->text().isEmpty());
}

QString TPlannerLive::StatusText() const {
  const int waiting = FStore.Pending();
  const QString changes =
      waiting == 1 ? QString("1 change waits") : QString("%1 changes wait").arg(waiting);
  if (!FStore.Online())
    return QString("Offline: the database cannot be reached; %1, trying again").arg(changes);
  if (waiting > 0) return QString("Online; %1").arg(changes);
  return FShared ? QString("Online: changes of other planners are shown as they come") : QString();
}

} // namespace planner
