/*
 * Runs a check under an unprivileged identity in a forked child and carries the verdict back in
 * the exit status: 0 passed, 1 failed, 3 identity not changed.
 */
#include "support/bound_user.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace tsupport {

namespace {

constexpr uid_t kNobody = 65534;

void giveToNobody(const std::string& dir) {
  ASSERT_EQ(::lchown(dir.c_str(), kNobody, kNobody), 0) << dir;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    ASSERT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0) << e.path();
}

}  // namespace

void runBoundByPermissions(const std::string& dir, const std::function<void()>& check) {
  if (::geteuid() != 0) {
    check();
    return;
  }
  giveToNobody(dir);
  // A failed ASSERT in giveToNobody returns only from that helper, so it has to be looked for here
  // before forking.
  if (::testing::Test::HasFatalFailure()) return;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the user is no longer root, setgid would be refused.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    check();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the check as the user nobody failed (status " << status << ")";
}

}  // namespace tsupport
