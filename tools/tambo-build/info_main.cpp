/*
 * Turns one command line into one conversion: an Info manual is read, laid out as a database in
 * memory and written to the output file. Arguments are parsed completely before the file system is
 * touched, so a usage error leaves no output behind. After that the manual, the built bytes and
 * the error text pass from one step to the next, and the first step that fails ends the run.
 */
#include "info_main.h"
#include "text/str.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli.h"
#include "info_convert.h"
#include "info_read.h"
#include "outfile.h"

namespace tb {
namespace {

int usage(const std::string& message) {
  std::fprintf(stderr, "tambo-build: %s\nTry 'tambo-build --help' for more information.\n",
               strShowable(message).c_str());
  return 2;
}

}  // namespace

int infoFromInfoMain(int argc, char** argv) {
  std::string input, output;
  bool compress = true, verbose = false;
  std::size_t width = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--from-info") {
      if (i + 1 >= argc) return usage("option '--from-info' needs a file name");
      if (!input.empty()) return usage("name one Info manual");
      input = argv[++i];
    } else if (a.rfind("--from-info=", 0) == 0) {
      input = a.substr(12);
    } else if (const CliOutput o = cliOutputOption(argc, argv, i, output); o != CliOutput::other) {
      if (o == CliOutput::missing) return usage("option '" + a + "' needs a file name");
    } else if (a == "--width" || a.rfind("--width=", 0) == 0) {
      // Longer than the 7 characters of "--width" means the "=" form: "--width=72" gives "72" from
      // position 8. Otherwise the next argument is taken, and a missing one becomes an empty
      // string, refused below.
      const std::string v = a.size() > 7 ? a.substr(8) : (i + 1 < argc ? argv[++i] : "");
      char* end = nullptr;
      const long w = std::strtol(v.c_str(), &end, 10);
      // `*end` refuses trailing characters, as in "72x"; a number too large for long is clamped by
      // strtol and fails the range test. Width 0 therefore means that the option was not given.
      if (v.empty() || *end || w < 20 || w > 132) return usage("--width needs a number from 20 to 132");
      width = static_cast<std::size_t>(w);
    } else if (a == "--no-compress") {
      compress = false;
    } else if (a == "-v" || a == "--verbose") {
      verbose = true;
    } else {
      return usage("'" + a + "' cannot go with --from-info");
    }
  }
  if (input.empty()) return usage("option '--from-info' needs a file name");
  if (output.empty()) return usage("no output file (-o FILE)");

  // A FIFO or a device would keep the reading waiting (or going) for ever.
  std::error_code ec;
  // A path that does not exist passes this test, so that infoReadFile reports it with the system's
  // reason.
  if (std::filesystem::exists(input, ec) && !std::filesystem::is_regular_file(input, ec)) {
    std::fprintf(stderr, "tambo-build: %s\n", strShowable("'" + input + "' is not a regular file").c_str());
    return 1;
  }

  InfoManual manual;
  std::string error;
  std::vector<std::uint8_t> bytes;
  InfoStats stats;
  // The order matters: || stops at the first failure, so `error` holds that step's message and the
  // output is not written unless the build succeeded.
  if (!infoReadFile(input, manual, error) || !infoBuild(manual, compress, bytes, &stats, error, width) ||
      !outWriteFile(output, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error)) {
    std::fprintf(stderr, "tambo-build: %s\n", strShowable(error).c_str());
    return 1;
  }
  if (verbose)
    std::printf("%s: %zu nodes on %zu pages, %zu index terms on %zu pages, %zu pages for other manuals "
                "or missing nodes, %zu images left out, %zu bytes\n",
                output.c_str(), stats.nodes, stats.nodePages, stats.indexTerms, stats.indexPages,
                stats.otherPages, stats.pictures, bytes.size());
  return 0;
}

}  // namespace tb
