// The hot keys on a shell's command line, where no multiplexer is there to
// watch the keyboard: the line-editor bindings that `--shell-init bash|zsh`
// prints for the user's start-up file (eval "$(tambo --shell-init bash)").
//
// The pop-up key runs the pop-up client; the look-up key runs it with the
// line being edited and the cursor's place in it (bash: READLINE_LINE and
// READLINE_POINT; zsh: BUFFER and CURSOR), which become the one row of the
// foreground screen the look-up reads its word from. Both are handed over
// as arguments of their own, never as shell text. The pop-up takes the
// terminal's alternate screen, so the shell's screen comes back as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A word quoted for the POSIX shell (single quotes).
std::string shellQuoteWord(std::string_view word);

// The bindings for shell ("bash" or "zsh") that run program with the two
// hot-key values (a value that binds nothing gets no binding). Empty for
// any other shell.
std::string shellInitScript(std::string_view shell, const std::string& program,
                            std::uint16_t popupKey, std::uint16_t lookupKey);
