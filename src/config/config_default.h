// The process's default configuration state.
#pragma once

#include "config/settings.h"

// The process's default instance for code that does not yet get one passed in.
Config& configDefault();
