#include "server/KORVAComponent.h"

namespace korva {

TKORVAComponent::TKORVAComponent(host::TComponent* AOwner)
    : TKORVAClientImpl<host::TComponent>(AOwner) {
  SetIdentity(this, nullptr, this);
}

TKORVAComponent::~TKORVAComponent() {
  LeaveServerQuietly();
}

void TKORVAComponent::UpdateDesigner() {
  const auto& state = ComponentState();
  if (!state.Contains(host::csDesigning) || state.Contains(host::csUpdating)) return;
  // The host has no form designer to tell; designing and updating are still honoured so
  // a designer can be hooked in here.
}

} // namespace korva
