// From a read Info manual to the database writer's model: a page per node
// (more when a node is larger than a page may be), links for the pointers,
// the menu entries and the cross-references, the index nodes' terms on the
// index page, small pages for references into other manuals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "info_read.h"
#include "kernel/dbwrite.h"

namespace tb {

struct InfoLayout {
  std::size_t pageBytes = 24000;   // text of one node page at most (bytes, links counted)
  std::size_t indexBytes = 96000;  // the same for an index page
  // The page window's text width the lines are fitted to: wider lines are
  // wrapped, the pointer line too, and a node too large for one page is cut
  // at a blank line, its parts naming each other (page values PrevPart and
  // NextPart) so that scrolling runs on from one to the next. 0: lines are
  // kept as the manual has them, cut every 132 characters.
  std::size_t width = 0;
};

struct InfoStats {
  std::size_t nodes = 0;
  std::size_t nodePages = 0;       // pages the nodes became (parts included)
  std::size_t indexTerms = 0;
  std::size_t indexPages = 0;      // the first is topic -7
  std::size_t otherPages = 0;      // pages for nodes of other manuals or missing nodes
  std::size_t pictures = 0;        // images left out
  InfoLayout layout;               // what the written database was laid out with
  std::size_t builds = 0;          // layouts written by the writer to get there
};

// Fills `db` (pages, topics -8 and -7, name). False with a message when the
// manual needs more pages than a database holds.
bool infoToDatabase(const InfoManual& manual, const InfoLayout& layout, DbwDatabase& db,
                    InfoStats* stats, std::string& error);

// infoToDatabase and the writer: while the writer finds a page too large for
// the kernel's heap, or the heap need passes the viewer's kernel block of
// 65,280 bytes, the kind of page that is largest (node pages or index
// pages) is laid out smaller and built again: as much smaller as the heap
// need is above the block, when the writer says by how much, so that one
// more build is mostly enough. `width` is the layout's width.
bool infoBuild(const InfoManual& manual, bool compress, std::vector<std::uint8_t>& bytes,
               InfoStats* stats, std::string& error, std::size_t width = 0);

}  // namespace tb
