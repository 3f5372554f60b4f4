// The history stack: the places the back command returns to. 16 entries;
// when full, entries 0 and 1 (start-up's "leave" and "home") stay and the
// oldest of the others is dropped. Entries are never cleared, so a pop at
// the bottom gives entry 0 again.
//
// The table lives in the working heap (dos/heap.h) and is allocated on the
// first push; without memory a push is dropped. The stack is a History
// record owned by the caller; histFree releases its table.
#pragma once

#include <cstdint>

#include "ui/pageview.h"
#include "ui/vid.h"

inline constexpr int kHistMax = 16;

// One place: the database by its file-list index, the command code to return
// to, the link that had the cursor (-1 none), the top line, the transition
// kind of the page change (0 plain, 1 and 2 wipes, 3 zoom, 4 none) and the
// origin of a zoom (kind 3; else all 0).
struct HistRec {
  std::int16_t database = 0;
  std::int16_t code = 0;
  std::int16_t link = -1;
  std::int16_t topLine = 0;
  std::uint16_t kind = 0;
  VidRect rect{};
};

// The history stack: its working-heap table (kHistMax entries, null until the
// first push), the entries in use and the copy of the newest one.
struct History {
  HistRec* table = nullptr;
  int count = 0;
  HistRec newest;
};

struct Config;
struct Heap;
class Kernel;
struct Ui;
struct Features;

// Pushes a place of the current file f.current onto f.history (the file is
// added to f.fileList when it is not listed yet). When the file cannot be
// listed, the entry's code becomes -2 (leave the viewer). rect null: no zoom
// origin.
void histPush(Features& f, Heap& heap, int code, int link, int topLine, int kind,
              const VidRect* rect = nullptr);

// Makes the entry below the top of f.history the newest entry (the bottom
// entry stays when the stack is at its bottom) and, when that entry names
// another database than the open one, opens it through f.fileList. 0, or the
// error of fileOpenEntry (the entry is the newest one all the same). Nothing
// (0) without a table.
int histPop(PageView& view, Features& f, Kernel& kernel, Config& config, Heap& heap, Ui& ui);

// Releases the table; count 0, the newest entry cleared.
void histFree(History& h, Heap& heap);

// The copy of the entry last pushed or popped (the page transition and the
// restore of link and top line read it; the viewer may change its kind).
HistRec& histNewest(History& h);

int histCount(const History& h);
// Entry i of the table (0 the bottom), also beyond the count while the
// table exists; null for i outside 0..15 or without a table.
const HistRec* histEntry(const History& h, int i);
