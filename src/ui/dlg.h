// Dialogs and message boxes: a framed, shadowed box over the screen with a
// title, text lines, a few buttons and at most one input field. The screen
// under the box is saved on opening and put back on closing. Buttons and the
// field are zones of the dialog's own zone table, so one wait serves keyboard
// and mouse and returns a key code. Only one dialog is open at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ui/edit.h"
#include "ui/vid.h"
#include "ui/zone.h"

struct Ui;

// The open dialog.
struct DlgState {
  bool open = false;
  VidRect box{};
  uint8_t* save = nullptr;  // VidSave block from the working heap, or null
  std::size_t saveBytes = 0;
  std::span<Zone> table;
  std::span<const char* const> texts;
  Zone whole{};  // the whole screen, tracked for the right button
  int rows = 0;  // the screen's size when the box was opened
  int cols = 0;
};

// A dialog opened while another is open (an error box or the disk-error
// question over a dialog) stacks on it: closing it puts the screen back and
// makes the dialog beneath the open one again, with the standard dialog's
// table and texts as they were.
struct DlgOuter {
  DlgState state;
  Zone stdTable[3];
  const char* stdTexts[3];
};

// The dialog module's state (Ui::dlg).
struct DlgModule {
  DlgState state;  // the open dialog (open false when none is)
  // The standard dialog's own table and texts, reused by every dlgStandard.
  Zone stdTable[3];
  const char* stdTexts[3] = {"", "", ""};
  std::vector<DlgOuter> outer;
};

// Button result codes of the standard dialog.
inline constexpr int dlgCodeOk = 13;
inline constexpr int dlgCodeCancel = 27;
// Result code of an input field zone (a click released inside the field).
inline constexpr int dlgCodeField = -255;

// Standard dialog types for dlgStandard.
inline constexpr int dlgNoButton = 0;
inline constexpr int dlgOkButton = 1;       // " [OK] " centred
inline constexpr int dlgCancelButton = 2;   // " [Cancel] " centred (code 13)
inline constexpr int dlgOkCancelButtons = 3;  // " [Enter=OK] " and " [Esc=Cancel] "

// Alignments of dlgLine.
inline constexpr int dlgAlignLeft = 0;
inline constexpr int dlgAlignCentre = 1;
inline constexpr int dlgAlignRight = 2;

// Opens a dialog on `table` (header + zones, header code = zone count) with
// `texts` (text 0 the title, text i the label of button i; may be shorter
// than the table, missing labels count as empty). When `centre` is non-zero
// the header's rectangle holds the box's width (left) and height (top) and
// the box is centred; otherwise the header's rectangle is the box. Button
// zones are given relative to the box's top-left corner and become absolute.
// Returns 1, or 0 when there was no memory to save the screen (error beep,
// nothing drawn; do not wait on it then).
int dlgOpen(Ui& ui, std::span<Zone> table, std::span<const char* const> texts, int centre);

// Waits for a key or a mouse action in the open dialog: a key as kbdRead
// gives it; the right button (after its release) 27; a left press released on
// a zone that zone's code; any other press 0. A change of the screen's size
// (the key keyResize) is no answer: the wait goes on and the resize stays
// pending (vidTakeResize) for whoever draws the screen again afterwards.
int dlgWait(Ui& ui);

// The wait of a message box that any key or click closes: a key as kbdRead
// gives it, or 0 for a mouse press (after all buttons are up). A press that
// is still held when the wait starts (the one that opened the box) is not
// the answer: its release is awaited first. A screen resize is no answer,
// as in dlgWait.
int dlgWaitKeyOrClick(Ui& ui);

// Restores the screen, frees the saved block and turns every zone of the
// table back into relative form, so the table can be opened again. When the
// screen changed size while the box was open, only the part of the saved
// area that is still on the screen is put back; nothing else is touched.
void dlgClose(Ui& ui);

// Text at (box top + row, box left + col) in the dialog colour.
void dlgText(Ui& ui, const char* text, int row, int col);
// vidPutStr and vidSetAttrs for what a dialog draws: only the part on the
// screen the open dialog stands on is written, so that a box cut at the
// screen's right edge has nothing run on into the next row.
void dlgPutStr(Ui& ui, const char* text, int row, int col, int attr);
void dlgSetAttrs(Ui& ui, int row, int col, int count, int attr);

// One full line at column 2 of the box on row `row`, padded to the inner
// width less one column each side: align 0 left, 1 centred, 2 right; the text
// "-" gives a horizontal rule of the same width.
void dlgLine(Ui& ui, const char* text, int row, int align);

// The standard message box centred, of `width` x `height`, with `type`
// (dlgNoButton .. dlgOkCancelButtons). Returns what dlgOpen returns.
int dlgStandard(Ui& ui, const char* title, int height, int width, int type);

// A box without buttons at a fixed place: (left, top, left + width + 2,
// top + height + 1). Returns what dlgOpen returns.
int dlgAt(Ui& ui, const char* title, int height, int width, int top, int left);

// Prompt at (row, col) of the open dialog, then the input field right of it,
// maxLen cells wide, edited with editLine. `text` holds the proposed text on
// entry and the result on return; it must have room for maxLen + 1 bytes.
// Returns 1 when the result is not empty, else 0.
int dlgInput(Ui& ui, char* text, int maxLen, const char* prompt, int row, int col);
// As dlgInput, with a field of maxLen cells that scrolls sideways and holds
// up to room characters (text has room + 1 bytes), and Tab completing the
// text with complete when it is given (ui/edit.h).
int dlgInputRoom(Ui& ui, char* text, int maxLen, int room, const char* prompt, int row, int col,
                 const EditCompleter& complete = {});

// The open dialog's box rectangle (absolute), and whether a dialog is open.
VidRect dlgBox(Ui& ui);
int dlgIsOpen(Ui& ui);

// The open dialog's zone table (empty when none is open).
std::span<Zone> dlgTable(Ui& ui);

// Forgets every open dialog without touching the screen or the heap, as at
// program start. For tests that start a fresh machine.
void dlgResetModule(Ui& ui);
