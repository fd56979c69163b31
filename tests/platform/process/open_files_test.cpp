// Raising the soft limit on open files to the hard one, as the program's entry does.
#include "platform/process/OpenFiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// Puts the limits back as they were when the test ends.
class KeepLimits {
 public:
  KeepLimits() { ::getrlimit(RLIMIT_NOFILE, &m_saved); }
  ~KeepLimits() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
  KeepLimits(const KeepLimits&) = delete;
  KeepLimits& operator=(const KeepLimits&) = delete;
  const struct rlimit& saved() const { return m_saved; }

 private:
  struct rlimit m_saved{};
};

TEST(OpenFileLimit, TheSoftLimitRisesToTheHardOne) {
  KeepLimits keep;
  if (keep.saved().rlim_max != RLIM_INFINITY && keep.saved().rlim_max < 128) GTEST_SKIP() << "hard limit below 128";
  // Start from a low soft limit, as a desktop session gives.
  struct rlimit low = keep.saved();
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  EXPECT_EQ(platform::process::open_file_limits().soft, 64u);

  const std::uint64_t raised = platform::process::raise_open_file_limit();
  struct rlimit now{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
  EXPECT_EQ(raised, static_cast<std::uint64_t>(now.rlim_cur));
  EXPECT_GT(raised, 64u);
  if (keep.saved().rlim_max != RLIM_INFINITY) {
    EXPECT_EQ(raised, static_cast<std::uint64_t>(keep.saved().rlim_max));
  }
  EXPECT_EQ(platform::process::open_file_limits().hard, static_cast<std::uint64_t>(now.rlim_max));
  // Raising again changes nothing.
  EXPECT_EQ(platform::process::raise_open_file_limit(), raised);
}

}  // namespace
