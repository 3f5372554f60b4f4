// Importing Info manuals and man pages into the cache directory.
#include "startup/import.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "dos/dos.h"
#include "dos/dos_socket.h"
#include "features/library.h"
#include "startup/manname.h"
#include "startup/startup.h"
#include "text/str.h"
#include "viewer/loop/session.h"

namespace {

constexpr const char* kImporterName = "tambo-build";

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string envValue(const char* name) {
  char value[kDosPathMax];
  return envGet(name, value, sizeof value) ? std::string(value) : std::string();
}

// The file name of a path without its folder.
std::string fileOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder of a path with its final '/' ("" for a bare name).
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A path made absolute against the current directory.
std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[kDosPathMax];
  if (dosCurDir(cwd) != 0) return path;
  return std::string(cwd) + path;
}

// A 64-bit FNV-1a hash of the text.
std::uint64_t hashText(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Letters, digits and "._+-" are kept in a cache name; anything else
// becomes '_'.
std::string safeName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '+' || c == '-';
    out += keep ? c : '_';
  }
  return out.empty() ? std::string("manual") : out;
}

bool isRealFile(const std::string& name) { return dosFileExists(name.c_str()) != 0; }
// A man page's file by its exact name: one look each, no read of the
// section's folder (some 20,000 names).
bool isNamedFile(const std::string& name) { return dosFileNamed(name.c_str()) != 0; }

// A failure on standard error. The names in it come from the command line
// and the file system: their control characters are shown, not sent.
void fail(Session& s, const std::string& text) {
  conWriteErr((s.progName + ": " + strShowable(text) + "\n").c_str());
}

}  // namespace

std::vector<std::string> startInfoDirs(const std::string& infoPath) { return libInfoDirs(infoPath); }

bool startLooksLikeInfo(const std::string& word) {
  return endsWith(word, ".info") || endsWith(word, ".info.gz");
}

std::string startFindInfo(const std::string& word, const std::vector<std::string>& dirs,
                          const StartFileTest& isFile) {
  return libFindInfo(word, dirs, isFile);
}

std::string startFindManFile(const std::string& name, const std::string& manPath,
                             const StartFileTest& isFile) {
  return libFindManFile(name, manPath, isFile);
}

std::string startCacheDir(const std::string& xdgCacheHome, const std::string& home) {
  return libCacheDir(xdgCacheHome, home);
}

std::string startCacheName(const std::string& cacheDir, const std::string& base,
                           const std::string& fullSource, bool man) {
  std::string stem = fileOf(base);
  if (!man) {
    if (endsWith(stem, ".gz")) stem.resize(stem.size() - 3);
    if (endsWith(stem, ".info") && stem.size() > 5) stem.resize(stem.size() - 5);
  }
  char hash[17];
  std::snprintf(hash, sizeof hash, "%08x",
                static_cast<unsigned>(hashText(fullSource) & 0xFFFFFFFFu));
  return cacheDir + (man ? "man-" : "") + safeName(stem) + "-" + hash + ".tmb";
}

std::string startFindImporter(const std::string& progFile, const StartFileTest& isFile) {
  const std::string dir = folderOf(progFile);
  if (dir.empty()) return {};
  const std::string candidates[] = {
      dir + kImporterName,
      dir + "../../tools/tambo-build/" + kImporterName,
  };
  for (const std::string& c : candidates)
    if (isFile(c)) return c;
  return {};
}

bool startCacheFresh(const StartImportJob& job) {
  std::int64_t built = 0;
  if (dosFileTime(job.database.c_str(), &built) != 0) return false;
  if (job.sourceFile.empty()) return true;  // nothing to compare with
  std::int64_t changed = 0;
  if (dosFileTime(job.sourceFile.c_str(), &changed) != 0) return true;
  return changed <= built;
}

int startManWidth(int cols) { return std::clamp(cols - 2, 20, 132); }

int startInfoWidth(int cols) { return std::clamp(cols - 4, 20, 132); }

bool startImport(const std::string& importer, const StartImportJob& job, std::string* error) {
  if (startCacheFresh(job)) return true;
  const std::string dir = folderOf(job.database);
  if (!dir.empty() && dosMakeDirs(dir.c_str()) != 0) {
    *error = "cannot make the cache directory '" + dir + "'";
    return false;
  }
  // The temporary name sits in the same folder so that the rename cannot
  // cross file systems; the process number keeps two starts apart.
  const std::string temp = dir + "." + fileOf(job.database) + "." +
                           std::to_string(dosProcessId()) + ".tmp";
  // The Info manual is the value of its option; a man page comes last,
  // after "--", so that a name beginning with '-' is taken as no option.
  std::vector<std::string> args = {kImporterName};
  if (job.man) {
    args.insert(args.end(), {"--from-man", "-o", temp});
    if (job.width > 0) args.insert(args.end(), {"--width", std::to_string(job.width)});
    args.insert(args.end(), {"--", job.source});
  } else {
    args.insert(args.end(), {"--from-info", job.source, "-o", temp});
    if (job.width > 0) args.insert(args.end(), {"--width", std::to_string(job.width)});
  }
  const std::string what = (job.man ? "the man page '" : "the Info manual '") + job.source + "'";
  int status = 0;
  const int rc = dosExecArgs(importer.c_str(), args, &status);
  if (rc != 0 || status != 0) {
    dosDelete(temp.c_str());
    *error = rc != 0 ? "cannot run '" + importer + "' to import " + what
                     : "cannot import " + what + " (" + kImporterName + " ended with status " +
                           std::to_string(status) + ")";
    return false;
  }
  std::int64_t written = 0;
  if (dosFileTime(temp.c_str(), &written) != 0) {
    *error = "cannot import " + what + ": " + kImporterName + " wrote no database";
    return false;
  }
  if (dosRename(temp.c_str(), job.database.c_str()) != 0) {
    dosDelete(temp.c_str());
    *error = "cannot write '" + job.database + "'";
    return false;
  }
  return true;
}

std::optional<int> startImportWords(Session& s, std::vector<std::string>& words, int manWidth,
                                    int infoWidth) {
  std::vector<StartImportJob> jobs;
  std::vector<std::string> kept;
  const std::vector<std::string> infoDirs = startInfoDirs(envValue("INFOPATH"));
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    StartImportJob job;
    if (word == "--man" || word.rfind("--man=", 0) == 0) {
      std::string name, error;
      if (!startReadManPage(words, &i, &name, &error)) {
        fail(s, error);
        return startExitFail;
      }
      // "passwd.5.gz" that names no file here is the page passwd(5).
      if (!isRealFile(name)) name = startManPageOfFileName(name);
      // A FIFO or a device would keep the formatter waiting.
      if (dosIsSpecialFile(name.c_str())) {
        fail(s, "cannot import the man page '" + name + "': it is not a regular file");
        return startExitFail;
      }
      job.man = true;
      job.width = startManWidthFrom(envValue("MANWIDTH"), manWidth);
      job.source = name;
      job.sourceFile = isRealFile(name) ? name : startFindManFile(name, envValue("MANPATH"), isNamedFile);
    } else if (startLooksLikeInfo(word)) {
      const std::string found = startFindInfo(word, infoDirs, isRealFile);
      if (found.empty()) {
        // Written as an Info manual's name, it is never taken for a look-up
        // word: the manual is not on this machine.
        std::string stem = fileOf(word);
        if (endsWith(stem, ".gz")) stem.resize(stem.size() - 3);
        if (endsWith(stem, ".info") && stem.size() > 5) stem.resize(stem.size() - 5);
        fail(s, "no Info manual '" + strShowable(stem) + "'");
        return startExitFail;
      }
      job.source = found;
      job.sourceFile = found;
      job.width = infoWidth;
    } else {
      kept.push_back(word);
      continue;
    }
    std::string identity = job.sourceFile.empty() ? job.source : absolute(job.sourceFile);
    // A manual fitted to another width is another database.
    if (job.width > 0) identity += "\n" + std::to_string(job.width);
    const std::string cacheDir = startCacheDir(envValue("XDG_CACHE_HOME"), envValue("HOME"));
    if (cacheDir.empty()) {
      fail(s, "cannot import '" + job.source + "': no cache directory (HOME is not set)");
      return startExitFail;
    }
    job.database = startCacheName(cacheDir, job.man ? job.source : job.sourceFile, identity, job.man);
    kept.push_back(job.database);
    jobs.push_back(job);
  }
  if (jobs.empty()) return std::nullopt;
  char prog[kDosPathMax];
  const std::string importer =
      startFindImporter(progPath(prog, sizeof prog) ? prog : "", isRealFile);
  for (const StartImportJob& job : jobs) {
    // What another user could have put into the cache is never opened: a
    // cache directory that is not this user's alone is not used.
    const std::string cacheDir = folderOf(job.database);
    std::string why;
    if (dosCheckOwnDir(cacheDir.c_str(), &why) != 0) {
      fail(s, "cannot import '" + job.source + "': the cache directory '" + cacheDir + "' " + why);
      return startExitFail;
    }
    if (startCacheFresh(job)) continue;
    if (importer.empty()) {
      fail(s, "cannot import '" + job.source + "': " + kImporterName +
                  " is not installed beside this program");
      return startExitFail;
    }
    // Formatting a page or converting a large manual takes a while, and
    // the viewer's screen comes only after it: a line on the terminal says
    // meanwhile what is being done.
    if (dosIsTerminal(2))
      conWriteErr((s.progName + ": " + (job.man ? "formatting the man page '" : "importing the Info manual '") +
                   strShowable(job.source) + "' ...\n")
                      .c_str());
    std::string error;
    if (!startImport(importer, job, &error)) {
      fail(s, error);
      return startExitFail;
    }
  }
  words = kept;
  return std::nullopt;
}
