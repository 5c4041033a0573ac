// The event log is an engine service now (engine/core/EventLog.h); this name stays for
// the front-ends that include it from here.
#pragma once

#include "engine/core/EventLog.h"
