// Everything of the core layer in one include.
#pragma once

#include "host/core/ChangeLink.h"
#include "host/core/Collection.h"
#include "host/core/Component.h"
#include "host/core/Exception.h"
#include "host/core/Guard.h"
#include "host/core/List.h"
#include "host/core/Object.h"
#include "host/core/Set.h"
#include "host/core/StringList.h"
#include "host/core/Text.h"
