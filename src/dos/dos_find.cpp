// Find first / next with DOS wildcards, matched without regard to case.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include "dos/dos.h"
#include "dos/internal.h"
#include "text/str.h"

namespace {

// The current DTA, per thread as errno is: a search goes on with the next
// find of the same caller, and callers on other threads have searches of
// their own.
thread_local DosDta g_ownDta;
thread_local DosDta* g_dta = &g_ownDta;

// Name and extension, split at the last '.'.
void splitExt(std::string_view s, std::string_view* base, std::string_view* ext) {
  const std::size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) {
    *base = s;
    *ext = {};
  } else {
    *base = s.substr(0, dot);
    *ext = s.substr(dot + 1);
  }
}

// One part (name or extension): '*' matches whatever is left, '?' one
// character or, at the end of the text, none.
bool matchPart(std::string_view pat, std::string_view text) {
  std::size_t t = 0;
  for (char p : pat) {
    if (p == '*') return true;
    if (p == '?') {
      if (t < text.size()) ++t;
      continue;
    }
    if (t >= text.size() || strFoldLower(p) != strFoldLower(text[t])) return false;
    ++t;
  }
  return t == text.size();
}

std::uint16_t dosTime(const std::tm& t) {
  return static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

std::uint16_t dosDate(const std::tm& t) {
  const int year = std::clamp(t.tm_year + 1900 - 1980, 0, 127);
  return static_cast<std::uint16_t>((year << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

// Fills the entry from the next pending name that is still a regular file.
int fillNext(DosDta* dta) {
  while (dta->next < dta->pending.size()) {
    const std::string& name = dta->pending[dta->next++];
    const std::string full = dta->directory + name;
    struct stat st;
    if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::tm tm{};
    const std::time_t mtime = st.st_mtime;
    localtime_r(&mtime, &tm);
    dta->attr = 0x20;
    dta->time = dosTime(tm);
    dta->date = dosDate(tm);
    dta->size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(st.st_size);
    std::memset(dta->name, 0, sizeof dta->name);
    std::memcpy(dta->name, name.data(), std::min(name.size(), sizeof dta->name - 1));
    return 0;
  }
  errno = ENOENT;  // no more files
  return -1;
}

}  // namespace

DosDta* dosGetDta() { return g_dta; }

void dosSetDta(DosDta* dta) { g_dta = dta ? dta : &g_ownDta; }

int dosWildMatch(const char* pattern, const char* name) {
  std::string_view pb, pe, nb, ne;
  splitExt(pattern, &pb, &pe);
  splitExt(name, &nb, &ne);
  return matchPart(pb, nb) && matchPart(pe, ne) ? 1 : 0;
}

int dosFindFirst(const char* pattern) {
  DosDta* dta = g_dta;
  const std::string_view pat(pattern);
  const std::size_t slash = pat.rfind('/');
  const std::string dir = slash == std::string_view::npos ? std::string() : std::string(pat.substr(0, slash + 1));
  const std::string namePat(slash == std::string_view::npos ? pat : pat.substr(slash + 1));
  dta->pending.clear();
  dta->next = 0;
  dta->directory = dir;
  dta->name[0] = '\0';
  if (namePat.empty()) {
    dosimpl::setLastErrno(ENOENT);
    return -1;
  }
  const long rc = dosimpl::critCall(DosOp::FindFirst, -1, [&]() -> long {
    dta->pending.clear();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return -1;
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;  // hidden files, "." and ".."
      if (dosWildMatch(namePat.c_str(), e->d_name)) dta->pending.emplace_back(e->d_name);
    }
    const int err = errno;
    ::closedir(d);
    if (err != 0) {
      errno = err;
      return -1;
    }
    std::sort(dta->pending.begin(), dta->pending.end());
    return fillNext(dta);
  });
  return rc < 0 ? -1 : 0;
}

int dosFolderNames(const char* directory, std::vector<std::string>& names) {
  names.clear();
  const std::string dir = directory ? directory : "";
  const long rc = dosimpl::critCall(DosOp::FindFirst, -1, [&]() -> long {
    names.clear();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return -1;
    errno = 0;
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    const int err = errno;
    ::closedir(d);
    if (err != 0) {
      errno = err;
      return -1;
    }
    std::sort(names.begin(), names.end());
    return 0;
  });
  return rc < 0 ? -1 : 0;
}

int dosFindNext() {
  DosDta* dta = g_dta;
  const long rc = dosimpl::critCall(DosOp::FindNext, -1, [&]() -> long { return fillNext(dta); });
  return rc < 0 ? -1 : 0;
}

int dosDirExists(const char* name) {
  struct stat st;
  return name && ::stat(name, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int dosIsSpecialFile(const char* name) {
  struct stat st {};
  if (name == nullptr || ::stat(name, &st) != 0) return 0;
  return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ? 0 : 1;
}

int dosFileNamed(const char* name) {
  struct stat st {};
  return name && ::stat(name, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int dosFileExists(const char* name) {
  // A name the find would match only as itself: no wildcards, and not
  // hidden (names that start with '.' are never found).
  if (name) {
    const std::string_view n(name);
    const std::size_t slash = n.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? n : n.substr(slash + 1);
    const bool plain = !file.empty() && file[0] != '.' && file.find_first_of("*?") == std::string_view::npos;
    if (plain && dosFileNamed(name)) return 1;
  }
  DosDta own;
  DosDta* saved = g_dta;
  g_dta = &own;
  const int rc = dosFindFirst(name);
  g_dta = saved;
  return rc == 0 ? 1 : 0;
}
