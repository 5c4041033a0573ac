// Every action the engine offers, in one include.
#pragma once

#include "engine/action/Action.h"
#include "engine/action/Composite.h"
#include "engine/action/Ease.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
