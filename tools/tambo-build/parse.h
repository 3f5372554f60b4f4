// Reader of database sources. The format is described at the top of
// parse.cpp and in docs/source-format.md.
#pragma once

#include <string>
#include <string_view>

#include "source.h"

namespace tb {

class Parser {
 public:
  explicit Parser(Source& out) : src_(out) {}

  // Parses one source file's text and adds what it says to the source.
  // Stops at the first error, which names the file, line and column.
  bool parse(const std::string& fileName, std::string_view text, Diag& err);
  // Reads the file and parses it.
  bool parseFile(const std::string& path, Diag& err);

 private:
  Source& src_;
  int buttons_ = 0;
  int menuItems_ = 0;  // 0: no menu title yet
  int aboutLines_ = 0;
};

// Text helpers shared with the decompiler.
bool isPageName(std::string_view s);
// Key codes by name: F1..F10, Esc, Enter, Tab, Backspace, none.
bool keyByName(std::string_view s, int& code);
std::string keyName(int code);  // a name, a quoted character or the number

}  // namespace tb
