// The headless backend's side inside the machine.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

std::unique_ptr<PcBackend> makeHeadlessBackend();
// Appends a line to the BIOS log (only the headless backend keeps it).
void headlessLog(const std::string& line);
