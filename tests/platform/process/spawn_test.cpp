// Helper processes: arguments reach the program as given, captured output is read to its end within
// a limit, standard input is empty, the exit status comes back, and a missing program does not start.
#include "platform/process/Spawn.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace process = platform::process;

namespace {

struct Finished {
  std::string output;
  int exit_code = -1;
};

Finished run(const std::vector<std::string>& arguments, std::size_t limit = 1 << 20) {
  const auto child = process::spawn("sh", arguments, process::Stdio::capture);
  EXPECT_TRUE(child.has_value());
  if (!child) return {};
  Finished r;
  r.output = process::read_to_end(child->output, limit);
  const int status = process::wait_for_exit(child->pid);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace

TEST(Spawn, ArgumentsArriveAsGivenAndTheExitStatusComesBack) {
  // One argument with a space, a quote and a shell word: none of it is interpreted.
  const Finished r = run({"-c", "printf '%s|' \"$@\"; exit 3", "sh", "a b", "'", "$(true)"});
  EXPECT_EQ(r.output, "a b|'|$(true)|");
  EXPECT_EQ(r.exit_code, 3);
}

TEST(Spawn, CapturedOutputStopsAtTheLimitAndInputIsEmpty) {
  EXPECT_EQ(run({"-c", "printf 0123456789"}, 4).output, "0123");
  EXPECT_EQ(run({"-c", "cat; echo end"}).output, "end\n");  // stdin is /dev/null: cat ends at once
}

TEST(Spawn, AMissingProgramDoesNotStartAndIsNotFoundInThePath) {
  EXPECT_FALSE(process::spawn("montaro-no-such-program", {}, process::Stdio::capture).has_value());
  EXPECT_FALSE(process::spawn("montaro-no-such-program", {}, process::Stdio::inherit).has_value());
  EXPECT_FALSE(process::find_in_path("montaro-no-such-program"));
  EXPECT_TRUE(process::find_in_path("sh"));
}
