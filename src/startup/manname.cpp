// The forms a man page is named in on the command line.
#include "startup/manname.h"

#include <cstdlib>

#include "features/library.h"

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool startIsManSection(const std::string& word) { return libIsManSection(word); }

// The forms are tried from the most specific to the plain name, since "-s" or a section would
// otherwise be taken as the page itself.
bool startReadManPage(const std::vector<std::string>& words, std::size_t* i, std::string* page,
                      std::string* error) {
  const std::string& word = words[*i];
  // Gives "" past the end, so the tests below can look ahead without checking bounds.
  auto next = [&](std::size_t k) { return k < words.size() ? words[k] : std::string(); };
  if (word.rfind("--man=", 0) == 0) {
    *page = word.substr(6);
  } else if (next(*i + 1) == "-s" && startIsManSection(next(*i + 2)) && !next(*i + 3).empty()) {
    *page = next(*i + 3) + "(" + next(*i + 2) + ")";
    *i += 3;
  } else if (startIsManSection(next(*i + 1)) && !next(*i + 2).empty() && next(*i + 2)[0] != '-') {
    // "--man 5 passwd": a section, then the page; a page named like a
    // section alone ("--man 8") stays a name.
    *page = next(*i + 2) + "(" + next(*i + 1) + ")";
    *i += 2;
  } else if (*i + 1 < words.size()) {
    *page = words[++*i];
  } else {
    page->clear();
  }
  // Catches both a final "--man" with nothing after it and an empty value in "--man=".
  if (page->empty()) {
    *error = "--man needs the name of a man page";
    return false;
  }
  return true;
}

// "passwd.5.gz" loses ".gz", splits at the last dot and becomes "passwd(5)". When no section
// follows that dot, the original text is returned with its compression ending intact, not the
// shortened base.
std::string startManPageOfFileName(const std::string& page) {
  if (page.find('/') != std::string::npos) return page;  // a path: the file it names
  std::string base = page;
  for (const char* ext : {".gz", ".bz2", ".xz", ".zst"})
    if (endsWith(base, ext)) {
      base.resize(base.size() - std::string(ext).size());
      break;
    }
  const std::size_t dot = base.rfind('.');
  // A dot at the very start would leave an empty page name.
  if (dot == std::string::npos || dot == 0) return page;
  const std::string section = base.substr(dot + 1);
  if (!startIsManSection(section)) return page;
  return base.substr(0, dot) + "(" + section + ")";
}

std::string startManSectionOf(const std::string& page, std::string* name) {
  return libManSectionOf(page, name);
}

int startManWidthFrom(const std::string& manWidth, int fallback) {
  if (manWidth.empty()) return fallback;
  char* end = nullptr;
  const long n = std::strtol(manWidth.c_str(), &end, 10);
  // Refuses text without a number, trailing characters ("80x") and values out of range. A number
  // too large for long is clamped by strtol and so fails the upper limit too.
  if (end == manWidth.c_str() || *end != '\0' || n < 20 || n > 132) return fallback;
  return static_cast<int>(n);
}
