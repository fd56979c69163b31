#include "base/Mutex.h"
#include "base/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Runs until asked to stop; counts its runs and notes whether it saw a stop request at its start.
class Worker : public liba::Thread {
 public:
  ~Worker() override {
    request_stop();
    join();
  }
  void wait_started() const {
    while (!started) std::this_thread::yield();
  }
  std::atomic<bool> started{false};
  std::atomic<int> runs{0};
  std::atomic<bool> stop_seen_at_start{false};
  bool return_at_once = false;

 protected:
  void run() override {
    stop_seen_at_start = is_stop_requested();
    ++runs;
    started = true;
    while (!return_at_once && !is_stop_requested()) std::this_thread::yield();
  }
};

// Relies on the base class alone to stop and join it.
class Careless : public liba::Thread {
 public:
  std::atomic<bool> started{false};

 protected:
  void run() override {
    started = true;
    while (!is_stop_requested()) std::this_thread::yield();
  }
};

}  // namespace

TEST(Thread, StartsStopsOnRequestAndJoins) {
  Worker w;
  EXPECT_FALSE(w.has_thread());
  ASSERT_TRUE(w.start());
  w.wait_started();
  EXPECT_TRUE(w.has_thread());
  EXPECT_FALSE(w.start()) << "a second start while the first runs";
  w.request_stop();
  w.join();
  EXPECT_FALSE(w.has_thread());
  EXPECT_EQ(w.runs, 1);
  w.join();  // nothing to join: does nothing
}

TEST(Thread, CanRunAgainAfterJoinAndForgetsAnOldStopRequest) {
  Worker w;
  w.return_at_once = true;
  w.request_stop();  // before any start
  ASSERT_TRUE(w.start());
  w.join();
  EXPECT_FALSE(w.stop_seen_at_start) << "start clears the stop request";
  EXPECT_FALSE(w.has_thread());
  ASSERT_TRUE(w.start()) << "idle again after join";
  w.join();
  EXPECT_EQ(w.runs, 2);
}

TEST(Thread, AnEndedThreadStillCountsUntilJoined) {
  Worker w;
  w.return_at_once = true;
  ASSERT_TRUE(w.start());
  w.wait_started();
  EXPECT_FALSE(w.start()) << "ended but not joined";
  w.join();
  EXPECT_EQ(w.runs, 1);
}

TEST(Thread, IsNeverLeftRunningByItsDestructor) {
  auto c = std::make_unique<Careless>();
  ASSERT_TRUE(c->start());
  while (!c->started) std::this_thread::yield();
  c.reset();  // no request_stop, no join: the base does both rather than abandon the thread
}

TEST(Mutex, IsReentrantAndExcludesOtherThreads) {
  Mutex m;
  auto try_elsewhere = [&m] {
    bool got = false;
    std::thread([&] {
      got = m.try_lock();
      if (got) m.unlock();
    }).join();
    return got;
  };
  {
    Mutex::Lock outer(m);
    {
      Mutex::Lock inner(m);  // the same thread takes it again
      EXPECT_FALSE(try_elsewhere());
    }
    EXPECT_FALSE(try_elsewhere()) << "still held once";
  }
  EXPECT_TRUE(try_elsewhere());

  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        Mutex::Lock a(m);
        Mutex::Lock b(m);
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
}
