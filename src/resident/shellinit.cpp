#include "resident/shellinit.h"

#include <vector>

#include "resident/hotkey.h"

std::string shellQuoteWord(std::string_view word) {
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string shellInitScript(std::string_view shell, const std::string& program,
                            std::uint16_t popupKey, std::uint16_t lookupKey) {
  const bool bash = shell == "bash";
  if (!bash && shell != "zsh") return {};
  const std::string prog = shellQuoteWord(program);
  std::string out = "# The manual's hot keys on this shell's command line.\n";
  if (bash) {
    out += "__tambo_popup() { " + prog + " --pop-up; }\n";
    out += "__tambo_lookup() { " + prog +
           " --pop-up --lookup --line \"$READLINE_LINE\" --point \"$READLINE_POINT\"; }\n";
  } else {
    // A widget's standard input is not the terminal: the client gets it
    // opened for reading and writing (the viewer draws on it). The display
    // is given up before the pop-up and drawn again after it; what the
    // client says (it writes only messages) is shown under the line, where
    // the redrawing leaves it.
    const auto widget = [&prog](const char* name, const std::string& options) {
      return std::string(name) + "() { local m; zle -I; m=$(" + prog + " " + options +
             " 2>&1 <>/dev/tty); zle reset-prompt; if [[ -n $m ]]; then zle -M \"$m\"; fi; }\n";
    };
    out += widget("__tambo_popup", "--pop-up");
    out += widget("__tambo_lookup", "--pop-up --lookup --line \"$BUFFER\" --point \"$CURSOR\"");
    out += "zle -N __tambo_popup\nzle -N __tambo_lookup\n";
  }
  const struct {
    std::uint16_t value;
    const char* widget;
  } keys[] = {{popupKey, "__tambo_popup"}, {lookupKey, "__tambo_lookup"}};
  std::vector<std::string> bound;
  for (const auto& k : keys) {
    for (const std::string& seq : hotkeyTermSequences(k.value)) {
      bool seen = false;
      for (const std::string& b : bound) seen = seen || b == seq;
      if (seen) continue;  // the pop-up key keeps a sequence both keys have
      bound.push_back(seq);
      // The sequences hold no quote characters (Esc, letters, digits, [ ; ~).
      if (bash)
        out += "bind -x '\"" + hotkeyBashSeq(seq) + "\": " + k.widget + "'\n";
      else
        out += "bindkey '" + hotkeyZshSeq(seq) + "' " + k.widget + "\n";
    }
  }
  return out;
}
