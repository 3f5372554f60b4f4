// The example database of 96 bytes as a writer model: one page whose only
// line is "Index", coded with the dictionary word "index", and topic -8
// leading to it. Shared by the kernel tests and the fuzz seeds.
#pragma once

#include "kernel/dbwrite.h"

inline DbwDatabase exampleDatabase() {
  DbwDatabase db;
  db.name = "Demo";
  db.topics = {{-8, 0}};
  DbwPage page;
  page.lines = {"Index"};
  db.pages = {page};
  db.options.words = {"index"};
  return db;
}
