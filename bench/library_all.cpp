// The library index against its peers, in one run:
//
//  1. Building: the index of every Info manual of /usr/share/info and of the
//     whole man1 section, against mandb building its own index of the same
//     man1 pages. Both read a scratch copy of man1 (hard links to the same
//     files, or copies where the folder is on another file system): mandb
//     with a configuration of its own (MANDB_MAP of the copy to a scratch
//     cache, -c: from scratch), the library through libOpen on a new store.
//     Each runs in a child process; its wall time and peak memory (the
//     child's ru_maxrss) are printed.
//  2. Looking up: `tambo --apropos WORD` on the index of the whole machine
//     (built first, with tambo --index, into a scratch cache) against
//     `apropos WORD`, interleaved run by run; the medians per word and their
//     ratio, and the median of the look-up alone (libSearch in this process).
//
//   library_all [--runs N] [--no-mandb] [--work DIR] [WORD...]
#include "bench_child.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "features/library.h"

namespace fs = std::filesystem;

namespace {

struct Run {
  bool ok = false;
  double seconds = 0;
  long peakKb = 0;
};

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs args with env added, its output to /dev/null; an answer of "nothing
// found" (apropos's 1) counts as a run.
Run runChild(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  const BenchChild c = benchRunChild(args, env);
  return Run{c.ended && (c.exitCode == 0 || c.exitCode == 1), c.seconds, c.peakKb};
}

// The library built in a child: its time and peak memory.
Run buildInChild(const LibPaths& paths, const std::string& store, std::string* summary) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    LibIndex lib;
    std::string note, error;
    const int rc = libOpen(lib, store, paths, LibFreshness::files, &note, &error);
    const LibCounts c = libCount(lib);
    const std::string text = rc == 0 ? std::to_string(c.infoManuals) + " Info manuals, " +
                                           std::to_string(c.indexEntries) + " index entries, " +
                                           std::to_string(c.manPages) + " man pages"
                                     : "failed: " + error;
    if (write(fds[1], text.data(), text.size()) < 0) _exit(2);
    _exit(rc == 0 ? 0 : 1);
  }
  close(fds[1]);
  char buffer[512];
  const ssize_t got = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  Run r;
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = since(start);
  r.peakKb = usage.ru_maxrss;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  *summary = got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
  return r;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A copy of folder `from` at `to`: hard links where they can be made.
bool linkCopy(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  for (const auto& e : fs::directory_iterator(from, ec)) {
    const fs::path target = to / e.path().filename();
    if (e.is_symlink()) {
      fs::copy_symlink(e.path(), target, ec);
    } else if (e.is_regular_file()) {
      fs::create_hard_link(e.path(), target, ec);
      if (ec) fs::copy_file(e.path(), target, ec);
    }
  }
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 21;
  bool withMandb = true;
  std::string work;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--no-mandb")
      withMandb = false;
    else if (a == "--work" && i + 1 < argc)
      work = argv[++i];
    else
      words.push_back(a);
  }
  if (words.empty()) words = {"socket", "color", "printf", "regex", "ls"};
  const std::string program = std::string(TAMBO_BUILD_DIR) + "/src/startup/tambo";
  if (!fs::exists(program)) {
    std::fprintf(stderr, "library_all: %s is not built\n", program.c_str());
    return 1;
  }
  char temp[] = "/tmp/tambo-library-XXXXXX";
  if (work.empty()) {
    if (!mkdtemp(temp)) return 1;
    work = temp;
  }
  const fs::path w(work);
  std::printf("Work folder: %s\n\n", work.c_str());

  // 1. Building.
  std::printf("Building the index of /usr/share/info and of the man1 section\n");
  if (!linkCopy("/usr/share/man/man1", w / "man" / "man1")) {
    std::fprintf(stderr, "library_all: cannot copy /usr/share/man/man1\n");
    return 1;
  }
  std::size_t pages = 0;
  for (const auto& e : fs::directory_iterator(w / "man" / "man1")) pages += e.is_regular_file() ? 1 : 0;
  fs::create_directories(w / "cache");
  fs::permissions(w / "cache", fs::perms::owner_all, fs::perm_options::replace);
  LibPaths paths;
  paths.infoDirs = {"/usr/share/info/"};
  paths.manRoots = {(w / "man").string() + "/"};
  std::string summary;
  const Run ours = buildInChild(paths, (w / "cache" / "library.sqlite").string(), &summary);
  std::printf("  %-32s %8.2f s  %7.1f MB peak  (%s)\n", "tambo library index", ours.seconds,
              ours.peakKb / 1024.0, ours.ok ? summary.c_str() : "FAILED");
  if (withMandb) {
    fs::create_directories(w / "mandb-cache");
    {
      std::ofstream cfg(w / "man_db.conf");
      cfg << "MANDB_MAP\t" << (w / "man").string() << "\t" << (w / "mandb-cache").string() << "\n";
    }
    const Run peer =
        runChild({"mandb", "-C", (w / "man_db.conf").string(), "-c", "-q", (w / "man").string()});
    std::printf("  %-32s %8.2f s  %7.1f MB peak  (%zu man1 pages)\n", "mandb -c (man1 only)", peer.seconds,
                peer.peakKb / 1024.0, pages);
    if (peer.ok && ours.ok)
      std::printf("  tambo / mandb: %.3f (goal: at most 1); tambo peak memory goal: at most 200 MB\n",
                  ours.seconds / peer.seconds);
    else if (!peer.ok)
      std::printf("  mandb did not run\n");
  }

  // 2. Looking up, on the index of the whole machine.
  std::printf("\nLooking up on the index of the whole machine (%d runs, interleaved with apropos)\n", runs);
  const std::string xdg = "XDG_CACHE_HOME=" + (w / "xdg").string();
  fs::create_directories(w / "xdg");
  const Run index = runChild({program, "--index"}, {xdg});
  std::printf("  tambo --index (whole machine): %.2f s, %.1f MB peak\n", index.seconds, index.peakKb / 1024.0);
  LibIndex lib;
  std::string note, error;
  const bool open = libOpen(lib, (w / "xdg" / "tambo" / "library.sqlite").string(), libPathsFromEnv(),
                            LibFreshness::folders, &note, &error) == 0;
  std::printf("  %-10s %14s %14s %8s %16s %6s\n", "word", "tambo (ms)", "apropos (ms)", "ratio",
              "libSearch (ms)", "hits");
  for (const std::string& word : words) {
    std::vector<double> t, a, s;
    std::size_t hits = 0;
    for (int r = 0; r < runs; ++r) {
      t.push_back(runChild({program, "--apropos", word}, {xdg}).seconds * 1000);
      a.push_back(runChild({"apropos", word}).seconds * 1000);
      if (open) {
        const auto start = std::chrono::steady_clock::now();
        const auto found = libSearch(lib, word, 1000000);
        s.push_back(since(start) * 1000);
        hits = found ? found->size() : 0;
      }
    }
    std::printf("  %-10s %14.2f %14.2f %8.3f %16.2f %6zu\n", word.c_str(), median(t), median(a),
                median(t) / median(a), median(s), hits);
  }
  std::printf("  goals: tambo median at most 20 ms and at most 0.5 x apropos\n");
  if (work == temp) fs::remove_all(w);
  return 0;
}
