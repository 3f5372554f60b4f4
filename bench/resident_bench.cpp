// The resident copy as a user meets it, against what it replaces.
//
// PopUpAgainstLess: the time from the hot key to the first complete frame
// of the copy's pop-up over a tmux pane, and the same for a key bound to
// `tmux display-popup -E 'less FILE'` at the pane's place and size, taken in
// turns in one run (so that both meet the same machine load). The keys go
// to a tmux client that runs inside a second tmux server, whose screen is
// read with capture-pane until the frame is there: the pop-up's button bar
// and the last line of its page; less's own prompt after the last line of
// its first screen. The reading is done as fast as tmux answers it (a few
// milliseconds); both sides are read the same way.
//
// IdleCopyWakeUps: how often a copy that nothing asks for wakes, as the
// kernel counts its voluntary context switches over three seconds.
//
// The real program is run from the build directory (beside this one).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kernel/dbwrite.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCols = 80;
constexpr int kRows = 24;  // the inner pane is one row shorter (status line)

std::string buildDir() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return self.parent_path().parent_path().string();  // build/bench/.. -> build
}

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A program run with an argument vector (no shell), its standard output.
std::string run(const std::vector<std::string>& args) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 0, 0);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  std::string text;
  char buffer[8192];
  for (ssize_t n; rc == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  return text;
}

std::string shell(const std::string& command) { return run({"sh", "-c", command}); }

// The scratch world: a private directory, a manual, a text for less, an
// inner tmux server with a shell pane, its client inside an outer server.
struct World {
  std::string dir, program, inner, outer;
  bool ok = false;

  World() {
    char tmpl[] = "/tmp/tambo-resbench-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = std::string(tmpl) + "/";
    program = buildDir() + "/src/startup/tambo";
    inner = dir + "in.sock";
    outer = dir + "out.sock";
    std::filesystem::create_directories(dir + "run");
    chmod((dir + "run").c_str(), 0700);
    std::filesystem::create_directories(dir + "docs");
    // The same text for both: 22 lines, the last a mark.
    DbwDatabase db;
    db.name = "Bench Manual";
    DbwPage home;
    home.title = "Bench Manual home";
    std::string text;
    for (int i = 0; i < 15; ++i) {
      home.lines.push_back("Line " + std::to_string(i) + " of the page.");
      text += home.lines.back() + "\n";
    }
    home.lines.push_back("LAST-LINE-MARK");
    text += "LAST-LINE-MARK\n";
    db.pages = {home};
    db.topics = {{-8, 0}};
    DbwError err;
    if (dbwWriteFile(db, (dir + "docs/bench.tmb").c_str(), err) != dbwOk) return;
    std::ofstream(dir + "page.txt") << text;
    const std::string env = "env -u TMUX -u TMUX_PANE XDG_RUNTIME_DIR=" + quote(dir + "run") +
                            " TAMBOINIT=" + quote(dir) + " TAMBOPATH=" + quote(dir + "docs") + " ";
    std::ofstream(dir + "in.conf") << "set -s escape-time 0\nset -g status-right ''\n";
    shell("cd " + quote(dir) + " && " + env + "tmux -S " + quote(outer) +
          " -f /dev/null new-session -d -x " + std::to_string(kCols) + " -y " + std::to_string(kRows) + " " +
          quote(env + "tmux -S " + quote(inner) + " -f " + quote(dir + "in.conf") +
                " new-session -s in \"env PS1='$ ' bash --norc --noprofile\"") +
          " >/dev/null 2>&1");  // (the server must not hold this command's output open)
    for (int i = 0; i < 200 && shell("tmux -S " + quote(inner) + " list-clients 2>/dev/null").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The copy, installed from inside the inner server: its keys bound there.
    innerType(quote(program) + " /I /Q; clear");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The key that opens less in the same place and size as the pop-up.
    run({"tmux", "-S", inner, "bind-key", "-T", "root", "M-j", "display-popup", "-E", "-B", "-x",
         "#{popup_pane_left}", "-y", "#{popup_pane_bottom}", "-w", std::to_string(kCols), "-h",
         std::to_string(kRows - 1), "less -Ps'LESS-READY' " + quote(dir + "page.txt")});
    ok = run({"tmux", "-S", inner, "list-keys", "-T", "root", "M-h"}).find("--tmux-key") != std::string::npos;
  }
  ~World() {
    if (dir.empty()) return;
    shell("env -u TMUX XDG_RUNTIME_DIR=" + quote(dir + "run") + " " + quote(program) + " /U /Q");
    run({"tmux", "-S", outer, "kill-server"});
    run({"tmux", "-S", inner, "kill-server"});
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void innerType(const std::string& line) const {
    run({"tmux", "-S", outer, "send-keys", "-l", line});
    run({"tmux", "-S", outer, "send-keys", "Enter"});
  }
  std::string screen() const { return run({"tmux", "-S", outer, "capture-pane", "-p"}); }
  // Presses key and reads the screen until frame(screen) holds: the time
  // taken in milliseconds, -1 when it did not come within five seconds.
  // Then leave (a key) and waits for the screen of before.
  double press(const char* key, const std::function<bool(const std::string&)>& frame, const char* leave,
               const std::string& before) const {
    const auto start = Clock::now();
    run({"tmux", "-S", outer, "send-keys", key});
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(5)) {
      if (frame(screen())) {
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        break;
      }
    }
    run({"tmux", "-S", outer, "send-keys", leave});
    for (int i = 0; i < 500 && screen() != before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return ms;
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void PopUpAgainstLess(benchmark::State& state) {
  World w;
  if (!w.ok) {
    state.SkipWithError("tmux, the program or the copy's keys are not there");
    return;
  }
  const std::string before = w.screen();
  const auto popupFrame = [](const std::string& s) {
    return s.find("F10:Exit") != std::string::npos && s.find("LAST-LINE-MARK") != std::string::npos;
  };
  const auto lessFrame = [](const std::string& s) {
    return s.find("LESS-READY") != std::string::npos && s.find("LAST-LINE-MARK") != std::string::npos;
  };
  std::vector<double> popup, less;
  // One of each per iteration, in turns.
  for (auto _ : state) {
    const double a = w.press("M-h", popupFrame, "F10", before);
    const double b = w.press("M-j", lessFrame, "q", before);
    if (a < 0 || b < 0) {
      state.SkipWithError("a frame did not come");
      return;
    }
    popup.push_back(a);
    less.push_back(b);
  }
  const double p = median(popup), l = median(less);
  state.counters["popup_ms"] = p;
  state.counters["less_popup_ms"] = l;
  state.counters["ratio"] = l > 0 ? p / l : 0;
  std::printf("hot key to first frame: pop-up %.1f ms, display-popup less %.1f ms, ratio %.2f (median of %zu)\n",
              p, l, l > 0 ? p / l : 0.0, popup.size());
}
BENCHMARK(PopUpAgainstLess)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

long voluntarySwitches(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
  return -1;
}

void IdleCopyWakeUps(benchmark::State& state) {
  World w;
  if (!w.ok) {
    state.SkipWithError("tmux, the program or the copy's keys are not there");
    return;
  }
  // The copy: the process whose command is the installation's, in this world.
  int pid = -1;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream env(e.path() / "environ");
    const std::string text((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
    std::ifstream cmd(e.path() / "cmdline");
    const std::string line((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
    if (line.find("/I") != std::string::npos && text.find(w.dir + "run") != std::string::npos) pid = std::stoi(name);
  }
  if (pid < 0) {
    state.SkipWithError("the copy was not found");
    return;
  }
  double perSecond = 0;
  for (auto _ : state) {
    const long a = voluntarySwitches(pid);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long b = voluntarySwitches(pid);
    perSecond = (b - a) / 3.0;
  }
  state.counters["wakeups_per_s"] = perSecond;
}
BENCHMARK(IdleCopyWakeUps)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
