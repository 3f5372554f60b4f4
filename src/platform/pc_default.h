// The process's default Pc.
#pragma once

#include "platform/pc.h"

// The process's default instance, for code that does not yet get one passed in.
Pc& pcDefault();
