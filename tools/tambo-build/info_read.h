// Reading an Info manual: the main file, plain or gzip-compressed, and the
// parts its indirect table names; its nodes with their pointers, and the
// anchors of its tag table.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

struct InfoNode {
  std::string name;              // as in the node's header line (bytes of the file)
  std::string next, prev, up;    // the pointers, empty when the header has none
  std::string body;              // the text after the header line
  std::string part;              // the file the node was read from
};

struct InfoManual {
  std::string file;                          // the manual's own name: "find" for find.info.gz
  std::vector<InfoNode> nodes;               // in file order
  std::map<std::string, std::string> anchors;  // anchor name -> the node it stands in
  bool latin1 = false;                       // the text is ISO 8859-1, not UTF-8
};

// The contents of a file as read: gzip data (one or more members) is
// inflated, anything else taken as it is. False with a message when the
// gzip data is damaged or ends early, or inflates to more than 512 MiB.
bool infoInflate(std::string_view bytes, std::string& out, std::string& error);

// Hands back the text of the part named in the indirect table.
using InfoPartReader = std::function<bool(const std::string& name, std::string& text, std::string& error)>;

// Parses the main file's text `text` (already inflated), reading the parts
// through `readPart` when the manual is split. False with a message naming
// the file and line when the text holds no node or a node header is
// malformed, or a part cannot be read.
bool infoParse(std::string_view text, const std::string& fileName, const InfoPartReader& readPart,
               InfoManual& out, std::string& error);

// Reads the manual at `path` (FILE.info or FILE.info.gz); its parts are
// looked for beside it, compressed or not.
bool infoReadFile(const std::string& path, InfoManual& out, std::string& error);

}  // namespace tb
