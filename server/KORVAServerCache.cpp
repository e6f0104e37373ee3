#include "server/KORVAServerCache.h"

#include "server/KORVAServerComp.h"

#if KORVA_HAVE_HOST_TIMER
#include "host/controls/ExtCtrls.h"
#endif

namespace korva {

/// The cache's flush timer: the host timer when the build has one, its settings always.
class TKORVACacheTimer {
public:
  explicit TKORVACacheTimer(TKORVAServerCache* Cache) {
#if KORVA_HAVE_HOST_TIMER
    FTimer = std::make_unique<host::TTimer>(nullptr);
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer([Cache](TObject* Sender) { Cache->TimerOnTimer(Sender); });
#else
    (void)Cache;
#endif
  }
  void Set(bool Enabled, int Interval) {
    FEnabled = Enabled;
    FInterval = Interval;
#if KORVA_HAVE_HOST_TIMER
    FTimer->SetEnabled(false);
    FTimer->SetInterval(static_cast<unsigned>(Interval));
    FTimer->SetEnabled(Enabled);
#endif
  }
  bool FEnabled = false;
  int FInterval = 0;
#if KORVA_HAVE_HOST_TIMER
  std::unique_ptr<host::TTimer> FTimer;
#endif
};

TKORVAServerCache::TKORVAServerCache(TKORVAServer* Server)
    : FTimer(std::make_unique<TKORVACacheTimer>(this)), FServer(Server) {
  SetTimer(true, FTimedDelay);
}

TKORVAServerCache::~TKORVAServerCache() = default;

bool TKORVAServerCache::TimerEnabled() const { return FTimer->FEnabled; }
int TKORVAServerCache::TimerInterval() const { return FTimer->FInterval; }

void TKORVAServerCache::SetTimer(bool Enabled, int Interval) { FTimer->Set(Enabled, Interval); }

void TKORVAServerCache::SetCacheType(TKORVAServerCacheType Value) {
  if (Value == FCacheType) return;
  FCacheType = Value;
  SetTimer(Value == ctTimed, FTimer->FInterval);
  FlushServer();
}

void TKORVAServerCache::SetTimedDelay(int Value) {
  if (Value < 0) Value = 0;
  if (Value == FTimedDelay) return;
  FTimedDelay = Value;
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
  if (FTimer->FEnabled) SetTimer(FCacheType == ctTimed, FTimedDelay);
  FlushServer();
}

void TKORVAServerCache::FlushServer() {
  if (FServer) FServer->Flush(false);
}

void TKORVAServerCache::TimerOnTimer(TObject*) { FlushServer(); }

} // namespace korva
