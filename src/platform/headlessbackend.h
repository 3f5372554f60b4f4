// The headless backend's side inside the machine.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"

// One item of the input script.
struct PcScriptItem {
  enum Kind : uint8_t { Event, Pause } kind = Event;
  PcInputEvent event;
  uint64_t pauseNs = 0;
  uint64_t until = 0;  // set when the pause reaches the front
  bool started = false;
};

// The headless backend's state: the script, the virtual clock, the counters
// of the rule that ends waits the script cannot end (platform/headless.h),
// the bells and the BIOS log. Each Pc has one; headlessStart resets it.
struct PcHeadless {
  std::deque<PcScriptItem> script;
  uint64_t now = 0;
  uint64_t lookCost = 1000;
  int exhausted = 0;
  int idleLooks = 0;
  uint64_t emptyLooks = 0;
  int bells = 0;
  std::string biosLog;
  std::string clipboard;     // the last text sent to the clipboard
  int takeBackRows = 0;      // headlessResizeOnTakeBack; 0: no change
  int takeBackCols = 0;
  // The graphics screen each time the program looked for input in a
  // graphics mode after it changed (what a terminal would have been shown).
  std::vector<GfxAdapter> shots;
  uint64_t shotGeneration = 0;
};

PcHeadless& pcHeadless(Pc& pc);
std::unique_ptr<PcBackend> makeHeadlessBackend(Pc& pc);
// Appends a line to the BIOS log (only the headless backend keeps it).
void headlessLog(Pc& pc, const std::string& line);
