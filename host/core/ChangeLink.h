// TChangeLink: a subscription to another object's changes (an image list tells the
// controls that draw from it). Either side may be freed first.
#pragma once

#include "host/core/Object.h"

#include <vector>

namespace korva::host {

class TChangeLinkSource;

class TChangeLink : public TObject {
public:
  ~TChangeLink() override;
  /// The object this link listens to, or null.
  TChangeLinkSource* Sender() const { return FSender; }
  /// Called by the source after each change; the base raises OnChange.
  virtual void Change() {
    if (OnChange) OnChange(this);
  }
  TNotifyEvent OnChange;

private:
  friend class TChangeLinkSource;
  TChangeLinkSource* FSender = nullptr;
};

/// The side that changes. Derive from it beside TComponent (or any class) and call
/// `NotifyChangeLinks` after every change.
class TChangeLinkSource {
public:
  TChangeLinkSource() = default;
  TChangeLinkSource(const TChangeLinkSource&) = delete;
  TChangeLinkSource& operator=(const TChangeLinkSource&) = delete;
  virtual ~TChangeLinkSource();

  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);
  int ChangeLinkCount() const { return static_cast<int>(FLinks.size()); }

protected:
  /// Calls `Change` on every registered link. A link unregistered by a handler is
  /// skipped; one registered by a handler waits for the next change.
  void NotifyChangeLinks();

private:
  std::vector<TChangeLink*> FLinks;
};

} // namespace korva::host
