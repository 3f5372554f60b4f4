// Any bytes as a TAMBO.INI: open the text, read its sections and keys, put,
// replace and delete keys, close (writing back) and open again, then load
// and save the viewer's settings through it. Beside never reading or
// writing outside a buffer, the engine must keep its word:
//  - a key put with result 0 reads back as the value put (leading spaces
//    skipped, cut at the first CR or LF); no other key changes;
//  - a put refused (4 no room, 5 a name no line can hold) changes nothing,
//    and a read of such a name finds nothing;
//  - deleting a key changes no other key;
//  - a value read never passes the room asked for;
//  - all changes together grow the text by at most kIniRoom bytes;
//  - what was read before a close reads the same after the next open;
//  - a file nothing was changed in is left byte for byte as it was;
//  - settings saved read back as they were saved.
//
// Input: the file's bytes, optionally followed by a NUL and operation
// bytes. Without operation bytes a fixed script runs over the names found
// in the text, so a plain INI file is a useful seed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/ini.h"
#include "config/settings.h"
#include "dos/dos.h"
#include "dos/heap.h"
#include "dos/report.h"
#include "fuzz_tempdir.h"

namespace {

// Bounds that keep one input fast; the engine itself takes up to 64 KiB.
constexpr std::size_t kMaxText = 8192;
constexpr std::size_t kMaxNames = 7;
constexpr std::size_t kMaxOps = 24;

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "fuzz_ini: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

void check(bool ok, const char* what, const std::string& detail = "") {
  if (!ok) fail(what, detail);
}

std::string show(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out + "\"";
}

// A private directory, made once and removed at exit.
const std::string& dir() {
  static const std::string path = [] {
    // In memory when there is such a file system: every write-back of the
    // engine is flushed to the disk.
    std::string p = fuzzTempDir("tambo-fuzz-ini");
    if (p.empty()) fail("cannot make a temporary directory");
    return p;
  }();
  return path;
}

std::string iniFile() { return dir() + "/TAMBO.INI"; }

// The harness's own working heap, open file and configuration, kept from
// one input to the next like the scratch directory.
Heap& fuzzHeap() {
  static Heap heap;
  return heap;
}

IniFile& fuzzIni() {
  static IniFile ini;
  return ini;
}

Config& fuzzConfig() {
  static Config config;
  return config;
}

bool writeBytes(const std::string& path, const std::string& bytes) {
  const int h = dosCreate(path.c_str());
  if (h < 0) return false;
  const bool ok = bytes.empty() || dosWrite(h, bytes.data(), bytes.size()) == 0;
  return dosClose(h) == 0 && ok;
}

std::string readBytes(const std::string& path) {
  std::string out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string folded(std::string s) {
  for (char& c : s) c = fold(c);
  return s;
}

// Keys that the engine matches against the same lines: equal without
// regard to case once trailing spaces are gone ("a" and "a " both find
// "a =1").
std::string keyIdentity(const std::string& key) {
  std::string k = folded(key);
  while (!k.empty() && k.back() == ' ') k.pop_back();
  return k;
}

// A key line that the engine writes but that reads as a comment or as a
// section header: no caller uses such keys, and they are not read back.
bool unreadableKey(const std::string& key) {
  return !key.empty() && (key[0] == ';' || key[0] == '[' || folded(key.substr(0, 3)) == "rem");
}

bool refusedKey(const std::string& key) {
  return key.empty() || key.find_first_of("=\r\n") != std::string::npos;
}

bool refusedSection(const std::string& section) {
  return section.find_first_of("]\r\n") != std::string::npos;
}

// What reading a value put gives back.
std::string expectedValue(const std::string& value) {
  std::string v = value.substr(0, value.find_first_of("\r\n"));
  std::size_t lead = v.find_first_not_of(' ');
  return lead == std::string::npos ? "" : v.substr(lead);
}

void addName(std::vector<std::string>& names, const std::string& name) {
  if (names.size() >= kMaxNames || name.find('\0') != std::string::npos) return;
  for (const std::string& n : names)
    if (n == name) return;
  names.push_back(name);
}

// Section and key names as they stand in the text (lines split at LF).
void namesOfText(const std::string& text, std::vector<std::string>& sections,
                 std::vector<std::string>& keys) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    if (line[0] == '[') {
      std::size_t close = line.find(']');
      if (close != std::string::npos) addName(sections, line.substr(1, close - 1));
    } else if (line[0] != ';' && folded(line.substr(0, 3)) != "rem") {
      std::size_t eq = line.find('=');
      if (eq != std::string::npos && eq > 0) {
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        if (!key.empty()) addName(keys, key);
      }
    }
  }
}

// A key as read: present or not, and its value.
struct Probe {
  std::string section, key;
  bool present = false;
  std::string value;
};

Probe readKey(const std::string& section, const std::string& key) {
  Probe p{section, key, false, {}};
  constexpr int kRoom = static_cast<int>(kMaxText + kIniRoom);
  static std::vector<char> out(kRoom + 1);
  // A missing key gives the default, "\r", which no value can hold.
  const int n = iniGetString(fuzzIni(), section.c_str(), key.c_str(), "\r", out.data(), kRoom);
  check(n >= 0 && n <= kRoom, "length out of range");
  check(std::strlen(out.data()) == static_cast<std::size_t>(n), "length differs from text");
  p.present = !(n == 1 && out[0] == '\r');
  if (p.present) p.value.assign(out.data(), static_cast<std::size_t>(n));
  // What no line can hold, no read may find: a name that put refuses
  // would otherwise reach across line ends into other lines.
  check(!p.present || !(refusedSection(section) || refusedKey(key)),
        "a name no line can hold was read", "[" + show(section) + "] " + show(key));
  return p;
}

struct Engine {
  std::vector<std::string> sections, keys;
  std::vector<Probe> snapshot;
  std::size_t startLen = 0;  // the file's size at the last open
  bool changed = false;

  void takeSnapshot() {
    snapshot.clear();
    for (const std::string& s : sections)
      for (const std::string& k : keys) snapshot.push_back(readKey(s, k));
  }

  // Every key read as before, except the ones matching (section, key).
  // With lastCtrlZ, a value may have lost a final Ctrl-Z: when the text
  // written back ends in one (the file ended in two, or in a value ending in
  // one and the end-of-file mark), the next open takes it for the mark.
  void expectUnchanged(const char* op, const std::string* section, const std::string* key,
                       bool lastCtrlZ = false) {
    for (const Probe& before : snapshot) {
      if (section && key && folded(before.section) == folded(*section) &&
          keyIdentity(before.key) == keyIdentity(*key))
        continue;
      Probe now = readKey(before.section, before.key);
      if (lastCtrlZ && now.present && before.present && now.value + '\x1a' == before.value) continue;
      if (now.present != before.present || now.value != before.value)
        fail(op, "[" + show(before.section) + "] " + show(before.key) + " was " +
                     (before.present ? show(before.value) : "missing") + ", now " +
                     (now.present ? show(now.value) : "missing"));
    }
  }

  void put(const std::string& section, const std::string& key, const std::string& value,
           bool asInt, std::uint16_t number) {
    takeSnapshot();
    int r = asInt ? iniPutInt(fuzzIni(), section.c_str(), key.c_str(), number)
                  : iniPutString(fuzzIni(), section.c_str(), key.c_str(), value.c_str());
    const std::string put = asInt ? std::to_string(number) : value;
    if (refusedKey(key) || refusedSection(section)) {
      check(r == 5, "a name no line can hold was not refused", show(section) + " " + show(key));
      expectUnchanged("refused put changed a key", nullptr, nullptr);
      return;
    }
    check(r == 0 || r == 4, "put result", std::to_string(r));
    if (r == 4) {
      expectUnchanged("put without room changed a key", nullptr, nullptr);
      return;
    }
    changed = true;
    if (!unreadableKey(key)) {
      Probe p = readKey(section, key);
      check(p.present, "put key not found", "[" + show(section) + "] " + show(key));
      check(p.value == expectedValue(put), "put key reads back differently",
            "[" + show(section) + "] " + show(key) + " put " + show(put) + " read " + show(p.value));
      expectUnchanged("put changed another key", &section, &key);
    }
  }

  void remove(const std::string& section, const std::string& key) {
    takeSnapshot();
    Probe before = readKey(section, key);
    iniDeleteKey(fuzzIni(), section.c_str(), key.c_str());
    if (before.present) changed = true;
    expectUnchanged("delete changed another key", &section, &key);
    if (!before.present) expectUnchanged("delete of a missing key changed a key", nullptr, nullptr);
  }

  // Close (writing back) and open again: everything reads as before.
  void reopen() {
    takeSnapshot();
    const std::string text = readBytes(iniFile());
    check(iniClose(fuzzIni()) == 0, "close failed");
    check(!iniIsOpen(fuzzIni()), "open after close");
    const std::string after = readBytes(iniFile());
    if (!changed) check(after == text, "an unchanged file was rewritten");
    check(after.size() <= startLen + kIniRoom, "text grew past its room",
          std::to_string(startLen) + " -> " + std::to_string(after.size()));
    check(iniOpen(fuzzIni(), iniFile().c_str()) == 0, "reopen failed");
    const bool lastCtrlZ = !after.empty() && after.back() == '\x1a';
    expectUnchanged("value changed across close and open", nullptr, nullptr, lastCtrlZ);
    // The room is given anew at every open.
    startLen = after.size();
    changed = false;
  }
};

// The operation bytes, read one at a time; zeros once they run out.
struct Ops {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t next() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  std::string bytes(std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count && n > 0; ++i) {
      char c = static_cast<char>(next());
      if (c != '\0') s += c;
    }
    return s;
  }
};

void runOps(Engine& e, Ops ops) {
  for (std::size_t i = 0; i < kMaxOps && ops.n > 0; ++i) {
    const std::uint8_t op = ops.next();
    const std::string section = e.sections[ops.next() % e.sections.size()];
    const std::string key = e.keys[ops.next() % e.keys.size()];
    switch (op % 7) {
      case 0: {  // read with a small room
        const int room = ops.next() % 12;
        std::vector<char> out(static_cast<std::size_t>(room) + 1);
        int n = iniGetString(fuzzIni(), section.c_str(), key.c_str(), "default value", out.data(), room);
        check(n >= 0 && n <= room && std::strlen(out.data()) == static_cast<std::size_t>(n),
              "read passed its room");
        iniGetInt(fuzzIni(), section.c_str(), key.c_str(), static_cast<std::uint16_t>(ops.next()));
        break;
      }
      case 1:
      case 2:
        e.put(section, key, ops.bytes(ops.next() % 48), false, 0);
        break;
      case 3:
        e.put(section, key, "", true, static_cast<std::uint16_t>(ops.next() << 8 | ops.next()));
        break;
      case 4:
        e.remove(section, key);
        break;
      case 5: {  // a name of its own, for a section or a key
        std::string name = ops.bytes(ops.next() % 16);
        if (ops.next() & 1) addName(e.sections, name);
        else if (!name.empty()) addName(e.keys, name);
        break;
      }
      default:
        e.reopen();
        break;
    }
  }
}

// Without operation bytes: replace, add and delete over the names found.
void runScript(Engine& e) {
  const std::size_t s = e.sections.size(), k = e.keys.size();
  for (std::size_t i = 0; i < s; ++i) {
    e.put(e.sections[i], e.keys[i % k], "  replaced value  ", false, 0);
    e.put(e.sections[i], "fuzzNewKey", "new", false, 0);
  }
  e.put("A New Section", e.keys[0], "x", false, 0);
  e.reopen();
  for (std::size_t i = 0; i < k; ++i) e.remove(e.sections[i % s], e.keys[i]);
  e.put(e.sections[0], e.keys[0], std::string(kIniRoom, 'z'), false, 0);  // fits only in place of a long line
  e.reopen();
}

// Load, save and load again: what was saved reads back.
void runSettings(const std::string& dbName) {
  cfgInitStrings(fuzzConfig());
  std::snprintf(fuzzConfig().strings.iniPath, sizeof fuzzConfig().strings.iniPath, "%s", iniFile().c_str());
  Settings s;
  cfgLoadGlobal(fuzzConfig(), fuzzHeap(), s);
  CfgDatabase db;
  db.name = dbName.c_str();
  db.path = "/manuals/fuzz.tmb";
  db.lookup = nullptr;
  cfgApplyDatabaseSection(fuzzConfig(), fuzzHeap(), s, db);
  CfgMenuState menu;
  menu.startupWithThisFile = (s.flags & 1) != 0;
  if (refusedSection(dbName)) {
    check(cfgSave(fuzzConfig(), fuzzHeap(), s, db, menu, true, true) == 5, "save into a section no header can hold");
    return;
  }
  if (cfgSave(fuzzConfig(), fuzzHeap(), s, db, menu, true, true) != 0) return;  // out of room
  const char extensions[kExtensionsRoom + 1] = {};
  std::string savedExtensions = fuzzConfig().strings.manExtensions;
  std::memcpy(fuzzConfig().strings.manExtensions, extensions, sizeof extensions);
  Settings back;
  cfgLoadGlobal(fuzzConfig(), fuzzHeap(), back);
  check(std::string(back.prnName) == s.prnName, "prnName after save", show(back.prnName));
  check(std::string(back.prnSetup) == s.prnSetup, "prnSetup after save", show(back.prnSetup));
  check(back.prnLines == s.prnLines, "prnLines after save");
  check(fuzzConfig().strings.manExtensions == savedExtensions, "manExtensions after save");
  if (menu.startupWithThisFile)
    check(std::string(back.manStartupFile) == db.path, "manStartupFile after save", back.manStartupFile);
  constexpr std::uint16_t kSaved = cfgFlagCgaSnow | cfgFlagZoomOff | cfgFlagNoBlink |
                                   cfgFlagBeepOff | cfgFlagPrnFilter;
  check((back.flags & kSaved) == (s.flags & kSaved), "flags after save");
  // A full-screen window is saved by deleting the key, which may uncover a
  // second "window" line of a hand-edited file.
  const CfgWindow& w = s.window;
  const bool fullScreen = w.top == 0 && w.left == 0 && w.height == 25 && w.width == 80;
  if (!fullScreen)
    check(std::memcmp(&back.window, &s.window, sizeof s.window) == 0, "window after save");
  Settings section = s;
  cfgApplyDatabaseSection(fuzzConfig(), fuzzHeap(), section, db);
  if (!(section.flags & cfgFlagBlackWhite))
    check(std::memcmp(section.colors, s.colors, kColorCount) == 0, "colors after save");
}

std::vector<std::uint8_t>& heapRegion() {
  static std::vector<std::uint8_t> region(48000);
  return region;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  const std::size_t textLen = nul ? static_cast<std::size_t>(nul - data) : size;
  if (textLen > kMaxText) return 0;
  const std::string text(reinterpret_cast<const char*>(data), textLen);
  Ops ops{nul ? nul + 1 : data + size, nul ? size - textLen - 1 : 0};

  auto& region = heapRegion();
  heapInit(fuzzHeap(), region.data(), region.data() + region.size());
  const std::size_t whole = heapLargest(fuzzHeap());
  reportSetHook(fuzzHeap().reporter, [](const char* what, void*) { fail("internal error reported", what); });

  if (!writeBytes(iniFile(), text)) fail("cannot write the file");
  dosDelete((iniFile() + ".new").c_str());
  check(iniOpen(fuzzIni(), iniFile().c_str()) == 0, "open failed");
  check(iniIsOpen(fuzzIni()), "not open after open");

  Engine e;
  e.startLen = textLen;
  namesOfText(text, e.sections, e.keys);
  addName(e.sections, "Viewer Global");
  addName(e.sections, "viewer global");
  addName(e.keys, "colors");
  addName(e.keys, "window");
  addName(e.keys, "prnName");
  if (ops.n == 0) runScript(e);
  else runOps(e, ops);
  e.reopen();
  check(iniClose(fuzzIni()) == 0, "final close failed");
  check(iniClose(fuzzIni()) == 5, "second close did not fail");

  runSettings(e.sections[e.sections.size() > 2 ? 0 : 1]);
  check(heapLargest(fuzzHeap()) == whole, "left open by the settings");

  reportSetHook(fuzzHeap().reporter, nullptr);
  heapReset(fuzzHeap());
  return 0;
}
