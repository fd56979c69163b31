// The subclassing hub on the headless window system: hooked windows, their own procedures, and
// hooks and windows that go away while a message is being offered.
#include "ui/Subclass.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/Headless.h"

using namespace skinner;
namespace pw = platform::window;

namespace {

class SubclassTest : public ::testing::Test {
 protected:
  SubclassTest() { pw::register_class(pw::ClassInfo{L"Hooked", 0, {}}); }

  // A window whose own procedure records each message and answers 1000 + its number.
  Hwnd make_window() {
    pw::CreateParams p;
    p.class_name = L"Hooked";
    p.style = pw::WS_VISIBLE;
    p.x = 0;
    p.y = 0;
    p.width = 20;
    p.height = 20;
    const Hwnd h = pw::create_window(p);
    EXPECT_TRUE(h);
    pw::set_window_proc(h, [this](Hwnd, MessageId msg, WParam, LParam) -> LResult {
      if (msg == kPaint || msg == pw::WM_DESTROY || msg == pw::WM_KEYDOWN) calls.push_back("own:" + std::to_string(msg));
      return 1000 + LResult(msg);
    });
    return h;
  }

  static constexpr MessageId kPaint = pw::WM_PAINT;
  pw::TestDriver driver;
  std::vector<std::string> calls;
};

class Hook : public ControlSubclass {
 public:
  Hook(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
  std::function<bool(MessageId)> handles = [](MessageId) { return false; };
  std::function<void(MessageId)> side_effect;
  LResult result = 0;

  LResult on_message(MessageId msg, WParam, LParam, bool& not_handled) override {
    if (msg == pw::WM_PAINT || msg == pw::WM_DESTROY || msg == pw::WM_KEYDOWN) m_log.push_back(m_name + ":" + std::to_string(msg));
    if (side_effect) side_effect(msg);
    if (handles(msg)) {
      not_handled = false;
      return result;
    }
    return 0;
  }

 private:
  std::string m_name;
  std::vector<std::string>& m_log;
};

}  // namespace

TEST_F(SubclassTest, NewestHookFirstAndTheEarliestHandlerWins) {
  const Hwnd w = make_window();
  Hook older("older", calls), newer("newer", calls);
  older.attach(w);
  newer.attach(w);

  // Nobody handles: both see it, newest first, then the window's own procedure answers.
  EXPECT_EQ(pw::send_message(w, kPaint, 0, 0), 1000 + LResult(kPaint));
  EXPECT_EQ(calls, (std::vector<std::string>{"newer:15", "older:15", "own:15"}));

  // Only the older one handles: its result, and the own procedure is not called.
  calls.clear();
  older.handles = [](MessageId) { return true; };
  older.result = 7;
  EXPECT_EQ(pw::send_message(w, kPaint, 0, 0), 7);
  EXPECT_EQ(calls, (std::vector<std::string>{"newer:15", "older:15"}));

  // Both handle: every hook still sees it, and the earliest attached decides.
  calls.clear();
  newer.handles = [](MessageId) { return true; };
  newer.result = 9;
  EXPECT_EQ(pw::send_message(w, kPaint, 0, 0), 7);
  EXPECT_EQ(calls, (std::vector<std::string>{"newer:15", "older:15"}));
}

TEST_F(SubclassTest, DetachingTheLastHookRestoresTheProcedure) {
  const Hwnd w = make_window();
  {
    Hook only("only", calls);
    only.attach(w);
    EXPECT_EQ(subclassed_windows(), 1u);
    only.detach();
    EXPECT_FALSE(only.window());
    EXPECT_EQ(subclassed_windows(), 0u);
    pw::send_message(w, kPaint, 0, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"own:15"}));
    only.attach(w);
  }  // destroying a hook detaches it
  calls.clear();
  pw::send_message(w, kPaint, 0, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"own:15"}));
  EXPECT_EQ(subclassed_windows(), 0u);
}

TEST_F(SubclassTest, DestroyingTheWindowDetachesEveryHook) {
  const Hwnd w = make_window();
  auto a = std::make_unique<Hook>("a", calls);
  auto b = std::make_unique<Hook>("b", calls);
  a->attach(w);
  b->attach(w);
  EXPECT_TRUE(pw::destroy_window(w));
  EXPECT_EQ(calls, (std::vector<std::string>{"b:2", "a:2", "own:2"}));
  EXPECT_FALSE(a->window());
  EXPECT_FALSE(b->window());
  EXPECT_EQ(subclassed_windows(), 0u);
  a.reset();  // nothing more happens
  b.reset();
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(SubclassTest, HooksThatLeaveDuringAMessageAreSkipped) {
  const Hwnd w = make_window();
  auto first = std::make_unique<Hook>("first", calls);
  Hook second("second", calls), third("third", calls);
  first->attach(w);
  second.attach(w);
  third.attach(w);
  // The newest hook's handler deletes the oldest before it is offered the message.
  third.side_effect = [&](MessageId msg) {
    if (msg == kPaint) first.reset();
  };
  pw::send_message(w, kPaint, 0, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"third:15", "second:15", "own:15"}));
}

TEST_F(SubclassTest, AWindowDestroyedByItsOwnMessageIsNotPassedOn) {
  const Hwnd w = make_window();
  Hook closer("closer", calls), other("other", calls);
  other.attach(w);
  closer.attach(w);
  // A key press makes the newest hook close the window, which sends the destroy message through
  // the hub while the key is still being offered.
  closer.side_effect = [&](MessageId msg) {
    if (msg == pw::WM_KEYDOWN) pw::destroy_window(w);
  };
  pw::send_message(w, pw::WM_KEYDOWN, 0, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"closer:256", "closer:2", "other:2", "own:2"}));
  EXPECT_EQ(subclassed_windows(), 0u);
  EXPECT_FALSE(other.window());
  EXPECT_FALSE(pw::is_window(w));
}
