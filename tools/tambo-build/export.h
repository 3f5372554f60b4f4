// Writing a database out for readers without the viewer: the whole text as
// plain UTF-8 (--text), or one HTML file per page (--html) with the links as
// links, the highlights and link colours as styles and the pictures as PNG
// files.
#pragma once

#include <string>

namespace tb {

// The line that opens every page of the text export: a form feed, then
// "page N" and the title. Page text never holds a form feed (code page 437
// byte 0Ch shows as a glyph of its own), so the line cannot be mistaken.
std::string exportPageHeading(int page, const std::string& titleUtf8);

// The whole database as UTF-8 text: for every page its heading line, then
// its lines, each ending in '\n'. false with a reason in `error`.
bool exportText(const std::string& path, std::string& out, std::string& error);

// The HTML file name of page n ("page-N.html"); index.html lists them all.
std::string exportHtmlName(int page);

// Writes page-N.html for every page, index.html (the home page's links and
// a list of every page) and the pictures as page-N-K.png into `dir`, which
// is made when missing. `warnings` collects what could not be written
// exactly (links to commands, pictures that do not decode).
bool exportHtml(const std::string& path, const std::string& dir, std::string& warnings,
                std::string& error);

}  // namespace tb

namespace tb {

// The command line of --text and --html (argv as main() gets it):
//   --text DB [-o FILE]   the text to FILE or standard output
//   --html DIR DB         the pages into DIR
// Returns the exit status.
int exportMain(int argc, char** argv);

}  // namespace tb
