// A manual whose home page is a command page (it would run "echo
// YOU-RAN-IT"): the fixture of the tests that a refused or never-run
// command page leads somewhere else. Header only; the test programs that
// use it link the database writer.
#pragma once

#include "kernel/dbwrite.h"

namespace tsupport {

inline DbwDatabase commandHomeDatabase() {
  DbwDatabase db;
  db.name = "Home runs";
  DbwPage home;
  home.title = "Runs";
  home.flags = dbwPageCommand;
  home.lines = {"not shown"};
  home.values = {{"_rA", "Necho YOU-RAN-IT"}};
  db.pages.push_back(home);
  db.topics = {{-8, 0}};
  return db;
}

}  // namespace tsupport
