// The process's default feature records.
#pragma once

#include "features/features.h"

// The process's default instance for code that does not yet get one passed in.
Features& featuresDefault();
