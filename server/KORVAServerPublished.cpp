// Published properties of the data server, its cache settings, its state image map and
// the two client bases, in their published order, for form files.
#include "host/graphics/ImageList.h"
#include "host/stream/ClassInfo.h"
#include "server/KORVAComponent.h"
#include "server/KORVAControl.h"
#include "server/KORVAServerCache.h"
#include "server/KORVAServerComp.h"
#include "server/KORVAStateImageMap.h"

#include <limits>

namespace korva {

namespace {

using host::RegisterClass;
using host::RegisterEnum;
// Upper end of the ranges below, so in practice only their lower ends, 0 or -1, shut out a value
// that an int can hold.
constexpr long long IntMax = std::numeric_limits<int>::max();

// Registration is a side effect of initialising this constant: the lambda is called on the spot,
// once, during static initialisation. Nothing outside can refer to the constant, so the object
// file has to be linked in for its own sake; a linker picking it from a static library may
// otherwise leave it out.
const bool Registered = [] {
  // The names stand in the order of the enumerators, so ctBuffer, with ordinal 2, takes the third
  // one. A new cache type needs its name at the matching position.
  RegisterEnum<TKORVAServerCacheType>({"ctNone", "ctTimed", "ctBuffer"});

  // The setters would turn a negative delay or count into 0; a file never holds one.
  RegisterClass<TKORVAServerCache>()
      .Enum("CacheType", &TKORVAServerCache::CacheType, &TKORVAServerCache::SetCacheType, ctTimed)
      .Int("TimedDelay", &TKORVAServerCache::TimedDelay, &TKORVAServerCache::SetTimedDelay, 30000)
      .Range(0, IntMax)
      .Int("BufferCount", &TKORVAServerCache::BufferCount, &TKORVAServerCache::SetBufferCount, 7)
      .Range(0, IntMax);

  // Picture indexes, always written; -1 is "no picture".
  RegisterClass<TStateImageMap>()
      .Int("AlarmEnabled", &TStateImageMap::AlarmEnabled, &TStateImageMap::SetAlarmEnabled)
      .Range(-1, IntMax)
      .Int("AlarmDisabled", &TStateImageMap::AlarmDisabled, &TStateImageMap::SetAlarmDisabled)
      .Range(-1, IntMax)
      .Int("Shared", &TStateImageMap::Shared, &TStateImageMap::SetShared)
      .Range(-1, IntMax)
      .Int("Recurring", &TStateImageMap::Recurring, &TStateImageMap::SetRecurring)
      .Range(-1, IntMax)
      .Int("Modified", &TStateImageMap::Modified, &TStateImageMap::SetModified)
      .Range(-1, IntMax);

  // The order of the calls is the published order. The default given for AlwaysPost has to agree
  // with the initial value of FAlwaysPost, false. StateImages and CustomImages are references to
  // lists the server does not own, set through their setters; StateImageMap and Cache are objects
  // the server owns and are given with a getter only, so their properties, registered above, apply
  // to the existing objects.
  RegisterClass<TKORVAServer, host::TComponent>()
      .Bool("AlwaysPost", &TKORVAServer::AlwaysPost, &TKORVAServer::SetAlwaysPost, false)
      .Event("OnNeedAppts", &TKORVAServer::OnNeedAppts)
      .Event("OnRefreshAppt", &TKORVAServer::OnRefreshAppt)
      .Event("OnRefreshSched", &TKORVAServer::OnRefreshSched)
      .Event("OnRefreshAll", &TKORVAServer::OnRefreshAll)
      .Event("OnPostAppt", &TKORVAServer::OnPostAppt)
      .Event("OnDeleteAppt", &TKORVAServer::OnDeleteAppt)
      .Ref("StateImages", &TKORVAServer::StateImages, &TKORVAServer::SetStateImages)
      .Ref("CustomImages", &TKORVAServer::CustomImages, &TKORVAServer::SetCustomImages)
      .Object("StateImageMap", &TKORVAServer::StateImageMap)
      .Object("Cache", &TKORVAServer::Cache)
      .Event("OnFlush", &TKORVAServer::OnFlush)
      .Event("OnCreateAppt", &TKORVAServer::OnCreateAppt)
      .Event("OnDestroyAppt", &TKORVAServer::OnDestroyAppt)
      .Event("OnCreateSchedule", &TKORVAServer::OnCreateSchedule)
      .Event("OnDestroySchedule", &TKORVAServer::OnDestroySchedule);

  RegisterClass<TKORVAComponent, host::TComponent>().Ref("Server", &TKORVAComponent::Server,
                                                         &TKORVAComponent::SetServer);
  // Registered apart from TKORVAComponent because its host base is a different one,
  // TCustomControl.
  RegisterClass<TKORVAControl, host::TCustomControl>().Ref("Server", &TKORVAControl::Server,
                                                           &TKORVAControl::SetServer);
  // The value carries no result; it only gives the constant something to be initialised with.
  return true;
}();

} // namespace

} // namespace korva
