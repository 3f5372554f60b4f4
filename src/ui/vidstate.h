// The screen layer's module state (Ui::vid), shared by its source files.
#pragma once

#include <cstdint>

#include "ui/vid.h"

struct VidModule {
  VidState state;
  uint16_t writeSegment = 0;  // 0 until the state has been queried
  int snow = 0;
  VidRect clip{};
  int beepDisabled = 0;
  // The saved whole screen (a VidSave block in the working heap).
  uint8_t* screenSave = nullptr;
  uint16_t screenCursorShape = 0;
  uint16_t screenCursorPos = 0;
  int screenBlinkOff = 0;
};

// One cell by row and column, through the linear video memory.
void vidCellStore(Ui& ui, int row, int col, uint16_t cell);
uint16_t vidCellLoad(Ui& ui, int row, int col);
