// The unit KORVAServer: the scheduling data server, its appointments and schedules, the
// cache and image maps, the client bases and the hint window.
#pragma once

#include "server/KORVAAppt.h"
#include "server/KORVAClient.h"
#include "server/KORVAComponent.h"
#include "server/KORVAControl.h"
#include "server/KORVACustomImageMap.h"
#include "server/KORVAHint.h"
#include "server/KORVASched.h"
#include "server/KORVAServerCache.h"
#include "server/KORVAServerComp.h"
#include "server/KORVAServerError.h"
#include "server/KORVAServerFwd.h"
#include "server/KORVAStateImageMap.h"
#include "server/KORVAVersion.h"
