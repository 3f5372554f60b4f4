/*
 * Turns a database into plain UTF-8 text or a folder of linked HTML pages, and runs the command
 * line for both. Either way one kernel is opened and the pages are loaded in number order, because
 * lines, links, highlights and pictures are read from the page loaded last. For HTML, the target
 * folder is opened and checked first and stays open as a descriptor that the files are written
 * through. Each page's marks are sorted and merged with its text. The page titles gathered on the
 * way make index.html, which is written last, after the database is closed.
 */
#include "export.h"
#include "text/str.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cp437.h"
#include "dbread.h"
#include "decompile.h"
#include "kernel/db.h"
#include "outfile.h"
#include "picture.h"

namespace tb {
namespace {

std::string pageError(const std::string& path, int page, int rc) {
  return "'" + path + "': page " + std::to_string(page) + " cannot be loaded (kernel result " +
         std::to_string(rc) + ")";
}

// Makes p the kernel's current page, which dbrLines, dbrLinks, dbrHighlights and dbGetPicture then
// read. The load must come first; pi is filled only when it succeeds.
bool loadPage(Kernel& k, int p, PageInfo& pi) {
  return dbLoadPage(k, p) == dbOk && dbGetPageInfo(k, &pi) == dbOk;
}

// Works byte by byte, one code page 437 byte to one character, so callers can cut text by column
// first and escape afterwards. The quote is escaped too, which lets the result stand inside an
// attribute value.
void appendHtml(std::string& out, std::string_view cp437) {
  for (char ch : cp437) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: utf8Append(out, cp437ToUnicode(static_cast<std::uint8_t>(ch)));
    }
  }
}

std::string htmlOf(std::string_view cp437) {
  std::string s;
  appendHtml(s, cp437);
  return s;
}

// The colour table a database shows with: its Colors value (25 attributes
// as hex fields, an empty or bad field 0), else the viewer's defaults.
std::vector<std::uint8_t> colourTable(const Kernel& k) {
  // The same 25 comma-separated fields as a Colors value: 22 filled, then three empty ones that
  // come out as 0.
  static const char kDefault[] = "1f,1e,7f,1d,1c,10,3e,30,3f,1f,1f,1f,1f,70,71,71,70,71,71,78,0f,08,,,";
  char value[256];
  const char* text = dbGetFileValue(k, value, "Colors", sizeof value) == dbOk ? value : kDefault;
  std::vector<std::uint8_t> table(25, 0);
  const char* p = text;
  // Each pass reads one field and steps over its comma. Once the text ends, p stays on the
  // terminating zero and the remaining entries become 0, so a short value still fills the table.
  for (std::uint8_t& entry : table) {
    unsigned v = 0;
    while (*p == ' ') ++p;
    for (;; ++p) {
      char c = *p;
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c == ' ' ? -2 : -1;
      // A space inside a field is passed over, so "1 f" reads as 1Fh.
      if (d == -2) continue;
      if (d < 0) break;
      v = (v << 4) | static_cast<unsigned>(d);
    }
    // Only the low byte counts: a field "123" gives 23h.
    entry = static_cast<std::uint8_t>(v & 0xFF);
    while (*p && *p != ',') ++p;  // the rest of a bad field
    if (*p == ',') ++p;
  }
  return table;
}

// The buffer holds exactly "#", six hex digits and the closing zero. Masking the index with 15
// keeps it inside the 16-colour palette.
std::string cssColour(unsigned index) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(kPalette16[index & 15]));
  return buf;
}

// A text attribute as CSS: low nibble the foreground, bits 4-6 the
// background.
std::string cssAttribute(std::uint8_t attr) {
  // Attribute 1Eh gives foreground colour 14 on background colour 1. Bit 7 is dropped by the mask,
  // so 9Eh looks the same.
  return "color: " + cssColour(attr & 15) + "; background-color: " + cssColour((attr >> 4) & 7) + ";";
}

// The page's styles: plain text is entry 0 of the colour table, links
// (kind 0) entry 1, the highlight kinds 1 to 6 entries 3 to 8; kind 7 has
// no entry of its own and shows like kind 6.
std::string styleSheet(const std::vector<std::uint8_t>& colours) {
  // Indexed by kind, giving the colour table entry. With the default table kind 0 takes entry 1,
  // 1Eh, and kinds 6 and 7 both take entry 8, 3Fh.
  static const int kEntry[8] = {1, 3, 4, 5, 6, 7, 8, 8};
  std::string css = "body { font-family: monospace; " + cssAttribute(colours[0]) + " }\n" +
                    "pre { margin: 0; }\n" +
                    "nav a { margin-right: 1em; }\n" +
                    "a { text-decoration: none; }\n" +
                    "a:hover, a:focus { outline: 1px solid; }\n" +
                    ".command { font-style: italic; }\n";
  for (int kind = 0; kind < 8; ++kind)
    css += ".k" + std::to_string(kind) + " { " + cssAttribute(colours[kEntry[kind]]) + " }\n";
  return css;
}

// The title goes in as it stands, so it must already be escaped. The body element is left open for
// the caller to fill and close.
std::string htmlHead(const std::string& title, const std::string& css) {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
         "</title>\n<style>\n" + css + "</style>\n</head>\n<body>\n";
}

// Links and highlights in one form, so that a single sorted pass can write both. Column and length
// count code page 437 bytes of the line.
struct Mark {
  int line, column, length, kind;
  int page;  // the page a link leads to; -1 for highlights and commands
  bool link;
};

// The page a link target leads to, through the topic map; -1 when it is a
// command or leads outside the database.
int targetPage(const Kernel& k, int target, int count) {
  // Starts as the target itself, so a target that the topic map leaves alone is taken as a page
  // number and then checked against the page count.
  int page = target;
  dbMapTopic(k, target, &page);
  return page >= 0 && page < count ? page : -1;
}

// A descriptor closed with the object.
struct Fd {
  // -1 means nothing is open. The object must be passed by reference: a copy would close the same
  // descriptor a second time.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool allDigits(std::string_view s) {
  // The test for empty is needed because all_of is true for an empty range; without it
  // "page--1.png" would count as an export name.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the export writes a file of that name: index.html, page-N.html,
// page-N-K.png.
bool isExportName(std::string_view name) {
  if (name == "index.html") return true;
  if (name.substr(0, 5) != "page-") return false;
  name.remove_prefix(5);
  // The size must be above 5 so that at least one character stands before ".html": "page-.html" is
  // not a match, "page-12.html" is.
  if (name.size() > 5 && name.substr(name.size() - 5) == ".html") return allDigits(name.substr(0, name.size() - 5));
  if (name.size() > 4 && name.substr(name.size() - 4) == ".png") {
    name.remove_suffix(4);
    // For "page-3-1.png" the rest is now "3-1", split at the first dash into 3 and 1. A further
    // dash lands in the second half and fails the digit test.
    const std::size_t dash = name.find('-');
    return dash != std::string_view::npos && allDigits(name.substr(0, dash)) && allDigits(name.substr(dash + 1));
  }
  return false;
}

// Opens the folder the export writes into, once: every file is then made
// relative to it, so that the folder cannot be swapped for a link while
// the export runs. A missing folder is made (its parents too). Refused: a
// link, anything but a folder, a folder of another user's, and a folder in
// which a name the export writes stands as a link, as anything but a
// regular file or as another user's file. The user's other files in it are
// left alone.
bool openExportFolder(std::string dir, Fd& out, std::string& error) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();  // "link/" would follow the link
  // Built after the slashes are cut off, so messages show the name that is really opened.
  const std::string shown = "'" + dir + "'";
  struct stat st {};
  // lstat describes a link itself and not what it points to, which the link test further down
  // depends on.
  if (::lstat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error = "cannot use the folder " + shown + ": " + std::strerror(errno);
      return false;
    }
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(dir).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // When the parents could not be made, mkdir is not tried. EEXIST is accepted because something
    // may have appeared under the name since the first lstat; the second lstat and the tests after
    // it judge what that is.
    if (ec || (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)) {
      error = "cannot make the folder " + shown + ": " + (ec ? ec.message() : std::strerror(errno));
      return false;
    }
    if (::lstat(dir.c_str(), &st) != 0) {
      error = "cannot use the folder " + shown + ": " + std::strerror(errno);
      return false;
    }
  }
  if (S_ISLNK(st.st_mode)) {
    error = "the folder " + shown + " is a link; the export writes into a folder of its own name only";
    return false;
  }
  // The name is looked up again here, so O_NOFOLLOW and O_DIRECTORY repeat the demand for a real
  // folder at the moment of opening.
  out.fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (out.fd < 0 || ::fstat(out.fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
    // Kept at once, since the calls that build the message may change errno.
    const int err = errno;
    error = err == ENOTDIR || err == ELOOP || (out.fd >= 0 && !S_ISDIR(st.st_mode))
                ? shown + " is not a folder"
                : "cannot open the folder " + shown + ": " + std::strerror(err);
    return false;
  }
  // st was refilled by fstat, so the owner tested is that of the folder now open, whatever the
  // name stands for by then.
  if (st.st_uid != ::geteuid()) {
    error = "the folder " + shown + " belongs to another user; export into a folder of your own";
    return false;
  }
  // fdopendir takes over the descriptor it is given and closedir closes it. Listing through a
  // duplicate keeps out.fd open for the writes that follow.
  const int listFd = ::dup(out.fd);
  DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!list) {
    if (listFd >= 0) ::close(listFd);
    error = "cannot read the folder " + shown + ": " + std::strerror(errno);
    return false;
  }
  bool ok = true;
  while (const dirent* e = ::readdir(list)) {
    if (!isExportName(e->d_name)) continue;
    const std::string file = "'" + dir + "/" + e->d_name + "'";
    struct stat fs {};
    if (::fstatat(out.fd, e->d_name, &fs, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone since
    if (S_ISLNK(fs.st_mode))
      error = file + " is a link; the export replaces only files of its own";
    else if (!S_ISREG(fs.st_mode))
      error = file + " is not a regular file; the export replaces only files of its own";
    else if (fs.st_uid != ::geteuid())
      error = file + " belongs to another user; the export replaces only files of its own";
    else
      continue;
    ok = false;
    // One refused name is enough: the loop ends with that file's message in error, before the
    // export has written anything.
    break;
  }
  ::closedir(list);
  return ok;
}

}  // namespace

// Page 3 titled "Keys" gives a form feed and "--- page 3: Keys ---"; without a title it is "---
// page 3 ---". The line end is left to the caller.
std::string exportPageHeading(int page, const std::string& titleUtf8) {
  std::string s = "\f--- page " + std::to_string(page);
  if (!titleUtf8.empty()) s += ": " + titleUtf8;
  return s + " ---";
}

bool exportText(const std::string& path, std::string& out, std::string& error) {
  Database db;
  if (!openDatabase(db, path, error)) return false;
  Kernel& k = db.kernel;
  DbInfo info{};
  dbGetInfo(k, &info);
  out.clear();
  for (int p = 0; p < info.pageCount; ++p) {
    PageInfo pi{};
    if (!loadPage(k, p, pi)) {
      // loadPage answers only yes or no, so the page is loaded again to get the result code for
      // the message. This has to happen before dbClose.
      error = pageError(path, p, dbLoadPage(k, p));
      dbClose(k);
      return false;
    }
    out += exportPageHeading(p, cp437ToUtf8(pi.title ? pi.title : "")) + "\n";
    for (const std::string& line : dbrLines(k)) out += cp437ToUtf8(line) + "\n";
  }
  dbClose(k);
  return true;
}

std::string exportHtmlName(int page) { return "page-" + std::to_string(page) + ".html"; }

bool exportHtml(const std::string& path, const std::string& dir, std::string& warnings,
                std::string& error) {
  Fd folder;
  // Comes before the database is opened, so a refused folder ends the run early; a folder made
  // here stays even when the database then fails to open.
  if (!openExportFolder(dir, folder, error)) return false;
  Database db;
  if (!openDatabase(db, path, error)) return false;
  Kernel& k = db.kernel;
  DbInfo info{};
  dbGetInfo(k, &info);
  const int count = info.pageCount;
  const std::string dbName = htmlOf(info.name ? info.name : "");
  const int home = targetPage(k, dbTopicHome, count);
  const std::string css = styleSheet(colourTable(k));
  int index = -1;
  // Unlike targetPage, this accepts only a topic the map really holds, so the topic number itself
  // is never taken for a page.
  if (int page = -1; dbMapTopic(k, dbTopicIndex, &page) == dbOk && page >= 0 && page < count)
    index = page;

  // Each file is written beside its name and renamed into place.
  auto writeFile = [&](const std::string& name, std::string_view bytes, std::string& why) {
    return outWriteFileAt(folder.fd, name, bytes, why, dir + "/" + name);
  };
  // The message is built by the caller before the kernel is closed, so it may still ask the kernel
  // for a result code.
  auto fail = [&](std::string why) {
    error = std::move(why);
    dbClose(k);
    return false;
  };

  // Escaped titles, kept for the list in index.html, which is written when the database is already
  // closed.
  std::vector<std::string> titles(count);
  int commandLinks = 0;
  for (int p = 0; p < count; ++p) {
    PageInfo pi{};
    if (!loadPage(k, p, pi)) return fail(pageError(path, p, dbLoadPage(k, p)));
    titles[p] = htmlOf(pi.title ? pi.title : "");
    const std::string shown = titles[p].empty() ? "Page " + std::to_string(p) : titles[p];
    std::string html = htmlHead(shown + (dbName.empty() ? "" : " - " + dbName), css);

    html += "<nav>";
    if (home >= 0) html += "<a href=\"" + exportHtmlName(home) + "\">Home</a>";
    if (index >= 0) html += "<a href=\"" + exportHtmlName(index) + "\">Index</a>";
    html += "<a href=\"index.html\">All pages</a>";
    if (p > 0) html += "<a href=\"" + exportHtmlName(p - 1) + "\">Previous</a>";
    if (p + 1 < count) html += "<a href=\"" + exportHtmlName(p + 1) + "\">Next</a>";
    html += "</nav>\n";
    // The flag hides only the heading; the title still serves as the window title and in the page
    // list.
    if (!(pi.flags & dbPageNoTitle) && !titles[p].empty()) html += "<h1>" + titles[p] + "</h1>\n";

    for (int i = 0; i < pi.pictureCount; ++i) {
      PictureInfo pic{};
      if (dbGetPicture(k, i, &pic) != dbOk) continue;
      Pixels px;
      Placement where;
      std::string why;
      const std::string file = "page-" + std::to_string(p) + "-" + std::to_string(i + 1) + ".png";
      std::string png;
      // A picture that cannot be decoded or written costs a warning and the page goes on without
      // it, whereas a page file that cannot be written ends the export.
      if (!pictureToPng(pic, png, px, where, why) || !writeFile(file, png, why)) {
        warnings += "page " + std::to_string(p) + ": picture " + std::to_string(i + 1) +
                    " left out: " + why + "\n";
        continue;
      }
      html += "<p><img src=\"" + file + "\" width=\"" + std::to_string(px.width) + "\" height=\"" +
              std::to_string(px.height) + "\" alt=\"picture " + std::to_string(i + 1) + "\"></p>\n";
    }

    const std::vector<std::string> lines = dbrLines(k);
    std::vector<Mark> marks;
    for (const LinkRec& l : dbrLinks(k)) {
      int to = targetPage(k, l.target, count);
      if (to < 0) ++commandLinks;
      // A link's style is one above its class number, a highlight's style is the class number
      // itself. Style 0 gives -1 here, which the clamp below turns into k0.
      marks.push_back(Mark{l.line, l.column, l.length, l.style - 1, to, true});
    }
    for (const LinkRec& h : dbrHighlights(k))
      marks.push_back(Mark{h.line, h.column, h.length, h.style, -1, false});
    // The sort is stable and links were added first, so where a link and a highlight start at the
    // same place the link is written and the highlight gets only what reaches beyond it.
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    });

    html += "<pre>";
    // Runs once through the sorted marks over all lines and never goes back, which is why the
    // marks must be in line order.
    std::size_t next = 0;
    for (int n = 0; n < static_cast<int>(lines.size()); ++n) {
      const std::string& line = lines[n];
      const int size = static_cast<int>(line.size());
      // Counts the bytes of the line already written; it only grows, so no text is written twice.
      int col = 0;
      for (; next < marks.size() && marks[next].line < n; ++next) {}
      for (; next < marks.size() && marks[next].line == n; ++next) {
        const Mark& m = marks[next];
        // Marks that overlap one written before them, or reach past the
        // line, keep only the part that is left.
        int from = std::max(col, std::min(m.column, size));
        // In a line of 10 with marks at 2 of length 4 and at 4 of length 10, the first covers 2 to
        // 6 and the second is cut to 6 to 10. A mark at column 12 becomes 10 to 10 and is skipped.
        int to = std::min(size, m.column + m.length);
        if (to <= from) continue;
        appendHtml(html, std::string_view(line).substr(col, from - col));
        const std::string body = htmlOf(std::string_view(line).substr(from, to - from));
        // Clamped to the eight classes that styleSheet defines.
        const std::string kind = "k" + std::to_string(std::clamp(m.kind, 0, 7));
        if (m.link && m.page >= 0)
          html += "<a class=\"" + kind + "\" href=\"" + exportHtmlName(m.page) + "\">" + body + "</a>";
        else if (m.link)
          html += "<span class=\"command " + kind + "\">" + body + "</span>";
        else
          html += "<span class=\"" + kind + "\">" + body + "</span>";
        col = to;
      }
      appendHtml(html, std::string_view(line).substr(col));
      html += "\n";
    }
    html += "</pre>\n</body>\n</html>\n";
    // writeFile has already put its reason in error. Pages written before this one stay in the
    // folder.
    if (!writeFile(exportHtmlName(p), html, error)) {
      dbClose(k);
      return false;
    }
  }
  dbClose(k);
  if (commandLinks > 0)
    warnings += std::to_string(commandLinks) +
                " links lead to viewer commands or outside the database; they are shown as text\n";

  std::string list = htmlHead(dbName.empty() ? "Pages" : dbName, css);
  list += "<h1>" + (dbName.empty() ? std::string("Pages") : dbName) + "</h1>\n<ul>\n";
  if (home >= 0) list += "<li><a href=\"" + exportHtmlName(home) + "\">Home page</a></li>\n";
  if (index >= 0) list += "<li><a href=\"" + exportHtmlName(index) + "\">Index</a></li>\n";
  // Numbering from 0 makes the list numbers equal the page numbers.
  list += "</ul>\n<ol start=\"0\">\n";
  for (int p = 0; p < count; ++p)
    list += "<li><a href=\"" + exportHtmlName(p) + "\">" +
            (titles[p].empty() ? "Page " + std::to_string(p) : titles[p]) + "</a></li>\n";
  list += "</ol>\n</body>\n</html>\n";
  return writeFile("index.html", list, error);
}

}  // namespace tb

namespace tb {
namespace {

// Exit status 2 marks a wrong command line; exportMain returns 1 when the export itself fails.
int exportUsage(const std::string& message) {
  std::fprintf(stderr,
               "tambo-build: %s\nUsage: tambo-build --text DATABASE [-o FILE]\n"
               "       tambo-build --html FOLDER DATABASE\n",
               strShowable(message).c_str());
  return 2;
}

}  // namespace

int exportMain(int argc, char** argv) {
  bool html = false;
  std::string output;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Nothing to set, as text is the default. When both options are given, --html wins in either
    // order.
    if (a == "--text") {
    } else if (a == "--html") {
      html = true;
    } else if (a == "-o" || a == "--output") {
      if (i + 1 >= argc) return exportUsage("option '" + a + "' needs a file name");
      output = argv[++i];
    } else if (a.rfind("--output=", 0) == 0) {
      output = a.substr(9);
    } else if (a == "--") {
      // Everything after "--" is a file name, even when it starts with a dash.
      for (++i; i < argc; ++i) rest.push_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      return exportUsage("unknown option '" + a + "'");
    } else {
      rest.push_back(a);
    }
  }
  std::string error, warnings;
  if (html) {
    // The folder comes first and the database second. A name given with -o is refused here, since
    // HTML goes into the folder.
    if (rest.size() != 2 || !output.empty()) return exportUsage("--html needs a folder and one database file");
    if (!exportHtml(rest[1], rest[0], warnings, error)) {
      std::fprintf(stderr, "tambo-build: %s\n", strShowable(error).c_str());
      return 1;
    }
    if (!warnings.empty()) std::fprintf(stderr, "%s", warnings.c_str());
    return 0;
  }
  if (rest.size() != 1) return exportUsage("--text needs one database file");
  std::string text;
  // The whole text is built in memory first, so a page that cannot be loaded leaves both standard
  // output and the output file untouched.
  if (!exportText(rest[0], text, error)) {
    std::fprintf(stderr, "tambo-build: %s\n", strShowable(error).c_str());
    return 1;
  }
  if (output.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Written beside the file and renamed over it: a run that is stopped
  // leaves the old text whole.
  if (!outWriteFile(output, text, error)) {
    std::fprintf(stderr, "tambo-build: %s\n", strShowable(error).c_str());
    return 1;
  }
  return 0;
}

}  // namespace tb
