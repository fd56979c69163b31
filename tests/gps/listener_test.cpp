// The GPS listener registry: registration order, unregistering on destruction, notifications with
// and without a driver, and listeners that come and go while a notification is under way.
#include "gps/Listener.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gps/DriverNMEA.h"
#include "tests/gps/track_test_support.h"

namespace {

// Writes what it is told into a shared journal, and runs an action on each position.
class Recorder : public gps::Listener {
 public:
  Recorder(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal) {}
  void on_position(gps::Driver* driver, const GPSPoint& fix, const liba::DateTime&) override {
    m_journal.push_back(m_name + (driver ? " position " : " position without driver ") + std::to_string(fix.satellites));
    if (action) action();
  }
  void on_state_changed(gps::Driver* driver) override {
    m_journal.push_back(m_name + (driver ? " state" : " no driver"));
  }
  std::function<void()> action;

 private:
  std::string m_name;
  std::vector<std::string>& m_journal;
};

// Overrides nothing: the base does nothing with either notification.
class Silent : public gps::Listener {};

GPSPoint fix_with(int satellites) {
  GPSPoint p = montaro::testing::make_point(1, 2);
  p.satellites = satellites;
  return p;
}

TEST(GpsListener, ListenersAreToldInTheOrderTheyWereBuiltUntilTheyAreDestroyed) {
  std::vector<std::string> journal;
  gps::DriverNMEA driver;
  // Nobody to tell yet.
  gps::Listener::notify_position(&driver, fix_with(1), liba::DateTime());
  gps::Listener::notify_state_changed(nullptr);
  Recorder a("a", journal);
  Silent silent;  // takes the base's notifications, which do nothing
  auto b = std::make_unique<Recorder>("b", journal);
  Recorder c("c", journal);
  gps::Listener::notify_position(&driver, fix_with(7), liba::DateTime::now());
  b.reset();
  gps::Listener::notify_state_changed(&driver);
  gps::Listener::notify_state_changed(nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"a position 7", "b position 7", "c position 7", "a state", "c state",
                                               "a no driver", "c no driver"}));
}

TEST(GpsListener, ListenersThatComeAndGoDuringANotification) {
  std::vector<std::string> journal;
  gps::DriverNMEA driver;
  auto first = std::make_unique<Recorder>("first", journal);
  auto second = std::make_unique<Recorder>("second", journal);
  auto third = std::make_unique<Recorder>("third", journal);
  std::unique_ptr<Recorder> late;
  // The first one destroys the third (not told yet) and itself, and builds a new one.
  first->action = [&] {
    third.reset();
    late = std::make_unique<Recorder>("late", journal);
    first.reset();
  };
  gps::Listener::notify_position(&driver, fix_with(3), liba::DateTime());
  EXPECT_EQ(journal, (std::vector<std::string>{"first position 3", "second position 3"}));
  journal.clear();
  gps::Listener::notify_state_changed(&driver);
  EXPECT_EQ(journal, (std::vector<std::string>{"second state", "late state"}));
}

TEST(GpsListener, ACopyIsAListenerOfItsOwn) {
  std::vector<std::string> journal;
  Recorder a("a", journal);
  {
    Recorder copy(a);
    gps::Listener::notify_state_changed(nullptr);
  }
  gps::Listener::notify_state_changed(nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"a no driver", "a no driver", "a no driver"}));
}

}  // namespace
