// The visited list: the last 20 distinct page titles shown, oldest first,
// each with the file-list index of its database and the page code it was
// shown under. The History List page offers it.
//
// Titles are copies in the working heap (dos/heap.h); without heap memory a
// page is not recorded.
#pragma once

inline constexpr int kVisitedMax = 20;

// Records a page shown under code. An entry with exactly this title is moved
// to the end unchanged (its code and database stay); otherwise, with 20
// entries held, the oldest is dropped and a new one appended for the current
// file (see fileCurrentIndex).
void visitedAdd(int code, const char* title);

int visitedCount();
// Entry i (0 the oldest); -1, -1, null and null for an index outside the
// list.
int visitedDatabase(int i);
int visitedCode(int i);
const char* visitedTitle(int i);
// The file-list title of entry i's database.
const char* visitedDatabaseName(int i);

// Forgets every entry (releasing the titles).
void visitedClear();
