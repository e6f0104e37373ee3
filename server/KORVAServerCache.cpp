/*
 * Holds the settings TKORVAServer::Flush reads and triggers that flush from timer ticks or changed
 * settings. Setters store the new value before flushing, because the server reads it back from
 * here. Timer restarts go through SetTimer.
 */
#include "server/KORVAServerCache.h"

#include "server/KORVAServerComp.h"

#include "host/controls/ExtCtrls.h"

namespace korva {

TKORVAServerCache::TKORVAServerCache(TKORVAServer* Server)
    : FTimer(std::make_unique<host::TTimer>(nullptr)), FServer(Server) {
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer([this](TObject* Sender) { TimerOnTimer(Sender); });
  SetTimer(true, FTimedDelay);
}

TKORVAServerCache::~TKORVAServerCache() = default;

bool TKORVAServerCache::TimerEnabled() const {
  return FTimer->Enabled();
}
int TKORVAServerCache::TimerInterval() const {
  return static_cast<int>(FTimer->Interval());
}

void TKORVAServerCache::SetTimer(bool Enabled, int Interval) {
  FTimer->SetEnabled(false);
  FTimer->SetInterval(static_cast<unsigned>(Interval));
  FTimer->SetEnabled(Enabled);
}

void TKORVAServerCache::SetCacheType(TKORVAServerCacheType Value) {
  if (Value == FCacheType) return;
  FCacheType = Value;
  SetTimer(Value == ctTimed, TimerInterval());
  FlushServer();
}

void TKORVAServerCache::SetTimedDelay(int Value) {
  // Clamped before the comparison, so -5 on a delay of 0 changes nothing. Flush casts the delay to
  // unsigned, where -1 would become 4294967295 ms.
  if (Value < 0) Value = 0;
  if (Value == FTimedDelay) return;
  FTimedDelay = Value;
  // Stored even while the timer is off: SetCacheType later reuses the timer's own interval.
  SetTimer(false, Value);
  if (FCacheType == ctTimed) {
    SetTimer(true, Value);
    FlushServer();
  }
}

void TKORVAServerCache::SetBufferCount(int Value) {
  if (Value < 0) Value = 0;
  if (Value == FBufferCount) return;
  FBufferCount = Value;
  if (FCacheType == ctBuffer) FlushServer();
}

void TKORVAServerCache::Assign(const host::TPersistent* Source) {
  auto* src = dynamic_cast<const TKORVAServerCache*>(Source);
  if (!src) {
    host::TPersistent::Assign(Source);
    return;
  }
  FCacheType = src->FCacheType;
  FTimedDelay = src->FTimedDelay;
  FBufferCount = src->FBufferCount;
  if (TimerEnabled()) SetTimer(FCacheType == ctTimed, FTimedDelay);
  FlushServer();
}

void TKORVAServerCache::FlushServer() {
  // Not forced, so the server returns at once under `ctNone`.
  if (FServer) FServer->Flush(false);
}

void TKORVAServerCache::TimerOnTimer(TObject*) {
  // With a 30000 ms delay, a schedule released 1000 ms after a tick is only 29000 old at the next
  // and waits for the one after, unless another flush intervenes.
  FlushServer();
}

} // namespace korva
