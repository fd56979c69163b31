/*
 * Checks that a Singleton is reachable only while its object lives, and that a Document tells its
 * views about changes. Views join the living document when constructed and leave when destroyed,
 * without an explicit call. In each test the log is declared before the recorders, which keep a
 * reference to it.
 */
#include "base/Document.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Log.h"

namespace {

struct Hint {
  int flags = 0;
};

class TestDocument : public liba::Document<TestDocument, Hint> {};

class Icons : public Singleton<Icons> {};

// A view that records what it was told, and can act on the document while being told.
class Recorder : public TestDocument::View {
 public:
  Recorder(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
  void update(const Hint& hint) override {
    // Logged before the action runs, so the entry exists whatever the action does to the
    // document's views.
    m_log.push_back(m_name + ":" + std::to_string(hint.flags));
    if (on_update) on_update();
  }
  std::function<void()> on_update;

 private:
  std::vector<std::string>& m_log;
  std::string m_name;
};

}  // namespace

TEST(Singleton, TheOneObjectIsReachableWhileItLives) {
  EXPECT_EQ(Icons::instance(), nullptr);
  {
    Icons icons;
    EXPECT_EQ(Icons::instance(), &icons);
    EXPECT_EQ(TestDocument::instance(), nullptr);  // one pointer per class
  }
  EXPECT_EQ(Icons::instance(), nullptr);
  Icons again;
  EXPECT_EQ(Icons::instance(), &again);
}

TEST(SingletonDeathTest, ASecondObjectIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in a child process, so the exit doesn't end the test run. The message is a
  // regular expression, hence the escaped parentheses.
  EXPECT_EXIT(
      {
        Icons first;
        Icons second;
      },
      ::testing::ExitedWithCode(gluck_exit_status), "Gluck: Singleton is already instantiated @ Singleton::Singleton\\(\\)");
}

TEST(Document, ViewsAreToldInRegistrationOrderUntilTheyGo) {
  TestDocument doc;
  std::vector<std::string> log;
  Recorder a(log, "a");
  auto b = std::make_unique<Recorder>(log, "b");
  Recorder c(log, "c");
  doc.notify_views(Hint{1});
  b.reset();
  doc.notify_views(Hint{2});
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "c:1", "a:2", "c:2"}));
}

TEST(Document, ViewsMadeOrDestroyedDuringAnUpdateAreHandledSafely) {
  TestDocument doc;
  std::vector<std::string> log;
  Recorder first(log, "first");
  auto victim = std::make_unique<Recorder>(log, "victim");
  std::unique_ptr<Recorder> newcomer;
  // The victim is next in line but goes before its turn, and the newcomer has to wait for the next
  // notification.
  first.on_update = [&] {
    victim.reset();  // a view closed from another view's update
    if (!newcomer) newcomer = std::make_unique<Recorder>(log, "new");
  };
  doc.notify_views(Hint{1});
  EXPECT_EQ(log, (std::vector<std::string>{"first:1"}));
  log.clear();
  doc.notify_views(Hint{2});
  EXPECT_EQ(log, (std::vector<std::string>{"first:2", "new:2"}));
}

TEST(Document, AViewWithoutADocumentStaysUnregistered) {
  std::vector<std::string> log;
  auto early = std::make_unique<Recorder>(log, "early");
  TestDocument doc;
  Recorder late(log, "late");
  // Destroys a view that never joined, while a document now exists; late must stay registered.
  early.reset();
  doc.notify_views(Hint{4});
  EXPECT_EQ(log, (std::vector<std::string>{"late:4"}));
}
