// Writing the source of a database file, and the --info report.
#pragma once

#include <string>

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

// The report of --info.
bool infoDatabase(const std::string& path, std::string& out, std::string& error);

// Opens a database with a kernel heap of the largest size; false with a
// reason when it cannot be opened.
bool openDatabase(const std::string& path, std::string& error);

}  // namespace tb
