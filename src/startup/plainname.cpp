// A plain name on the command line: a topic of a found database, else the
// Info manual, else the man page of that name.
#include "startup/plainname.h"

#include <memory>
#include <vector>

#include "dos/dos.h"
#include "features/filelist.h"
#include "kernel/db.h"
#include "kernel/kernel.h"
#include "startup/import.h"
#include "viewer/loop/session.h"

namespace {

// The kernel memory a database is opened in to read its index.
constexpr std::size_t kIndexHeap = 65280;

bool isRealFile(const std::string& name) { return dosFileExists(name.c_str()) != 0; }

std::string envValue(const char* name) {
  char value[kDosPathMax];
  return envGet(name, value, sizeof value) ? std::string(value) : std::string();
}

// Whether the database at path has an index entry of that text.
bool indexHas(const char* path, const std::string& text, std::vector<std::uint8_t>& heap) {
  const auto kernel = std::make_unique<Kernel>();
  if (dbOpen(*kernel, path, heap.data(), heap.size()) != dbOk) return false;
  int index = 0, n = -1;
  const bool found = dbMapTopic(*kernel, dbTopicIndex, &index) == dbOk && dbLoadPage(*kernel, index) == dbOk &&
                     dbFindLinkByName(*kernel, text.c_str(), &n) == dbOk;
  dbClose(*kernel);
  return found;
}

}  // namespace

std::string startPlainWord(const std::vector<std::string>& words) {
  std::string word;
  for (const std::string& w : words) {
    if (w.empty() || w[0] == '/' || w[0] == '-' || isRealFile(w)) continue;
    word = w;
  }
  return word.find(' ') == std::string::npos && word.find('"') == std::string::npos ? word : std::string();
}

bool startTopicInFound(Session& s, const std::string& text) {
  FileList& fl = s.features.fileList;
  fileSearchListBuild(fl, "");
  fileListBuild(fl, s.config, s.heap, s.ui, false);
  std::vector<std::uint8_t> heap(kIndexHeap);
  bool found = false;
  for (int i = 0; i < fileListCount(fl) && !found; ++i) {
    if (fileListKind(fl, i) != fileKindDatabase || fileListNeed(fl, i) > kIndexHeap) continue;
    if (const char* path = fileListPath(fl, i)) found = indexHas(path, text, heap);
  }
  fileListClear(fl, s.heap);
  return found;
}

std::optional<std::string> startOpenPlainName(Session& s, const std::string& word, int manWidth,
                                              std::optional<int>* exitCode) {
  std::vector<std::string> words;
  if (!startFindInfo(word, startInfoDirs(envValue("INFOPATH")), isRealFile).empty())
    words = {word + ".info"};
  else if (!startFindManFile(word, envValue("MANPATH"), isRealFile).empty())
    words = {"--man", word};
  else
    return std::nullopt;
  if ((*exitCode = startImportWords(s, words, manWidth))) return std::nullopt;
  if (words.size() != 1) return std::nullopt;
  return words[0];
}
