// The viewer's own pages, built in memory: the file list (-17), the history
// list (-18), the About page (-23) and the page that shows a plain text file
// (-24, and -26 to show it again). Each builds
// its page, shows it and turns the user's choice into the next command code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct Session;

// The file list: a link for every database and text file of the list, the
// open one checked. A chosen text file gives -24, a chosen database its home
// page (-8), an entry that cannot be opened -4.
std::optional<int> cmdFileList(Session& s);
// The history list: a link for every visited page, newest first, with its
// database's name. A choice opens that database when it is not the open one
// and gives the page's code.
std::optional<int> cmdHistoryList(Session& s);
// The About page: the open file's name, a database's _cA .. _cI values, the
// version line and a link back.
std::optional<int> cmdAbout(Session& s);
// The current text file as a page; -4 with a beep when it cannot be read.
std::optional<int> cmdTextFile(Session& s);
// The text file page again: shown as it is when it is still the current
// page, built again otherwise.
std::optional<int> cmdTextAgain(Session& s);

// Makes the file at path (a full name) the current text file, listed in the
// file list as a text entry, so that the page -24 shows it. False when it
// no longer passes the file list's text test or cannot be listed or opened.
bool viewOpenTextFile(Session& s, const char* path);

// Turns bytes of a text file into display lines, each ending in its NUL (a
// line end of the page text). A line ends at LF or CR LF; bytes 0 to 5 become
// spaces, a tab moves to the next multiple of 8 columns, text that is valid
// UTF-8 (utf8) is shown in code page 437 ('?' for a character it has none
// for), other text byte for byte. A line of 132 characters or more is cut to
// cut characters. With last, a final Ctrl+Z is dropped and text after the
// last line end is a line of its own; otherwise it is left for the next
// piece. Returns how many bytes of in were used; lines counts the lines.
struct TextLines {
  std::string text;  // coded lines (bytes that are codes go through the escape code)
  int lines = 0;
};
std::size_t textConvert(const std::uint8_t* in, std::size_t size, bool last, bool utf8, int cut,
                        TextLines& out);

// True when the bytes are valid UTF-8; an incomplete sequence at the very end
// counts as valid when atEnd is false (it is cut by the amount read).
bool textIsUtf8(const std::uint8_t* in, std::size_t size, bool cutAtEnd);
