// The directory page.
#include "viewer/pages/directory.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "features/infodir.h"
#include "features/manimport.h"
#include "kernel/db.h"
#include "text/str.h"
#include "ui/cmdcodes.h"
#include "ui/vid.h"
#include "viewer/loop/cmd.h"
#include "viewer/loop/session.h"
#include "viewer/pages/genpage.h"
#include "viewer/pages/othermanual.h"

namespace {

// The widest a title column gets before the description.
constexpr std::size_t kTitleColumn = 24;
// The entries one page holds: the page is built in the kernel's memory
// block, some 64 KB for its text and links together.
constexpr std::size_t kEntriesMax = 400;
// What was left out of the dir files is named for this many lines at most.
constexpr std::size_t kProblemsMax = 20;

// The title is padded to 24 columns so that the descriptions line up; a longer title is kept whole
// and pushes its description to the right.
std::string entryLine(const InfoDirEntry& e, int width) {
  std::string title = e.title;
  if (title.size() < kTitleColumn) title.resize(kTitleColumn, ' ');
  std::string line = "  " + title + " " + e.description;
  const auto room = static_cast<std::size_t>(width > 4 ? width - 2 : 1);
  // A panel of 68 columns gives a room of 66: a line of 70 characters keeps its first 63 and gets
  // three dots.
  if (line.size() > room) line = line.substr(0, room - 3) + "...";
  return line;
}

// The text in lines of at most width characters, broken at spaces (a word
// longer than a line is cut into pieces).
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
  // width must be at least 1, or the cutting loop would never shorten a word. Spaces at the start
  // of a line are dropped, since an empty word adds nothing to an empty line.
  std::vector<std::string> out;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    // At width 10 a word of 13 letters gives one full line of 10; the 3 left over stay in word and
    // start the next line.
    while (word.size() > width) {
      if (!line.empty()) out.push_back(line), line.clear();
      out.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (!line.empty() && line.size() + 1 + word.size() > width) out.push_back(line), line.clear();
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

}  // namespace

std::optional<int> cmdDirectory(Session& s) {
  std::string infoPath;
  envGet("INFOPATH", infoPath);
  // dir has to live until the end of the function: entries holds pointers into its sections, and
  // they are followed after showPage returns.
  const InfoDirectory dir = infoDirRead(startInfoDirs(infoPath));
  const std::size_t count = infoDirCount(dir);
  GenPage g;
  const std::size_t shownCount = std::min(count, kEntriesMax);
  // An estimate used to reserve the pool: two lines for each section (blank and heading), four for
  // each named problem, 16 for the rest. It is no limit, as the pool is a string that grows.
  const std::size_t lines = shownCount + dir.sections.size() * 2 + std::min(dir.problems.size(), kProblemsMax) * 4 + 16;
  if (genStart(s, g, static_cast<int>(shownCount) + 1, static_cast<int>(dir.sections.size()) + 1,
               140 * lines) != dbOk)
    return viewCmdBack;
  genLine(g, "", genLeft);
  genHighlight(g, "Info manuals of this machine", genCentre, 1);
  if (count == 0) {
    genLine(g, "", genLeft);
    genLine(g, " No dir file of the Info directories lists a manual.", genLeft);
  }
  // The entries in page order, so that a chosen link's target is its index.
  std::vector<const InfoDirEntry*> entries;
  for (const InfoDirSection& sec : dir.sections) {
    genLine(g, "", genLeft);
    genHighlight(g, (" " + (sec.name.empty() ? std::string("Miscellaneous") : sec.name)).c_str(), genLeft, 1);
    for (const InfoDirEntry& e : sec.entries) {
      if (entries.size() == kEntriesMax) break;
      // The target is the index the entry is about to get in entries, so the push has to follow:
      // the first link leads to 0, the last possible one to 399.
      genLink(g, entryLine(e, g.w).c_str(), genLeft, static_cast<int>(entries.size()));
      entries.push_back(&e);
    }
    // Tested here as well, so that a full page does not get the heading of a further section with
    // no entries under it.
    if (entries.size() == kEntriesMax) break;
  }
  if (count > entries.size()) {
    genLine(g, "", genLeft);
    genLine(g, (" " + std::to_string(count - entries.size()) + " more entries are not shown.").c_str(),
            genLeft);
  }
  if (!dir.problems.empty()) {
    genLine(g, "", genLeft);
    genLine(g, "-", genLeft);
    genLine(g, " Left out of the dir files:", genLeft);
    // Six columns less than the panel leave room for the indent of up to three and for the blank
    // last column genLine keeps.
    const auto width = static_cast<std::size_t>(g.w > 6 ? g.w - 6 : 1);
    const std::size_t named = std::min(dir.problems.size(), kProblemsMax);
    for (std::size_t i = 0; i < named; ++i) {
      const InfoDirProblem& p = dir.problems[i];
      for (const std::string& l : wrapped(strShowable(p.where) + ":", width)) genLine(g, (" " + l).c_str(), genLeft);
      for (const std::string& l : wrapped(strShowable(p.what), width)) genLine(g, ("   " + l).c_str(), genLeft);
    }
    if (dir.problems.size() > named)
      genLine(g, (" and " + std::to_string(dir.problems.size() - named) + " more.").c_str(), genLeft);
  }
  genLine(g, "", genLeft);
  genLine(g, "-", genLeft);
  genLink(g, "<< Go Back >>", genCentre, viewCmdBack);
  if (genFinish(s, g, viewCmdDirectory, "<< Directory of Manuals >>", true) != dbOk) {
    sndErrorBeep(s.ui);
    return viewCmdBack;
  }
  const int r = showPage(s, viewCmdDirectory);
  // Negative codes such as viewCmdBack, and numbers past the entries, are handed on as the next
  // step; the others choose a manual.
  if (r < 0 || r >= static_cast<int>(entries.size())) return r;
  const OtherStep step = viewOpenManual(s, viewCmdDirectory, entries[static_cast<std::size_t>(r)]->manual,
                                        entries[static_cast<std::size_t>(r)]->node);
  return step.next;
}
