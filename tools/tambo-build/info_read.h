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

// The most text an Info manual is imported with, its main file and parts
// together, as inflated: twice as much as the largest manuals hold (a few
// MB), and little enough that an import of that much stays within 256 MB
// of memory, whatever the text is made of.
inline constexpr std::size_t infoTextMax = std::size_t{12} << 20;

// The contents of a file as read: gzip data (one or more members) is
// inflated, anything else taken as it is. False with a message when the
// gzip data is damaged or ends early, or inflates to more than `limit`.
bool infoInflate(std::string_view bytes, std::string& out, std::string& error,
                 std::size_t limit = std::size_t{512} << 20);

// The text of one file of a manual, inflated as it is read when it is gzip
// data. Refused, with a reason: anything but a regular file (a FIFO, a
// device, a folder; the open never waits), and text that would bring `used`
// past `limit` (a file too large to hold less is refused unread). `used`
// grows by the text's size.
bool infoReadText(const std::string& path, std::size_t& used, std::size_t limit, std::string& out,
                  std::string& error);

// Hands back the text of the part named in the indirect table.
using InfoPartReader = std::function<bool(const std::string& name, std::string& text, std::string& error)>;

// Parses the main file's text `text` (already inflated), reading the parts
// through `readPart` when the manual is split. False with a message naming
// the file and line when the text holds no node or a node header is
// malformed, or a part cannot be read.
bool infoParse(std::string_view text, const std::string& fileName, const InfoPartReader& readPart,
               InfoManual& out, std::string& error);

// Reads the manual at `path` (FILE.info or FILE.info.gz); its parts are
// looked for beside it, compressed or not. Its files together may hold at
// most `limit` bytes of text.
bool infoReadFile(const std::string& path, InfoManual& out, std::string& error,
                  std::size_t limit = infoTextMax);

}  // namespace tb
