// Writing the source of a database file, and the --info report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/kernel.h"

namespace tb {

struct DecompileOptions {
  std::string pictureDir = ".";  // where the pictures' PNG files go
  std::string pictureStem;       // their names begin with this
};

// Opens the database and writes its source into `out`. Pictures are
// written as PNG files. Returns false with a reason in `error`; `warnings`
// collects what could not be written exactly.
bool decompileDatabase(const std::string& path, const DecompileOptions& opt, std::string& out,
                       std::string& warnings, std::string& error);

// The report of --info. False with a reason in `error` when the file
// cannot be opened (`out` empty) or when a page cannot be loaded (`out`
// holds the whole report, each such page marked).
bool infoDatabase(const std::string& path, std::string& out, std::string& error);

// A kernel and the heap of the largest size that it reads a database with.
struct Database {
  Kernel kernel;
  std::vector<std::uint8_t> heap = std::vector<std::uint8_t>(65535);
};

// Opens the database in db.kernel; false with a reason when it cannot be
// opened.
bool openDatabase(Database& db, const std::string& path, std::string& error);

}  // namespace tb
