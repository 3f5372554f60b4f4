// The page builder of the viewer's own pages (the file list, the text file
// page): a raised panel on a shaded background, drawn with text characters,
// with links and highlights over its lines. The lines are coded lines of
// the kernel (runs of one character), so that the page is made current with
// dbBuildPage like any built page.
//
// Use:
//   GenPage g;
//   genStart(s, g, links, highlights, poolSize);
//   genLine(g, "text", genCentre); genLink(g, "<< Go Back >>", genCentre, viewCmdBack);
//   genFinish(s, g, code, "<< Title >>", true);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/db.h"

struct Session;

enum : int { genLeft = 0, genCentre = 1 };

struct GenPage {
  int w = 0;                  // panel width: the window's width - 12
  std::string pool;           // the coded lines so far, each ending in its NUL
  std::vector<LinkRec> links;
  std::vector<LinkRec> highlights;
  int lines = 0;
};

// The panel width for a window `width` columns wide.
int genPanelWidth(int width);

// Starts a page: the shade line and the panel top. 4 when the room asked for
// cannot be had.
int genStart(Session& s, GenPage& g, int maxLinks, int maxHighlights, std::size_t poolSize);
// One panel line: text left-aligned in w - 1 columns and a space, or centred
// in w columns; "-" is a rule across the panel.
int genLine(GenPage& g, const char* text, int mode);
// A panel line with a link over it (column 4, length w - 2) to target.
int genLink(GenPage& g, const char* text, int mode, int target);
// A panel line with a highlight of kind over it (column 4, length w - 1).
int genHighlight(GenPage& g, const char* text, int mode, int kind);
// The closing lines of a panel: bottom, shadow and shade.
void genClose(GenPage& g);
// The shade line, panel top and the other coded lines on their own.
void genShade(GenPage& g);
void genTop(GenPage& g);
// Closes the panel, fills the page with shade lines to the window's visible
// lines when fill is set, and makes it the current page under code with the
// title cut to 61 characters. The kernel's code.
int genFinish(Session& s, GenPage& g, int code, const char* title, bool fill);
