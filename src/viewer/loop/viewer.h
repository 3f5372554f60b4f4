// The page viewer's entry operations: start it on a start-up record, run it
// from a command code until the user leaves, and close it.
//
// The viewer is driven by one command code (ui/cmdcodes.h): zero and
// positive values are page numbers, the negative ones commands or topic
// codes that reach the page loader through the database's topic map.
#pragma once

#include "config/settings.h"
#include "ui/cmdcodes.h"

struct Session;

// Result codes of viewerInit and viewerRun besides the kernel's own.
enum : int {
  viewOk = 0,
  viewNoDatabase = 1,    // no start database named
  viewNoMemory = 4,      // the kernel heap is smaller than the database needs
  viewNotStarted = 6,    // the viewer was not initialised
  viewNoHome = 7,        // the database has no page for the home code -8
  viewStartedTwice = 8,  // viewerInit called twice
  viewSmallWindow = 10,  // the window has fewer than 8 rows
};

// Copies the start-up record into the live record, sets up the screen and
// opens the start database (manStartupFile) with its home page loaded.
int viewerInit(Session& s, const Settings& start);

// Runs the viewer from code until the user leaves (0) or an error ends the
// run. Code 0 resumes at the start page of the last run.
int viewerRun(Session& s, int code);

// Closes the database; 6 when the viewer was not initialised.
int viewerDone(Session& s);

// The title page to start with: the database's page for -10, or for -9 when
// -10 is not mapped or this screen cannot show it; -9 itself when neither
// is mapped.
int viewerTitlePage(Session& s);

// The topic text that the look-up command -21 looks up (at most 63
// characters kept).
void viewerSetTopicText(Session& s, const char* text);

// The text file (a full name) whose page a run from the code -24 shows
// first, over the start database: going back from it leads to the
// database's home page. Used by that run only; empty or null: none.
void viewerSetStartText(Session& s, const char* path);
