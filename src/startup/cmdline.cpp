// Splitting the shell's words into arguments and reading the options.
#include "startup/cmdline.h"

#include <cstring>

#include "resident/hotkey.h"

namespace {

// Only ASCII letters change, whatever the locale, so the bytes of UTF-8 characters pass through
// untouched.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Options whose value runs to the end of the word.
bool takesRestOfWord(char letter) {
  // Folded first so that "/m" and "/M" split alike; splitting happens before startReadOptions
  // upper-cases anything.
  letter = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
  return letter == 'M' || letter == 'K' || letter == 'L';
}

// Splits one option word ("/B/Q", "-b", "/M=/a/b") into arguments that each
// start with '/'.
void splitOptionWord(const std::string& word, std::vector<StartArg>& out) {
  // "-b/Q" becomes "/b" and "/Q": the character at i is replaced by '/', so a leading '-' needs no
  // case of its own later on. A lone "/" still yields the argument "/", which startReadOptions
  // rejects.
  std::size_t i = 0;
  while (i < word.size()) {
    // This argument starts at i (a '/' or the word's leading '-').
    std::size_t end = word.size();
    // A value letter keeps the rest of the word, so "/M=/a/b" stays one argument. The search
    // starts at i + 1, so end is past i and each round moves forward.
    if (i + 1 < word.size() && !takesRestOfWord(word[i + 1])) {
      const std::size_t slash = word.find('/', i + 1);
      if (slash != std::string::npos) end = slash;
    }
    std::string arg = "/" + word.substr(i + 1, end - i - 1);
    out.push_back({arg, false});
    i = end;
  }
}

// A word made of option letters only ("/B/Q/X", "/Q/M=name"): one character
// after each '/', or a character and '=' whose value runs to the end.
bool optionShaped(const std::string& word) {
  std::size_t pos = 1;
  for (;;) {
    const std::size_t next = word.find('/', pos);
    const std::string_view seg =
        std::string_view(word).substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    // Must come before the length test, which would turn down "M=name" as too long. In "/usr/x"
    // the first segment "usr" has neither form, so the word is not option-shaped.
    if (seg.size() >= 2 && seg[1] == '=') return true;
    if (seg.size() != 1) return false;
    if (next == std::string::npos) return true;
    pos = next + 1;
  }
}

// A word that begins with '/' and reads as a path rather than as options:
// it is not made of option letters, and it holds a second '/' or a '.', or
// names a directory.
bool readsAsPath(const std::string& word, const StartFileTest& isDir) {
  if (word.empty() || word[0] != '/') return false;
  // Option shape wins over path shape: "/x/y" stays an option word even though it holds a second
  // '/'.
  if (optionShaped(word)) return false;
  if (word.find('/', 1) != std::string::npos) return true;
  if (word.find('.') != std::string::npos) return true;
  return isDir && isDir(word);
}

}  // namespace

// Reads into a scratch record, so no caller's options change, and passes no freeSpace, so a swap
// drive is not tested. Results such as startOptUsage count as valid; only startOptInvalid does
// not.
bool startValidOptions(const std::vector<StartArg>& args) {
  StartOptions scratch;
  return startReadOptions(args, scratch, nullptr) != startOptInvalid;
}

std::string startUnknownWord(const std::vector<std::string>& words, const StartFileTest& isFile,
                             const StartFileTest& isDir) {
  for (const std::string& word : words) {
    if (word.empty() || (word[0] != '/' && word[0] != '-')) continue;
    // Each word is split on its own so that a bad argument can be traced back to the word as
    // typed, which is what gets returned.
    const std::vector<StartArg> args = startSplitWords({word}, isFile, nullptr, isDir);
    bool option = false;
    // A word taken as a file name yields only verbatim arguments, and "--version" yields none;
    // neither can be an unknown option.
    for (const StartArg& a : args) option = option || !a.verbatim;
    if (option && !startValidOptions(args)) return word;
  }
  return std::string();
}

// A file that bears the name "-h" or "--help" is a file here too, in step with the order of tests
// in startSplitWords.
bool startAsksForHelp(const std::vector<std::string>& words, const StartFileTest& isFile) {
  for (const std::string& word : words)
    if ((word == "-h" || word == "--help") && !(isFile && isFile(word))) return true;
  return false;
}

std::vector<StartArg> startSplitWords(const std::vector<std::string>& words,
                                      const StartFileTest& isFile, bool* version,
                                      const StartFileTest& isDir) {
  std::vector<StartArg> args;
  if (version) *version = false;
  for (const std::string& word : words) {
    if (word.empty()) continue;
    // Tested before the option forms, so an existing "/etc/hosts" is opened instead of being split
    // at its slashes.
    if (isFile && isFile(word)) {
      args.push_back({"/M=" + word, true});
    } else if (word == "-h" || word == "--help") {
      args.push_back({"/?", false});
    } else if (word == "--version") {
      if (version) *version = true;
    } else if (word[0] == '/' || word[0] == '-') {
      std::vector<StartArg> options;
      splitOptionWord(word, options);
      // Both tests are needed: a word whose options all read well stays options. "/tmp/x.1" splits
      // into "/tmp" and "/x.1", T is no option, and the second '/' makes it a path, kept whole.
      if (!startValidOptions(options) && readsAsPath(word, isDir))
        args.push_back({"/M=" + word, true});  // a file that does not exist
      else
        args.insert(args.end(), options.begin(), options.end());
    } else {
      args.push_back({word, false});
    }
  }
  // Arguments beyond startMaxArgs are dropped from the end without a message.
  if (args.size() > static_cast<std::size_t>(startMaxArgs)) args.resize(startMaxArgs);
  return args;
}

// Expects upper-case text, as startParseHotKeys supplies, and writes the results only on success.
// The value holds the modifier in its high byte and the scan code in its low byte.
bool startParseKey(const std::string& text, std::uint16_t* value, std::string* name) {
  if (text.size() < 2 || text.size() > 4) return false;
  if (text == "NONE") {
    *value = 0;
    *name = "(not used)";
    return true;
  }
  std::uint8_t mod = 0;
  std::string prefix = "<";
  std::string rest = text;
  // A leading C or A is read as the modifier, so "CA" is Ctrl+A and "AF10" is Alt+F10. NONE has to
  // be matched before this.
  if (text[0] == 'C') {
    mod = hotkeyCtrlBit;
    prefix = "<Ctrl>+<";
    rest = text.substr(1);
  } else if (text[0] == 'A') {
    mod = hotkeyAltBit;
    prefix = "<Alt>+<";
    rest = text.substr(1);
  }
  if (rest.empty()) return false;
  int index = -1;
  if (rest[0] == 'F' && rest.size() > 1 && rest[1] >= '1' && rest[1] <= '9') {
    index = rest[1] - '1';  // F1..F9
    if (rest[1] == '1' && rest.size() > 2 && rest[2] >= '0' && rest[2] <= '2')
      index = 9 + (rest[2] - '0');  // F10..F12
  } else if (rest[0] >= 'A' && rest[0] <= 'Z') {
    // Letters follow the twelve function keys in hotkeyScans: A is index 12, Z is 37. startKeyName
    // relies on the same layout.
    index = 12 + (rest[0] - 'A');
  } else {
    return false;
  }
  // A hot key must not take over typing: a letter needs Ctrl or Alt, and
  // Ctrl+H, I, J and M are the terminal's Backspace, Tab, newline and Enter.
  if (index >= 12) {
    const char letter = rest[0];
    if (mod == 0) return false;
    if (mod == hotkeyCtrlBit && (letter == 'H' || letter == 'I' || letter == 'J' || letter == 'M'))
      return false;
  }
  *value = static_cast<std::uint16_t>(mod << 8 | hotkeyScans[index]);
  *name = prefix + rest + ">";
  if (name->size() > static_cast<std::size_t>(startKeyNameRoom))
    name->resize(startKeyNameRoom);
  return true;
}

std::string startKeyName(std::uint16_t value) {
  const std::uint8_t scan = value & 0xFF;
  const std::uint8_t mod = value >> 8;
  int index = -1;
  for (int i = 0; i < hotkeyTableSize; ++i)
    if (hotkeyScans[i] == scan) index = i;
  // A scan code that is not in the table gets the same text as the key NONE.
  if (index < 0) return "(not used)";
  std::string name = (mod & hotkeyCtrlBit) ? "<Ctrl>+<" : (mod & hotkeyAltBit) ? "<Alt>+<" : "<";
  if (index < 12)
    name += "F" + std::to_string(index + 1);
  else
    name += static_cast<char>('A' + index - 12);
  return name + ">";
}

int startParseHotKeys(const char* text, StartOptions& opts) {
  const char* p = text;
  if (*p == '=') ++p;
  while (*p == ' ') ++p;
  // Takes characters up to a space, a comma or the end and leaves p there, so the two calls must
  // run in order. From "=ah,cf2" they give "AH" and "CF2".
  auto keyText = [&p]() {
    std::string key;
    while (*p && *p != ' ' && *p != ',') key += *p++;
    return upper(key);
  };
  const std::string first = keyText();
  while (*p == ' ' || *p == ',') ++p;
  const std::string second = keyText();
  if (first.empty() || second.empty()) return startOptInvalid;
  // Both keys are parsed into locals first, so a bad second key leaves opts as it was.
  std::uint16_t v1 = 0, v2 = 0;
  std::string n1, n2;
  if (!startParseKey(first, &v1, &n1) || !startParseKey(second, &v2, &n2)) return startOptInvalid;
  opts.popupKey = v1;
  opts.popupName = n1;
  opts.lookupKey = v2;
  opts.lookupName = n2;
  return startOptOk;
}

int startParseDelimiters(const char* text, StartOptions& opts) {
  const char* p = text;
  if (*p == '=') ++p;
  // Moves p past the closing quote only on success. An empty pair of quotes is accepted and gives
  // an empty delimiter.
  auto quoted = [&p](std::string* out) {
    if (*p != '"') return false;
    const char* close = std::strchr(p + 1, '"');
    if (!close) return false;
    out->assign(p + 1, close);
    p = close + 1;
    return true;
  };
  std::string left, right;
  // The comma must directly follow the first closing quote, and the second one must end the text;
  // spaces between them make the option invalid.
  if (!quoted(&left) || *p != ',') return startOptInvalid;
  ++p;
  if (!quoted(&right) || *p != '\0') return startOptInvalid;
  opts.delimiters = true;
  opts.delimLeft = left;
  opts.delimRight = right;
  return startOptOk;
}

namespace {

int readInstall(const char* p, StartOptions& opts, const std::function<long(char)>& freeSpace) {
  opts.install = true;
  // With a copy present the program ends here, whatever follows.
  if (opts.copyPresent) return startOptAlready;
  if (*p == '=') ++p;
  switch (*p) {
    case '\0':
    case 'C':
      opts.swapKind = 0;
      return startOptOk;
    case 'D': {
      opts.swapKind = 'D';
      // "/I=DE" gives kind 'D' and drive 'E'; without a letter the drive is 0, and freeSpace is
      // asked with that 0.
      opts.swapDrive = (p[1] >= 'A' && p[1] <= 'Z') ? p[1] : 0;
      if (freeSpace && freeSpace(opts.swapDrive) < 0) return startOptNoSwap;
      return startOptOk;
    }
    case 'E':
    case 'X':
      opts.swapKind = *p;
      return startOptOk;
    default:
      return startOptInvalid;
  }
}

}  // namespace

// Arguments are read left to right and reading stops at the first result other than startOptOk;
// what earlier arguments set stays in opts. A repeated option or topic overwrites the one before.
int startReadOptions(const std::vector<StartArg>& args, StartOptions& opts,
                     const std::function<long(char drive)>& freeSpace) {
  for (const StartArg& arg : args) {
    if (arg.text.empty()) continue;
    if (arg.text[0] != '/') {
      std::string topic = upper(arg.text);
      if (topic.size() > static_cast<std::size_t>(startTopicRoom)) topic.resize(startTopicRoom);
      opts.topicText = topic;
      continue;
    }
    // The option letter and its value are upper-cased, the /M name only
    // when it was typed as an option.
    std::string text = arg.text;
    // Only the letter is folded here, so the name keeps its case: "/m=/tmp/Notes" becomes
    // "/M=/tmp/Notes".
    const bool isMan = text.size() > 1 && (text[1] == 'M' || text[1] == 'm');
    if (isMan)
      text[1] = 'M';
    else
      text = upper(text);
    // For a lone "/" this points just past the terminator; the switch then sees '\0' and takes the
    // default, so value is not read.
    const char* value = text.c_str() + 2;
    int rc = startOptOk;
    switch (text.size() > 1 ? text[1] : '\0') {
      case '?':
        return startOptUsage;
      case 'B':
        opts.blackWhite = true;
        break;
      case 'I':
        rc = readInstall(value, opts, freeSpace);
        break;
      case 'K':
        rc = startParseHotKeys(value, opts);
        break;
      case 'L':
        rc = startParseDelimiters(value, opts);
        break;
      case 'M': {
        const char* p = value;
        if (*p == '=') ++p;
        while (*p == ' ') ++p;
        // Set even when no name follows, so "/M" alone is told apart from no /M at all by this
        // flag, with manName empty.
        opts.haveManName = true;
        opts.manName = p;
        if (opts.manName.size() > static_cast<std::size_t>(startManNameRoom))
          opts.manName.resize(startManNameRoom);
        break;
      }
      case 'Q':
        opts.quiet = true;
        break;
      case 'U':
        opts.uninstall = true;
        break;
      default:
        rc = startOptInvalid;
        break;
    }
    if (rc != startOptOk) return rc;
  }
  return startOptOk;
}
