// TKORVAComponent: the base of non-visual clients of a data server (the printers).
#pragma once

#include "host/core/Component.h"
#include "server/KORVAClient.h"

namespace korva {

/// A non-visual client: it is given a `Server`, requests schedules by name and day and
/// is told through `RefreshComponent` when one of them changed. Like its server, it is
/// used on the event loop's thread only.
class TKORVAComponent : public TKORVAClientImpl<host::TComponent> {
public:
  explicit TKORVAComponent(host::TComponent* AOwner);
  /// Leaves the server, releasing every schedule held.
  ~TKORVAComponent() override;
  /// Called for every sncRefresh; does nothing here.
  virtual void RefreshComponent() {}
  /// Designing and not updating: tells the designer of the owning form that the form
  /// changed, swallowing its errors.
  void UpdateDesigner();

protected:
  void ClientRefresh() override { RefreshComponent(); }
};

} // namespace korva
