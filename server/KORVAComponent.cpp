#include "server/KORVAComponent.h"

#include "host/controls/Forms.h"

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
  auto* form = dynamic_cast<host::TCustomForm*>(Owner());
  if (!form || !form->Designer()) return;
  // Marking the form modified is a courtesy to the designer; its failure must not undo
  // the change the component just made.
  try {
    form->Designer()->Modified();
  } catch (...) {
  }
}

} // namespace korva
