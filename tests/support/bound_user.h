// Checks about file permissions where they bind. The tests may run as root,
// whom the owner's permission bits do not stop: there the check runs in a
// child process that has become the user nobody, with the scratch folder
// given to that user, so that a file of mode 0444 is read-only for its
// owner as it is for everyone else.
#pragma once

#include <functional>
#include <string>

namespace tsupport {

// Runs check in this process when it is not root's; otherwise gives dir and
// everything in it to the user nobody and runs check in a child process of
// that user, whose failures make the calling test fail.
void runBoundByPermissions(const std::string& dir, const std::function<void()>& check);

}  // namespace tsupport
