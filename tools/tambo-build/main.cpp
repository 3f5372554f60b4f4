// tambo-build: compiles database sources into a hypertext database file,
// checks sources, and writes the source or a report of any database file.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "compile.h"
#include "decompile.h"
#include "export.h"
#include "info_main.h"
#include "kernel/dbwrite.h"
#include "man_main.h"
#include "outfile.h"
#include "parse.h"
#include "text/str.h"

#ifndef TAMBO_VERSION
// Fallback for builds that do not define the version themselves; --version prints whichever value
// is in force.
#define TAMBO_VERSION "0.0"
#endif

namespace {

// The viewer's kernel block: the most heap a database it opens may need.
constexpr std::uint32_t kViewerKernelBlock = 65280;

// Printed in full to standard output for --help only; a usage error prints one line pointing to it
// instead.
const char kUsage[] =
    "Usage: tambo-build [OPTION]... SOURCE... -o FILE\n"
    "       tambo-build --check SOURCE...\n"
    "       tambo-build --decompile FILE [-o SOURCE]\n"
    "       tambo-build --info FILE\n"
    "       tambo-build --from-info MANUAL.info[.gz] [--width N] -o FILE\n"
    "       tambo-build --text FILE [-o TEXT]\n"
    "       tambo-build --html FOLDER FILE\n"
    "       tambo-build --from-man [--width N] [--time-limit S] PAGE|FILE|FOLDER... -o FILE\n"
    "Compile hypertext database sources (UTF-8 text) into a database file.\n"
    "\n"
    "  -o, --output=FILE   the file to write\n"
    "      --no-compress   store the pages without compression\n"
    "      --no-dictionary do not code words through the word dictionary\n"
    "      --check         report problems of the sources without writing\n"
    "      --decompile     write the source of a database file (to standard\n"
    "                      output, or to -o SOURCE); pictures become PNG files\n"
    "                      beside it\n"
    "      --info          report what a database file holds\n"
    "      --text          write the text of a database file as UTF-8, every\n"
    "                      page opened by a form feed and its number\n"
    "      --html          write every page of a database file as an HTML file\n"
    "                      into FOLDER, its pictures as PNG files\n"
    "      --from-info     convert an Info manual into a database; with --width\n"
    "                      its lines are fitted to N columns\n"
    "      --from-man      convert man pages (names, files or folders of them),\n"
    "                      formatted --width columns wide (78), into a database;\n"
    "                      more than fit one (or --per-database N) make several;\n"
    "                      a page whose formatter runs longer than --time-limit\n"
    "                      seconds (30) or writes more than 8 MiB is left out\n"
    "  -v, --verbose       report the size of what was written\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 errors or (with --check) findings, 2 usage.\n";

// Returns the usage exit status, so a caller can write `return usageError(...)` in one step. The
// message can quote raw command-line text, hence the pass through strShowable before it reaches
// the terminal.
int usageError(const std::string& message) {
  std::fprintf(stderr, "tambo-build: %s\nTry 'tambo-build --help' for more information.\n",
               strShowable(message).c_str());
  return 2;
}

// Prints to standard error and changes nothing else: whether findings stop the run is decided in
// main. Only warnings get a prefix.
void report(const std::vector<tb::Finding>& findings) {
  for (const tb::Finding& f : findings)
    std::fprintf(stderr, "%s%s\n", f.error ? "" : "warning: ", f.diag.text().c_str());
}

// Writes the bytes beside `path` and renames them over it, so that a
// failure never leaves a partial file.
bool writeWhole(const std::string& path, const void* data, std::size_t size, std::string& error) {
  return tb::outWriteFile(path, std::string_view(static_cast<const char*>(data), size), error);
}

std::string baseStem(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = base.rfind('.');
  // A dot in first place is part of the name, so ".notes" stays whole instead of becoming empty.
  if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
  // The base is empty when the path is empty or ends in a slash; the fixed word keeps the stem
  // usable.
  return base.empty() ? "picture" : base;
}

// "out/guide.txt" gives "out", "guide.txt" gives "." and "/guide.txt" gives "/".
std::string dirOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // With the only slash in first place the cut would give an empty string, so the root is returned
  // by name.
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  // Compiling needs no option of its own. When several mode options are given, the last one read
  // wins.
  enum class Mode { compile, check, decompile, info } mode = Mode::compile;
  std::vector<std::string> inputs;
  std::string output;
  bool compress = true, dictionary = true, verbose = false;
  // Arguments are handled strictly left to right, and several branches return from inside the
  // loop, so an unknown option before --help is still reported as an error, while one after it is
  // never reached.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "-V" || a == "--version") {
      std::printf("tambo-build %s\n", TAMBO_VERSION);
      return 0;
    } else if (const tb::CliOutput o = tb::cliOutputOption(argc, argv, i, output);
               o != tb::CliOutput::other) {
      // Any result but `other` means the argument was the output option, so the chain ends here
      // even when there is nothing to report.
      if (o == tb::CliOutput::missing) return usageError("option '" + a + "' needs a file name");
    } else if (a == "--no-compress") {
      compress = false;
    } else if (a == "--no-dictionary") {
      dictionary = false;
    } else if (a == "--from-info" || a.rfind("--from-info=", 0) == 0) {
      // The converter gets the whole command line, not just what follows, and its result becomes
      // the exit status. Nothing gathered in `inputs` or `output` so far is handed over.
      return tb::infoFromInfoMain(argc, argv);
    } else if (a == "--check") {
      mode = Mode::check;
    } else if (a == "--decompile") {
      mode = Mode::decompile;
    } else if (a == "--info") {
      mode = Mode::info;
    } else if (a == "--text" || a == "--html") {
      return tb::exportMain(argc, argv);
    } else if (a == "--from-man") {
      return tb::manMain(argc, argv);
    } else if (a == "-v" || a == "--verbose") {
      verbose = true;
    } else if (a == "--") {
      // Everything after "--" is an input, even with a leading dash. Advancing the outer loop's
      // own counter also ends that loop.
      for (++i; i < argc; ++i) inputs.push_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is too short for this test and is taken as an input name.
      return usageError("unknown option '" + a + "'");
    } else {
      inputs.push_back(a);
    }
  }

  if (mode == Mode::decompile || mode == Mode::info) {
    if (inputs.size() != 1) return usageError("name one database file");
    std::string out, error, warnings;
    bool ok;
    if (mode == Mode::info) {
      ok = tb::infoDatabase(inputs[0], out, error);
    } else {
      tb::DecompileOptions opt;
      // Pictures go beside the written source and share its stem: -o out/guide.txt gives folder
      // "out" and stem "guide". Without -o they go to the current folder, named after the
      // database.
      opt.pictureDir = output.empty() ? "." : dirOf(output);
      opt.pictureStem = baseStem(output.empty() ? inputs[0] : output);
      ok = tb::decompileDatabase(inputs[0], opt, out, warnings, error);
    }
    if (!ok) {
      // The report of a database with damaged pages is still shown.
      if (mode == Mode::info) std::fwrite(out.data(), 1, out.size(), stdout);
      std::fprintf(stderr, "tambo-build: %s\n", strShowable(error).c_str());
      return 1;
    }
    // Warnings go to standard error, apart from a source written to standard output, and leave the
    // exit status at 0.
    if (!warnings.empty()) std::fprintf(stderr, "%s", warnings.c_str());
    if (mode == Mode::decompile && !output.empty()) {
      if (!writeWhole(output, out.data(), out.size(), error)) {
        std::fprintf(stderr, "tambo-build: %s\n", strShowable(error).c_str());
        return 1;
      }
    } else {
      std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return 0;
  }

  if (inputs.empty()) return usageError("no source file");
  if (mode == Mode::compile && output.empty()) return usageError("no output file (-o FILE)");

  // From here on a failed compile leaves no output file behind.
  auto failed = [&]() {
    // Only compile mode removes anything, and the check above guarantees that `output` is not
    // empty there. Returning 1 lets callers write `return failed()`.
    if (mode == Mode::compile) std::remove(output.c_str());
    return 1;
  };

  tb::Source src;
  // One parser and one Source serve all inputs, in command-line order, so several files make up a
  // single database.
  tb::Parser parser(src);
  for (const std::string& in : inputs) {
    tb::Diag err;
    if (!parser.parseFile(in, err)) {
      std::fprintf(stderr, "%s\n", err.text().c_str());
      return failed();
    }
  }
  std::vector<tb::Finding> findings;
  DbwDatabase db;
  // The result is kept rather than acted on at once: checkSource still runs after a failed
  // resolve, so one run can report the findings of both steps.
  bool resolved = tb::resolveSource(src, db, findings);
  tb::checkSource(src, db, findings);
  // The options must be set before dbwBuild, which receives them inside `db`.
  db.options.compress = compress;
  db.options.dictionary = dictionary;

  std::vector<std::uint8_t> bytes;
  DbwError werr;
  DbwStats stats;
  bool built = false;
  // Warnings alone do not prevent the build. It runs with --check too, which brings out the
  // writer's own errors and supplies the heap figure printed below.
  if (resolved && !tb::hasError(findings)) {
    built = dbwBuild(db, bytes, werr, &stats) == dbwOk;
    if (!built) findings.push_back(tb::writerFinding(src, werr, inputs[0]));
  }
  // Printed before the modes part, so both show the same findings.
  report(findings);

  if (mode == Mode::check) {
    // Stricter than compiling: a single warning makes --check exit with 1, while a compile with
    // the same warning still writes its file.
    if (findings.empty()) {
      std::printf("%s: %zu pages, heap need %u bytes: no problems found\n", strShowable(inputs[0]).c_str(),
                  db.pages.size(), static_cast<unsigned>(stats.heapNeed));
      return 0;
    }
    return 1;
  }
  // Needs no message, because the findings behind it have just been printed.
  if (!built) return failed();
  std::string error;
  if (!writeWhole(output, bytes.data(), bytes.size(), error)) {
    std::fprintf(stderr, "tambo-build: %s\n", strShowable(error).c_str());
    return failed();
  }
  // The format takes a heap need up to 65,500 bytes, but the viewer's kernel
  // block holds 65,280: say so rather than leave the file to be refused there.
  if (stats.heapNeed > kViewerKernelBlock)
    std::fprintf(stderr,
                 "tambo-build: warning: %s needs %u bytes of heap; the viewer's kernel block holds %u, so "
                 "the viewer will refuse it with \"Not enough memory.\"\n",
                 strShowable(output).c_str(), static_cast<unsigned>(stats.heapNeed),
                 static_cast<unsigned>(kViewerKernelBlock));
  if (verbose)
    std::printf("%s: %zu pages, %zu bytes, heap need %u, records %u bytes stored as %u\n",
                strShowable(output).c_str(), db.pages.size(), bytes.size(), static_cast<unsigned>(stats.heapNeed),
                static_cast<unsigned>(stats.recordBytes), static_cast<unsigned>(stats.storedBytes));
  return 0;
}
