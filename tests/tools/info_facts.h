// Facts about an Info manual read straight from its files, apart from the
// importer's own reader: the text through zlib's file functions, the nodes
// from the separators and the tag table, the references with patterns.
#pragma once

#include <zlib.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace infofacts {

// The whole text of a file, gzip-compressed or not ("" when unreadable).
inline std::string readInfoFile(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return {};
  std::string out;
  char buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  gzclose(f);
  return out;
}

struct Node {
  std::string name;
  std::string body;  // after the header line
};

struct Ref {
  std::string node;    // the node it stands in
  std::string label;   // white space collapsed
  std::string target;  // as written, white space collapsed
};

struct Manual {
  std::vector<std::string> tagNodes;                  // "Node:" lines of the tag table
  std::map<std::string, unsigned long> tagOffset;     // node or anchor -> offset
  std::map<std::string, std::string> anchorNode;      // anchor -> node holding it
  std::vector<Node> nodes;                            // from the 1Fh "File:" sections
  std::vector<Ref> refs;
};

inline std::string collapse(const std::string& s) {
  std::string out;
  for (char c : s) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out.push_back(space ? ' ' : c);
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The main file and the parts its indirect table names (found beside it).
inline Manual readManual(const std::string& path) {
  Manual m;
  std::vector<std::string> texts{readInfoFile(path)};
  const std::string dir = std::filesystem::path(path).parent_path().string();
  const std::string main = texts[0];
  std::size_t ind = main.find("\x1f\nIndirect:\n");
  if (ind != std::string::npos) {
    std::size_t end = main.find('\x1f', ind + 1);
    std::string table = main.substr(ind + 12, end - ind - 12);
    std::regex entry("([^\\n:]+): [0-9]+");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), entry); it != std::sregex_iterator(); ++it) {
      std::string part = dir + "/" + (*it)[1].str();
      std::string t = readInfoFile(std::filesystem::exists(part) ? part : part + ".gz");
      texts.push_back(t);
    }
  }
  std::size_t tag = main.find("\x1f\nTag Table:\n");
  if (tag != std::string::npos) {
    std::string table = main.substr(tag, main.find("\x1f", tag + 1) - tag);
    std::regex entry("(Node|Ref): ([^\\x7f\\n]+)\\x7f([0-9]+)");
    std::vector<std::pair<unsigned long, std::string>> byOffset;
    for (auto it = std::sregex_iterator(table.begin(), table.end(), entry); it != std::sregex_iterator(); ++it) {
      const unsigned long off = std::stoul((*it)[3].str());
      m.tagOffset[(*it)[2].str()] = off;
      if ((*it)[1] == "Node") {
        m.tagNodes.push_back((*it)[2].str());
        byOffset.emplace_back(off, (*it)[2].str());
      }
    }
    std::sort(byOffset.begin(), byOffset.end());
    for (auto it = std::sregex_iterator(table.begin(), table.end(), entry); it != std::sregex_iterator(); ++it) {
      if ((*it)[1] != "Ref") continue;
      const unsigned long off = std::stoul((*it)[3].str());
      std::string holder;
      for (const auto& [o, n] : byOffset)
        if (o <= off) holder = n;
      m.anchorNode[(*it)[2].str()] = holder;
    }
  }
  for (std::size_t t = (ind == std::string::npos ? 0 : 1); t < texts.size(); ++t) {
    const std::string& text = texts[t];
    std::size_t at = 0;
    while ((at = text.find("\x1f\nFile:", at)) != std::string::npos) {
      const std::size_t eol = text.find('\n', at + 2);
      const std::string header = text.substr(at + 2, eol - at - 2);
      std::smatch mm;
      std::size_t end = text.find('\x1f', eol);
      if (end == std::string::npos) end = text.size();
      if (std::regex_search(header, mm, std::regex("Node: ([^,]+)")))
        m.nodes.push_back({collapse(mm[1].str()), text.substr(eol + 1, end - eol - 1)});
      at = end;
    }
  }
  // Menu entries and cross-references written plainly (not quoted with
  // 7Fh): "label::" or "label: target" ended by '.' or ',' (a menu entry's
  // target also by a tab or the line's end).
  for (const Node& n : m.nodes) {
    const std::string& b = n.body;
    auto add = [&](std::size_t labelAt, bool menu) {
      std::size_t colon = labelAt;
      while (colon < b.size() && b[colon] != ':' && b[colon] != '\x7f' && !(menu && b[colon] == '\n') &&
             colon - labelAt < 200)
        ++colon;
      if (colon >= b.size() || b[colon] != ':' || colon == labelAt) return;
      const std::string label = collapse(b.substr(labelAt, colon - labelAt));
      if (colon + 1 < b.size() && b[colon + 1] == ':') {
        m.refs.push_back({n.name, label, label});
        return;
      }
      if (colon + 1 >= b.size() || (b[colon + 1] != ' ' && b[colon + 1] != '\t' && b[colon + 1] != '\n')) return;
      std::size_t end = colon + 1;
      const std::string stops = menu ? ".,\t\n\x7f" : ".,\x7f";
      while (end < b.size() && stops.find(b[end]) == std::string::npos && end - colon < 200) ++end;
      if (end >= b.size() || b[end] == '\x7f' || end - colon >= 200) return;
      const std::string target = collapse(b.substr(colon + 1, end - colon - 1));
      if (!target.empty()) m.refs.push_back({n.name, label, target});
    };
    const std::size_t menu = b.find("\n* Menu:");
    if (menu != std::string::npos)
      for (std::size_t at = b.find("\n* ", menu + 1); at != std::string::npos; at = b.find("\n* ", at + 1))
        add(at + 3, true);
    for (std::size_t at = 0; (at = b.find("ote", at + 1)) != std::string::npos;) {
      if (at < 2 || b[at - 2] != '*' || (b[at - 1] != 'n' && b[at - 1] != 'N')) continue;
      std::size_t l = at + 3;
      if (l >= b.size() || (b[l] != ' ' && b[l] != '\n')) continue;
      while (l < b.size() && (b[l] == ' ' || b[l] == '\n')) ++l;
      add(l, false);
    }
  }
  return m;
}

}  // namespace infofacts
