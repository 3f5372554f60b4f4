// From a parsed source to the database writer's model, and the checks that
// --check reports.
#pragma once

#include <vector>

#include "kernel/dbwrite.h"
#include "source.h"

namespace tb {

// A finding: an error stops a compile; a warning is reported and the
// compile goes on. --check reports both and fails on either.
struct Finding {
  Diag diag;
  bool error = true;
};

// Fills the writer's model: page names become page numbers, the helper
// directives become their value texts, pictures are read and coded.
// Every problem found is added to `findings`; returns false when one of
// them is an error.
bool resolveSource(const Source& src, DbwDatabase& out, std::vector<Finding>& findings);

// The checks after resolving: lines longer than 132 characters, links and
// highlights that run past the end of their line, links to page or topic
// numbers the database cannot open, a missing home page (-8), duplicate
// setting keys, picture pages without the picture flag (all warnings), and
// entries on lines the page does not have (an error).
void checkSource(const Source& src, const DbwDatabase& db, std::vector<Finding>& findings);

// The writer's refusal as a finding: placed at the page it names ("page N:"
// or "largest page: N"), else at the first source file.
Finding writerFinding(const Source& src, const DbwError& err, const std::string& firstFile);

bool hasError(const std::vector<Finding>& findings);

}  // namespace tb
