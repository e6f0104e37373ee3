// Forward declarations and shared small types of the scheduling data server library.
#pragma once

#include "host/core/Object.h"
#include "host/graphics/Color.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace korva {

using host::TObject;
using TDateTime = double; ///< days since 1899-12-30; fraction = time of day
using TDate = double;     ///< a date-time used for its whole days only
using TTime = double;     ///< a date-time used for its fraction only
using host::clDefault;
using host::TColor;

class TKORVAAppt;
class TKORVASched;
class TKORVAServer;
class TKORVAServerCache;
class TStateImageMap;
class TCustomImageMap;
class TKORVAClient;
class TKORVAControl;
class TKORVAComponent;
class TDragInfo;
class TKORVAHintProps;
class TKORVAHint;
class EKORVAServerError;

/// The codes appointments, schedules, the server and its clients send each other through
/// `Notify`. The ordinals are fixed (form files and message logs may show them).
enum class TKORVAServNotifyCode {
  sncDestroyAppt,         ///< 0: an appointment is being freed
  sncDestroySchedule,     ///< 1: a schedule is being freed
  sncLoadAppt,            ///< 2: a new appointment enters its server
  sncSchedLoadAppt,       ///< 3: reserved, never sent, ignored by everyone
  sncSchedUnloadAppt,     ///< 4: reserved, never sent, ignored by everyone
  sncPostAppt,            ///< 5: the appointment was posted (clears modified)
  sncDeleteAppt,          ///< 6: the appointment was deleted from storage
  sncRequestSchedule,     ///< 7: a client takes a schedule
  sncReleaseSchedule,     ///< 8: a client gives a schedule back
  sncConnectComponent,    ///< 9: a component attaches to a server
  sncDisconnectComponent, ///< 10: a component leaves a server
  sncConnectControl,      ///< 11: a control attaches to a server
  sncDisconnectControl,   ///< 12: a control leaves a server
  sncConnectAppt,         ///< 13: an appointment and a schedule connect
  sncDisconnectAppt,      ///< 14: an appointment and a schedule disconnect
  sncRefresh,             ///< 15: read again what you show / reloaded from storage
};
using enum TKORVAServNotifyCode;

/// A pair of times of day (only the fractions of the two values are read).
struct TTimeRange {
  TDateTime StartTime = 0;
  TDateTime EndTime = 0;
};
static_assert(sizeof(TTimeRange) == 16);

using TDynTimeRangeArray = std::vector<TTimeRange>;
using TDynApptArray = std::vector<TKORVAAppt*>;
using TDynSchedArray = std::vector<TKORVASched*>;

/// Server events; the sender is always the server.
using TSchedEvent = std::function<void(TObject* Sender, TKORVASched* Schedule)>;
using TApptEvent = std::function<void(TObject* Sender, TKORVAAppt* Appt)>;
/// FlushObj is a TKORVASched or a TKORVAAppt; FlushIt arrives true, false keeps the object.
using TFlushEvent = std::function<void(TObject* Sender, TObject* FlushObj, bool& FlushIt)>;
/// For the clients' own events that may replace the appointment they are given.
using TVarApptEvent = std::function<void(TObject* Sender, TKORVAAppt*& Appt)>;

/// How the cache frees objects nobody shows any more.
enum class TKORVAServerCacheType {
  ctNone,   ///< only a forced flush frees
  ctTimed,  ///< schedules unheld for `TimedDelay` ms are freed by the cache's timer
  ctBuffer, ///< the `BufferCount` most recently released schedules are kept
};
using enum TKORVAServerCacheType;

/// The appointment states that have a picture in the server's state image map.
enum class TStatePic { spAlarmEnabled, spAlarmDisabled, spShared, spRecurring, spModified };
using enum TStatePic;

/// What a hint currently describes.
enum class TKORVAHintType { shtAppt, shtStartEnd, shtCell };
using enum TKORVAHintType;

/// The number of the request-refresh message every client control accepts; its first
/// parameter carries a TKORVASched (or null for all schedules).
inline constexpr unsigned CN_REQUESTREFRESH = 0xBD01;

} // namespace korva
