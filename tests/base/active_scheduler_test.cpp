/*
 * Drives the active-object scheduler from a hand-made message queue, so that a test decides when,
 * how often and in what order messages arrive. The scheduler posts through the function that the
 * queue supplies, deliver_all() feeds the messages back through on_message(), and each object that
 * runs adds its name to a trace string shared by the test. The last test ends a scheduler with an
 * object still waiting and checks the exit status, the error output and the log.
 */
#include "base/ActiveScheduler.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>

#include "tests/base/LogCapture.h"

namespace {

// The UI thread's queue, as far as the scheduler sees it.
struct Queue {
  std::deque<std::pair<unsigned, CActive*>> posted;
  CActiveScheduler::Poster poster() {
    return [this](unsigned message, CActive* object) { posted.emplace_back(message, object); };
  }
  // Takes each message off before delivering it, so a run() that posts again would find the queue
  // in order and have its message delivered by the same loop.
  void deliver_all(CActiveScheduler& s) {
    while (!posted.empty()) {
      auto [message, object] = posted.front();
      posted.pop_front();
      s.on_message(message, object);
    }
  }
};

class Work : public CActive {
 public:
  Work(std::string name, std::string& trace) : m_name(std::move(name)), m_trace(trace) {}
  // The trace shows that the active state is cleared before run(): otherwise "b;a;" would read
  // "b(still active);a(still active);".
  void run() override { m_trace += m_name + (is_active() ? "(still active)" : "") + ";"; }

 private:
  std::string m_name;
  std::string& m_trace;
};

}  // namespace

TEST(ActiveScheduler, RunsEachObjectOnceWhenItsMessageComes) {
  Queue queue;
  CActiveScheduler scheduler(queue.poster());
  std::string trace;
  Work a("a", trace), b("b", trace);
  scheduler.add(a);
  scheduler.add(b);
  scheduler.add(a);  // waits already
  EXPECT_TRUE(a.is_active());
  EXPECT_EQ(scheduler.waiting(), 2u);
  ASSERT_EQ(queue.posted.size(), 2u);
  EXPECT_EQ(queue.posted[0], std::make_pair(CActiveScheduler::run_message, static_cast<CActive*>(&a)));
  EXPECT_EQ(CActiveScheduler::run_message, 1029u);

  // Messages run their objects in the order they come, here the other way round.
  std::swap(queue.posted[0], queue.posted[1]);
  queue.posted.emplace_back(CActiveScheduler::run_message, &a);  // a stale second message
  queue.posted.emplace_back(1030u, &b);                          // not the scheduler's message
  queue.deliver_all(scheduler);
  EXPECT_EQ(trace, "b;a;");
  EXPECT_FALSE(a.is_active());
  EXPECT_EQ(scheduler.waiting(), 0u);

  Work stranger("stranger", trace);
  EXPECT_FALSE(scheduler.run_active_object(&stranger)) << "not in the waiting list";
  EXPECT_EQ(trace, "b;a;");
}

TEST(ActiveScheduler, AnObjectGoneWhileWaitingIsNeverRun) {
  Queue queue;
  CActiveScheduler scheduler(queue.poster());
  std::string trace;
  {
    Work gone("gone", trace);
    scheduler.add(gone);
  }
  EXPECT_EQ(scheduler.waiting(), 0u);
  // The queue still holds the pointer to the destroyed object, so it must not be followed, only
  // looked up among the waiting ones.
  queue.deliver_all(scheduler);  // its message comes after all
  EXPECT_EQ(trace, "");
}

using ActiveSchedulerDeathTest = montaro::testing::LogCapture;

TEST_F(ActiveSchedulerDeathTest, EndingWithObjectsStillWaitingIsFatal) {
  // The "fast" style forks from this point, so the child keeps the fixture's folder and the switch
  // set below, and log_text() can read what the child logged.
  GTEST_FLAG_SET(death_test_style, "fast");
  set_switch(montaro::testing::log_on);
  EXPECT_EXIT(
      {
        std::string trace;
        Work left("left", trace);
        {
          CActiveScheduler scheduler(nullptr);
          scheduler.add(left);
        }
      },
      ::testing::ExitedWithCode(gluck_exit_status),
      "^Gluck: Some active objects still live while scheduler is terminating @ \n$");
  EXPECT_EQ(log_text(), L"Gluck: Some active objects still live while scheduler is terminating @ \n");
}
