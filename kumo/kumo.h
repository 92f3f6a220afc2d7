#pragma once
// The whole engine API in one include.

#include "kumo/foundation/Log.h"
#include "kumo/platform/KumoVersion.h"
