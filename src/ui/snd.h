// The bell (snd*): declared with the screen layer in ui/vid.h.
#pragma once

#include "ui/vid.h"
