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

// Serves as the file name looked for, the program's own first argument and the name shown in
// messages.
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

std::string startFindManFile(const std::string& name, const std::string& manPath,
                             const StartFileTest& isFile) {
  return libFindManFile(name, manPath, isFile);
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
    const std::string cacheDir = startCacheDir(envValue("XDG_CACHE_HOME"), envValue("HOME"));
    if (cacheDir.empty()) {
      fail(s, "cannot import '" + job.source + "': no cache directory (HOME is not set)");
      return startExitFail;
    }
    startNameDatabase(job, cacheDir);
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
