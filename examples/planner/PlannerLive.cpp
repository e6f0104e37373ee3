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

void TPlannerLive::ReadChanges() {
  try {
    FStore.ReadChanges();
  } catch (const std::exception& e) {
    h::Application().HandleException(e);
  }
}

void TPlannerLive::Watch(QSocketNotifier*& Notifier, int Socket, bool Write,
                         void (TPlannerLive::*Ready)()) {
  const QSocketNotifier::Type type = Write ? QSocketNotifier::Write : QSocketNotifier::Read;
  if (Notifier && Notifier->socket() == Socket && Notifier->type() == type) return;
  // The old socket is closed (or about to be): its notifier goes, once Qt is done with it,
  // since this may run inside its own signal.
  if (Notifier) {
    Notifier->setEnabled(false);
    Notifier->deleteLater();
    Notifier = nullptr;
  }
  if (Socket < 0) return;
  Notifier = new QSocketNotifier(Socket, type, this);
  connect(Notifier, &QSocketNotifier::activated, this, Ready);
}

void TPlannerLive::Update() {
  const int socket = FStore.ChangeSocket();
  if (socket >= 0) FShared = true;
  Watch(FNotifier, socket, false, &TPlannerLive::ReadChanges);
  bool write = false;
  const int connecting = FStore.ConnectSocket(write);
  Watch(FConnectNotifier, connecting, write, &TPlannerLive::Retry);
  // The timer is due at the next try, or at the deadline of the one under way.
  if (FStore.Online())
    FRetry.stop();
  else if (!FRetry.isActive() || FConnecting != (connecting >= 0))
    FRetry.start(FStore.RetryDelayMs());
  FConnecting = connecting >= 0;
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
