// The line-editor bindings of --shell-init, whole, for bash and zsh.
#include "resident/shellinit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Compares whole generated scripts, and quoted words, with the exact text expected. Key codes
// become the shell's own notation, and an Alt letter or Ctrl+F1 gets a second binding for its
// shifted form: 0x0823 gives \eh and \eH. Code 0, or a look-up key equal to the pop-up's, drops
// that key's binding lines but leaves its function defined. For fish the script is empty.
TEST(ShellInit, BindingsForEachShell) {
  struct Case {
    const char* what;
    std::string shell;
    std::uint16_t popup, lookup;
    std::string want;
  } cases[] = {
      {"bash with the default keys", "bash", 0x0823, 0x0826,
       "# The manual's hot keys on this shell's command line.\n"
       "__tambo_popup() { '/opt/my tambo/tambo' --pop-up; }\n"
       "__tambo_lookup() { '/opt/my tambo/tambo' --pop-up --lookup --line \"$READLINE_LINE\" "
       "--point \"$READLINE_POINT\"; }\n"
       "bind -x '\"\\eh\": __tambo_popup'\n"
       "bind -x '\"\\eH\": __tambo_popup'\n"
       "bind -x '\"\\el\": __tambo_lookup'\n"
       "bind -x '\"\\eL\": __tambo_lookup'\n"},
      {"zsh with no pop-up key and Ctrl+F1 to look up", "zsh", 0, 0x043B,
       "# The manual's hot keys on this shell's command line.\n"
       "__tambo_popup() { local m; zle -I; m=$('/opt/my tambo/tambo' --pop-up 2>&1 <>/dev/tty); "
       "zle reset-prompt; if [[ -n $m ]]; then zle -M \"$m\"; fi; }\n"
       "__tambo_lookup() { local m; zle -I; m=$('/opt/my tambo/tambo' --pop-up --lookup --line \"$BUFFER\" "
       "--point \"$CURSOR\" 2>&1 <>/dev/tty); zle reset-prompt; if [[ -n $m ]]; then zle -M \"$m\"; fi; }\n"
       "zle -N __tambo_popup\nzle -N __tambo_lookup\n"
       "bindkey '^[[1;5P' __tambo_lookup\n"
       "bindkey '^[[1;6P' __tambo_lookup\n"},
      {"the same key twice: the pop-up keeps it", "bash", 0x0426, 0x0426,
       "# The manual's hot keys on this shell's command line.\n"
       "__tambo_popup() { '/opt/my tambo/tambo' --pop-up; }\n"
       "__tambo_lookup() { '/opt/my tambo/tambo' --pop-up --lookup --line \"$READLINE_LINE\" "
       "--point \"$READLINE_POINT\"; }\n"
       "bind -x '\"\\C-l\": __tambo_popup'\n"},
      {"another shell", "fish", 0x0823, 0x0826, ""},
  };
  // The program path has a space in it, so each function body also shows the quoting.
  for (const Case& c : cases)
    EXPECT_EQ(shellInitScript(c.shell, "/opt/my tambo/tambo", c.popup, c.lookup), c.want) << c.what;
}

TEST(ShellInit, QuotedWords) {
  EXPECT_EQ(shellQuoteWord("/usr/bin/tambo"), "'/usr/bin/tambo'");
  // Nothing can be escaped inside single quotes, so the quote is closed, \' is added and a new one
  // opens: it's becomes 'it'\''s. The $( ) and # need no change there, whereas tmuxShellWord
  // doubles the #.
  EXPECT_EQ(shellQuoteWord("it's $(here) #1"), "'it'\\''s $(here) #1'");
}

}  // namespace
