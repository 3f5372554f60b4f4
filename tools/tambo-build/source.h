// The in-memory form of a database source: what the parser reads from the
// source text and the decompiler writes back. Text is already code page
// 437; every element remembers where it was written so that later checks
// can name the file, line and column.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "picture.h"

namespace tb {

struct SrcLoc {
  std::string file;
  int line = 0;    // from 1
  int column = 0;  // from 1, in characters
};

// "file:line:column: message".
struct Diag {
  SrcLoc at;
  std::string message;
  std::string text() const;
};

// A link or button target: a page name, or a number (a page number, a topic
// code such as -8, or a command code such as -4).
struct SrcTarget {
  bool isName = false;
  std::string name;
  int number = 0;
  SrcLoc at;
};

struct SrcLink {
  int line = 0;    // page line, from 0
  int column = 0;  // from 0
  int length = 0;
  int kind = 0;    // 0..7
  SrcTarget target;
  bool isExplicit = false;  // written as an @link directive
  SrcLoc at;
};

struct SrcHighlight {
  int line = 0;
  int column = 0;
  int length = 0;
  int kind = 1;
  bool isExplicit = false;
  SrcLoc at;
};

// A settings or page value. Values written with a helper directive
// (@button, @menu, @item, @separator) are kept as their fields and turned
// into the fixed-column value text once the page names are known.
enum class SrcHelper { none, button, menuTitle, menuItem, separator };

struct SrcKeyValue {
  std::string key;    // CP437
  std::string value;  // CP437; for helpers: the label or item text, '&' already taken out
  SrcLoc at;
  SrcHelper helper = SrcHelper::none;
  SrcTarget target;   // helpers: the command
  int keyCode = 0;   // helpers: the key code
  int hot = 0;        // helpers: the hot character (0 none)
  int mark = 0;       // helpers: offset of the hot character in the text
};

struct SrcPicture {
  std::string path;  // as written (relative to the source file's folder)
  std::string resolved;
  Placement where;
  SrcLoc at;
};

struct SrcPage {
  std::string name;
  SrcLoc at;
  std::string title;  // CP437
  std::uint32_t flags = 0;
  std::uint16_t tag = 0;  // the page info word w0
  std::vector<std::string> lines;  // CP437
  std::vector<SrcLoc> lineAt;
  std::vector<SrcLink> links;
  std::vector<SrcHighlight> highlights;
  std::vector<SrcKeyValue> values;
  std::vector<SrcPicture> pictures;
};

struct SrcTopic {
  int code = 0;
  SrcTarget target;
  SrcLoc at;
};

struct Source {
  std::string firstFile;  // the first source file read: where a whole-database finding points
  std::string name;  // CP437
  SrcLoc nameAt;
  std::vector<SrcKeyValue> settings;  // in block order, the helpers already turned into values
  std::vector<SrcTopic> topics;
  std::vector<SrcPage> pages;
  std::map<std::string, int> pageIndex;  // page name -> page number
};

// Page flag names in the order the decompiler writes them.
struct FlagName {
  const char* name;
  std::uint32_t bit;
};
extern const FlagName kFlagNames[8];

}  // namespace tb
