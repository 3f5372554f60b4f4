// The process's default Kernel, for code that does not yet get one passed in.
#pragma once

#include "kernel/kernel.h"

Kernel& kernelDefault();
