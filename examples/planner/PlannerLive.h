// The planner's window shared with other planners: the store's change socket is watched
// by Qt's event loop (nothing polls), so another planner's change is shown as soon as it
// arrives; an unreachable database is tried again on a timer, with the store's growing
// delay, each try driven by its socket's notifier without waiting for it (the window
// stays responsive while the database does not answer); and the status bar says whether
// the database can be reached and how many changes wait for it.
#pragma once

#include "PlannerStorage.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

class QLabel;
class QSocketNotifier;
class QStatusBar;

namespace planner {

class TPlannerLive : public QObject {
public:
  /// Watches Store (connected to the window's server) and reports in Bar. Store must
  /// outlive this object.
  TPlannerLive(TPlannerStorage& Store, QStatusBar* Bar);
  ~TPlannerLive() override;
  /// What the status bar says of the connection (empty for a database of one planner).
  QString StatusText() const;

private:
  /// Follows the store: a notifier on its socket, the retry timer, the status text.
  void Update();
  void Retry();
  void ReadChanges();
  TPlannerStorage& FStore;
  /// Replaces Notifier by one on Socket (none for -1) unless it watches that already.
  void Watch(QSocketNotifier*& Notifier, int Socket, bool Write, void (TPlannerLive::*Ready)());
  QSocketNotifier* FNotifier = nullptr;        ///< the change socket
  QSocketNotifier* FConnectNotifier = nullptr; ///< a reconnect under way
  bool FConnecting = false;
  bool FShared = false; ///< a socket was seen: other planners share the database
  QTimer FRetry;
  QLabel* FLabel = nullptr;
};

} // namespace planner
