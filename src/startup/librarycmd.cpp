// --apropos and --index.
#include "startup/librarycmd.h"

#include <set>

#include "dos/dos.h"
#include "dos/dos_socket.h"
#include "features/library.h"
#include "startup/startup.h"
#include "text/str.h"
#include "viewer/loop/session.h"

namespace {

// More matches than any word has on a machine: every one is listed.
constexpr int kAllHits = 1000000;

// The text is made showable before the newline is added, so that the line's own end stays a real
// newline.
void say(Session& s, const std::string& text) { conWriteErr((s.progName + ": " + strShowable(text) + "\n").c_str()); }

// Opens the library index of this user's cache folder.
bool openIndex(Session& s, LibIndex& lib, LibFreshness fresh) {
  std::string note, error;
  const bool terminal = dosIsTerminal(2) != 0;
  // Progress lines are shown only when standard error is a terminal; the note and a failure's
  // error are written either way.
  const int rc = libOpenUser(lib, fresh, &note, &error, [&](const std::string& line) {
    if (terminal) say(s, line);
  });
  if (!note.empty()) say(s, note);
  if (rc != 0) say(s, error);
  return rc == 0;
}

// An empty result from libSearch means the index could not be read, while an empty list inside it
// means no match. Only the first leads to a rebuild; both end in the failure exit code if they
// persist.
int apropos(Session& s, const std::string& word) {
  if (word.empty()) {
    say(s, "--apropos needs a word to look for");
    return startExitFail;
  }
  LibIndex lib;
  if (!openIndex(s, lib, LibFreshness::folders)) return startExitFail;
  auto hits = libSearch(lib, word, kAllHits);
  if (!hits) {
    // Damage only a look-up meets: the index is built again once.
    std::string note, error;
    const int rc = libRebuild(lib, "a look-up failed", &note, &error);
    say(s, note);
    if (rc != 0) say(s, error);
    // The search is repeated only after a successful rebuild. Otherwise hits stays empty and the
    // test below reports the unreadable index.
    if (rc == 0) hits = libSearch(lib, word, kAllHits);
  }
  if (!hits) {
    say(s, "the library index '" + lib.path + "' cannot be read");
    return startExitFail;
  }
  if (hits->empty()) {
    say(s, "nothing appropriate for '" + word + "' in the library");
    return startExitFail;
  }
  // An entry repeated in an index (at another line of the same node) is
  // listed once.
  std::string out;
  std::set<std::string> listed;
  // Duplicates are judged by the finished output line, so hits that differ only in what the line
  // leaves out merge. The set only remembers what was seen; the output keeps the order of the
  // search.
  for (const LibHit& h : *hits) {
    const std::string line = libHitLine(h);
    if (!listed.insert(line).second) continue;
    out += line + "\n";
  }
  conWriteOut(out.c_str());
  return startExitOk;
}

int index(Session& s) {
  LibIndex lib;
  // Asks for the files level of freshness, where apropos asks for folders.
  if (!openIndex(s, lib, LibFreshness::files)) return startExitFail;
  const LibCounts c = libCount(lib);
  conWriteOut(("The library index '" + strShowable(lib.path) + "' holds " + std::to_string(c.infoManuals) +
               " Info manuals with " + std::to_string(c.indexEntries) + " index entries and " +
               std::to_string(c.manPages) + " man pages (" + std::to_string(lib.lastRead) + " read now).\n")
                  .c_str());
  return startExitOk;
}

}  // namespace

// Only the first word selects a command, so these words further along are left to the ordinary
// start. Once a command is recognised, a wrong number of words is a failure, not nullopt.
std::optional<int> startLibraryCommand(Session& s, const std::vector<std::string>& words) {
  if (words.empty()) return std::nullopt;
  const std::string& first = words[0];
  if (first == "--index") {
    if (words.size() != 1) {
      say(s, "--index takes no other words");
      return startExitFail;
    }
    return index(s);
  }
  if (first.rfind("--apropos=", 0) == 0) {
    if (words.size() != 1) {
      say(s, "--apropos looks for one word");
      return startExitFail;
    }
    // The prefix "--apropos=" is 10 characters long, so "--apropos=grep" searches for "grep". With
    // nothing after the '=', the empty word is refused in apropos.
    return apropos(s, first.substr(10));
  }
  if (first == "--apropos") {
    if (words.size() != 2) {
      say(s, "--apropos looks for one word: --apropos WORD");
      return startExitFail;
    }
    return apropos(s, words[1]);
  }
  return std::nullopt;
}
