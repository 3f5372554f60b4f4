// The mouse calls (mou*): declared with the keyboard in ui/kbd.h.
#pragma once

#include "ui/kbd.h"
