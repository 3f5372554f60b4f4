// Searching: Find Text and Find Again over the pages of the open database,
// and the topic search that looks a topic up in the index of the open
// database and then in every other database of the file list.
//
// Use:
//   cmdFindText(s)      // the "Find Text" dialog, then the search (-20)
//   cmdFindAgain(s)     // on from just behind the last hit (-22)
//   cmdTopicSearch(s)   // the "Search All Databases" dialog (-21)
//   topicLookupAll(s, text, zoom)   // the walk over every database
#pragma once

#include <optional>

struct Session;

// Room of the search text (the dialog's field is narrower).
inline constexpr int searchTextRoom = 63;
// Width of the input field of both search dialogs.
inline constexpr int searchFieldWidth = 19;
// The characters the search field takes (it scrolls past its width).
inline constexpr int searchInputRoom = 62;

// What the searches keep between commands (Session::search).
struct SearchState {
  char text[searchTextRoom + 1] = "";  // the last text searched for
  int nextPage = 0;  // where Find Again goes on: page ...
  int nextLine = 0;  // ... and line; both 0 after a new or a failed search
  bool failed = false;  // the last search found nothing: a Find Again
                        // before the next Find Text says so again
};

// ---- Find Text --------------------------------------------------------------

// Where a search found its text, or why it did not.
struct SearchHit {
  int page = 0;
  int line = 0;     // -1: the user stopped the search
  int column = 0;
  bool found = false;
};

// The search from (page, line) on, page by page to the last page of the
// open database; pop-up, picture and announcement pages are skipped. The
// user stops it between pages with Esc, Enter, a right click or the box's
// [Cancel] button (line -1 then). Page -24 searches the lines of the text
// file page from line on, and finds nothing when that page is no longer the
// one shown. Needs the "Find Text" box open for its progress line.
SearchHit findInPages(Session& s, const char* text, int page, int line);

// The search of the current page from line on: the first line that holds
// text (ASCII letters of either case match each other, every other byte
// only itself); column of its first character. -1 when the page does not
// hold it.
int findInPage(Session& s, const char* text, int line, int* column);

// Flashes the hit at (line, column) of the drawn page, leaves it in the
// selection colour with a triangle each side that is not inside a link,
// and returns the link at the hit (or the last link on its row), -1 when
// no link is on that row.
int findShowHit(Session& s, int line, int column);

// The commands: next code for the command loop.
std::optional<int> cmdFindText(Session& s);
std::optional<int> cmdFindAgain(Session& s);

// ---- Topic search -----------------------------------------------------------

// The topic search's walk: the open database, then every other database of
// the file list; the page code of the topic, or -13 (the database where the
// walk began is open again then). Without zoom the walk pushes the home
// page with link -1 and top line 0 (the command), with zoom with link 0 and
// top line -1 (a run started with the look-up word).
int topicLookupAll(Session& s, const char* text, bool zoom);

// Only the other databases of the file list, in list order: hypertext
// databases that fit into the kernel memory block; the first that has the
// topic stays open. -13 when none has it; the database that was open is
// open again then.
int topicLookupOthers(Session& s, const char* text, bool zoom);

// Opens entry index of the file list and looks text up in it: its page
// code, -13, or -4 for an index beyond the list.
int topicLookupIn(Session& s, int index, const char* text, bool zoom);

std::optional<int> cmdTopicSearch(Session& s);
