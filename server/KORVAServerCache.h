// TKORVAServerCache: when the server frees schedules and appointments nobody shows.
#pragma once

#include "host/core/Object.h"
#include "server/KORVAServerFwd.h"

#include <memory>

namespace korva::host {
class TTimer;
}

namespace korva {

/// The server's cache settings (its `Cache` property). `ctTimed` frees schedules unheld
/// for `TimedDelay` ms at the ticks of an owned timer that runs exactly while the type is
/// `ctTimed`; `ctBuffer` keeps the `BufferCount` schedules released last; `ctNone` frees
/// only on a forced flush. Every change of a setting flushes the server. The timer ticks
/// from the event loop, on its thread, never inside a handler.
class TKORVAServerCache : public host::TPersistent {
public:
  explicit TKORVAServerCache(TKORVAServer* Server);
  ~TKORVAServerCache() override;

  TKORVAServerCacheType CacheType() const { return FCacheType; }
  void SetCacheType(TKORVAServerCacheType Value);
  /// Milliseconds; a negative value becomes 0. Default 30000.
  int TimedDelay() const { return FTimedDelay; }
  void SetTimedDelay(int Value);
  /// A negative value becomes 0. Default 7.
  int BufferCount() const { return FBufferCount; }
  void SetBufferCount(int Value);
  TKORVAServer* Server() const { return FServer; }

  /// Whether the flush timer runs, and its interval in milliseconds.
  bool TimerEnabled() const;
  int TimerInterval() const;

  /// From another cache: its three settings. A running timer restarts with the new delay
  /// and stays on only for `ctTimed`; a stopped one stays stopped (with its old interval)
  /// whatever the new type. Then the server is flushed. Other sources go to the base.
  void Assign(const host::TPersistent* Source) override;
  /// `Server->Flush(false)` when a server is assigned.
  virtual void FlushServer();
  /// The timer's tick: `FlushServer`.
  virtual void TimerOnTimer(TObject* Sender);

private:
  void SetTimer(bool Enabled, int Interval);

  TKORVAServerCacheType FCacheType = ctTimed;
  int FTimedDelay = 30000;
  int FBufferCount = 7;
  std::unique_ptr<host::TTimer> FTimer;
  TKORVAServer* FServer;
};

} // namespace korva
