// The references inside an Info node's text: menu entries and `*note`
// cross-references, and the embedded constructs (images, index markers)
// that the text carries between 00h 08h brackets.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

struct InfoRef {
  std::size_t labelStart = 0;  // byte offsets into the text the reference was found in
  std::size_t labelEnd = 0;
  std::string label;           // whitespace collapsed
  std::string target;          // "(file)node" or "node", whitespace collapsed
  bool menu = false;           // a menu entry (else a cross-reference)
  bool indexEntry = false;     // a menu entry followed by "(line N)"
  int line = 0;                // that N (line 1 is the node's header line), 0 without
};

// The node text without the bracketed constructs: an image becomes the note
// "[image left out: FILE]", anything else (index markers) nothing.
struct InfoCleanText {
  std::string text;
  bool indexMarker = false;  // the text said it is an index node
  std::size_t pictures = 0;
};
InfoCleanText infoCleanText(std::string_view body);

// Collapses runs of white space (newlines included) to one space and trims.
std::string infoCollapse(std::string_view s);

// The menu entries (after a "* Menu:" line) and the cross-references of a
// cleaned node text, in text order.
std::vector<InfoRef> infoFindRefs(std::string_view text);

// Splits "(file)node" into its two parts; `file` is empty when none is named.
void infoSplitTarget(const std::string& target, std::string& file, std::string& node);

}  // namespace tb
