// Importing Info manuals and man pages into the cache directory.
#include "features/manimport.h"

#include "features/library.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "dos/dos.h"
#include "dos/dos_socket.h"

namespace {

constexpr const char* kImporterName = "tambo-build";

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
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

}  // namespace

std::vector<std::string> startInfoDirs(const std::string& infoPath) { return libInfoDirs(infoPath); }

bool startLooksLikeInfo(const std::string& word) {
  return endsWith(word, ".info") || endsWith(word, ".info.gz");
}

std::string startFindInfo(const std::string& word, const std::vector<std::string>& dirs,
                          const StartFileTest& isFile) {
  return libFindInfo(word, dirs, isFile);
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
  int rc = 0;
  if (job.quiet) {
    // Its messages would land on the viewer's screen: its output is read
    // and dropped, its standard error discarded. The program is named by its
    // path, so that no search along PATH takes place.
    args[0] = importer;
    rc = dosRunCapture(args, {}, nullptr, &status) == 0 ? 0 : 2;
  } else {
    rc = dosExecArgs(importer.c_str(), args, &status);
  }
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


void startNameDatabase(StartImportJob& job, const std::string& cacheDir) {
  std::string identity = job.sourceFile.empty() ? job.source : absolute(job.sourceFile);
  // The databases' make-up the viewer relies on (the pages of other
  // manuals naming them, the request for the viewer's help): a database
  // made before it is another database, never taken for this one.
  identity += "\nmade-up 2";
  // A manual fitted to another width is another database.
  if (job.width > 0) identity += "\n" + std::to_string(job.width);
  job.database = startCacheName(cacheDir, job.man ? job.source : job.sourceFile, identity, job.man);
}

namespace {

constexpr std::size_t kManualNameMax = 100;

std::string envValue(const char* name) {
  std::string value;
  return envGet(name, value) ? value : std::string();
}

bool isRealFile(const std::string& name) { return dosFileExists(name.c_str()) != 0; }

}  // namespace

bool manualNameUsable(const std::string& name) {
  if (name.empty() || name.size() > kManualNameMax || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '/' || b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

ManualResult manualInfoJob(const std::string& name, int width, StartImportJob* job, std::string* error) {
  if (!manualNameUsable(name)) return manualBadName;
  // A reference's manual is looked for in the Info directories alone, never
  // in the current folder: only names with a folder count as files.
  const StartFileTest inDirs = [](const std::string& w) {
    return w.find('/') != std::string::npos && isRealFile(w);
  };
  const std::string found = startFindInfo(name, startInfoDirs(envValue("INFOPATH")), inDirs);
  if (found.empty()) return manualNotInstalled;
  const std::string cacheDir = startCacheDir(envValue("XDG_CACHE_HOME"), envValue("HOME"));
  if (cacheDir.empty()) {
    *error = "no cache directory (HOME is not set)";
    return manualFailed;
  }
  *job = StartImportJob{};
  job->source = found;
  job->sourceFile = found;
  job->width = width;
  job->quiet = true;
  startNameDatabase(*job, cacheDir);
  return manualOk;
}

bool manualImport(StartImportJob job, std::string* error) {
  job.quiet = true;
  // What another user could have put into the cache is never opened.
  const std::string cacheDir = folderOf(job.database);
  std::string why;
  if (dosMakeDirs(cacheDir.c_str()) != 0) {
    *error = "cannot make the cache directory '" + cacheDir + "'";
    return false;
  }
  if (dosCheckOwnDir(cacheDir.c_str(), &why) != 0) {
    *error = "the cache directory '" + cacheDir + "' " + why;
    return false;
  }
  if (startCacheFresh(job)) return true;
  char prog[kDosPathMax];
  const std::string importer = startFindImporter(progPath(prog, sizeof prog) ? prog : "", isRealFile);
  if (importer.empty()) {
    *error = std::string(kImporterName) + " is not installed beside this program";
    return false;
  }
  return startImport(importer, job, error);
}

const char* manualDebianPackage(const std::string& name) {
  // Manuals whose package is named otherwise than the manual (as Debian
  // ships them).
  static constexpr struct {
    const char* manual;
    const char* package;
  } kPackages[] = {
      {"autosprintf", "gettext"},  {"bash", "bash-doc"},
      {"bzip2", "bzip2-doc"},      {"emacs", "emacs-common-non-dfsg"},
      {"find", "findutils"},       {"find-maint", "findutils"},
      {"gpgrt", "libgpg-error-dev"}, {"info-stnd", "info"},
      {"libffi", "libffi-dev"},    {"libtasn1", "libtasn1-doc"},
      {"make", "make-doc"},        {"nettle", "nettle-dev"},
      {"rluserman", "readline-common"},
  };
  std::string key = name;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  if (endsWith(key, ".info")) key.resize(key.size() - 5);
  for (const auto& p : kPackages)
    if (key == p.manual) return p.package;
  return "";
}
