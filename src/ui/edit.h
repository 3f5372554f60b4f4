// The input line: a fixed-width field edited in overwrite mode. The proposed
// text stays until the first printable key replaces it; editing keys keep it.
// The field is a zone of the open dialog (a field zone, code -255), so a
// click in the field moves the cursor under the pointer.
#pragma once

#include <functional>
#include <string>

#include "ui/zone.h"

struct Ui;

// Largest field width in cells (the edit buffer holds width + 1 characters).
inline constexpr int editMaxWidth = 132;

// Edits `text` in place inside `zone` (one row; width w = right - left,
// at most editMaxWidth). `text` must have room for w + 1 bytes. Returns 1
// when the result is not empty, 0 when it is (Esc, or a blank field).
int editLine(Ui& ui, char* text, const Zone& zone);

// Completes the text typed so far (Tab in the field): the text to go on
// with, the same text when nothing completes it.
using EditCompleter = std::function<std::string(const std::string& typed)>;

// As editLine, but the field holds up to room characters (room at least the
// width, at most editMaxRoom): it scrolls sideways to keep the cursor in
// view. `text` must have room for room + 1 bytes. With complete, Tab
// replaces the text by its completion and puts the cursor after it.
inline constexpr int editMaxRoom = 132;
int editLineRoom(Ui& ui, char* text, const Zone& zone, int room, const EditCompleter& complete = {});
