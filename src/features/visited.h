// The visited list: the last 20 distinct page titles shown, oldest first,
// each with the file-list index of its database and the page code it was
// shown under. The History List page offers it.
//
// Titles are copies in the working heap (dos/heap.h); without heap memory a
// page is not recorded. The list is a Visited record owned by the caller;
// visitedClear releases its titles.
#pragma once

inline constexpr int kVisitedMax = 20;

struct Heap;
struct Features;
struct FileList;

// One page shown: its database's file-list index, its code and its title.
struct Visit {
  int database = -1;
  int code = 0;
  char* title = nullptr;  // working-heap copy
};

struct Visited {
  Visit visits[kVisitedMax];
  int count = 0;
};

// Records a page shown under code in f.visited. An entry with exactly this
// title is moved to the end unchanged (its code and database stay);
// otherwise, with 20 entries held, the oldest is dropped and a new one
// appended for the current file f.current (see fileCurrentIndex).
void visitedAdd(Features& f, Heap& heap, int code, const char* title);

int visitedCount(const Visited& v);
// Entry i (0 the oldest); -1, -1, null and null for an index outside the
// list.
int visitedDatabase(const Visited& v, int i);
int visitedCode(const Visited& v, int i);
const char* visitedTitle(const Visited& v, int i);
// The title in fl of entry i's database.
const char* visitedDatabaseName(const Visited& v, const FileList& fl, int i);

// Forgets every entry (releasing the titles).
void visitedClear(Visited& v, Heap& heap);
