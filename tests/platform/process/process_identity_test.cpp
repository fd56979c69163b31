/*
 * Checks that a process is identified by its id together with its start time, so that an id given
 * to a later process is not mistaken for the first one.
 */
#include "platform/process/ProcessIdentity.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace platform::process;

TEST(ProcessIdentity, TheStartTimeIsCountedAfterTheLastBracketOfTheCommandName) {
  // Field 22 of proc(5); a command name may hold blanks and brackets.
  const std::string tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 123456789 20 21\n";
  // The tail starts at field 3, so 1 to 18 are fields 4 to 21 and 123456789 is field 22.
  EXPECT_EQ(start_time_of_stat("42 (replay)" + tail), 123456789u);
  EXPECT_EQ(start_time_of_stat("42 (a) b (c)" + tail), 123456789u);
  EXPECT_EQ(start_time_of_stat("42 (x) S 1 2 3"), std::nullopt);
  EXPECT_EQ(start_time_of_stat("42 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 12x"), std::nullopt);
  EXPECT_EQ(start_time_of_stat("no name at all"), std::nullopt);
}

TEST(ProcessIdentity, NamesOneProcessWhileItRuns) {
  const std::optional<ProcessIdentity> self = this_process();
  ASSERT_TRUE(self);
  EXPECT_EQ(self->pid, ::getpid());
  EXPECT_TRUE(is_running(*self));
  EXPECT_FALSE(is_running(ProcessIdentity{self->pid, self->start_time + 1})) << "an id taken again later";
  EXPECT_FALSE(is_running(ProcessIdentity{0, self->start_time}));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  siginfo_t info{};
  // WNOWAIT leaves the child unreaped, so its stat file is still there to be read below.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  // Ended but not yet waited for: a zombie, which still has its stat file, is no running process.
  const std::optional<std::uint64_t> start = process_start_time(child);
  ASSERT_TRUE(start);
  EXPECT_FALSE(is_running(ProcessIdentity{child, *start}));
  int status = 0;
  ::waitpid(child, &status, 0);
  // Once reaped, the process has no stat file left.
  EXPECT_EQ(process_start_time(child), std::nullopt);
}
