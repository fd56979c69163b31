// The subclassing hub against a fake of the window layer: windows with replaceable procedures.
#include "ui/Subclass.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace skinner;

namespace {

constexpr MessageId kPaint = 0x000F;

class FakeWindows : public WindowProcedures {
 public:
  FakeWindows() { set_window_procedures(this); }
  ~FakeWindows() override { set_window_procedures(nullptr); }

  WindowHandle create() {
    const WindowHandle w = m_next++;
    m_procs[w] = [this, w](WindowHandle, MessageId msg, WParam, LParam) -> LResult {
      calls.push_back("default " + std::to_string(w) + ":" + std::to_string(msg));
      return 1000 + LResult(msg);
    };
    m_original[w] = true;
    return w;
  }
  // What the window system does to deliver a message: call the installed procedure.
  LResult send(WindowHandle w, MessageId msg, WParam wp = 0, LParam lp = 0) { return m_procs[w](w, msg, wp, lp); }
  LResult destroy(WindowHandle w) { return send(w, wm_destroy); }

  WindowProcedure procedure(WindowHandle w) override { return m_procs[w]; }
  void set_procedure(WindowHandle w, WindowProcedure p) override {
    m_procs[w] = std::move(p);
    m_original[w] = !m_original[w];
  }
  // True while the window has its own procedure (every set swaps between the two).
  bool has_own_procedure(WindowHandle w) { return m_original[w]; }

  std::vector<std::string> calls;

 private:
  WindowHandle m_next = 1;
  std::map<WindowHandle, WindowProcedure> m_procs;
  std::map<WindowHandle, bool> m_original;
};

class Hook : public ControlSubclass {
 public:
  Hook(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
  std::function<bool(MessageId)> handles = [](MessageId) { return false; };
  std::function<void(MessageId)> side_effect;
  LResult result = 0;

  LResult on_message(MessageId msg, WParam, LParam, bool& not_handled) override {
    m_log.push_back(m_name + ":" + std::to_string(msg));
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

TEST(Subclass, NewestHookFirstAndTheEarliestHandlerWins) {
  FakeWindows windows;
  const WindowHandle w = windows.create();
  Hook older("older", windows.calls), newer("newer", windows.calls);
  older.attach(w);
  newer.attach(w);
  EXPECT_FALSE(windows.has_own_procedure(w));

  // Nobody handles: both see it, newest first, then the window's own procedure answers.
  EXPECT_EQ(windows.send(w, kPaint), 1000 + LResult(kPaint));
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"newer:15", "older:15", "default 1:15"}));

  // Only the older one handles: its result, and the own procedure is not called.
  windows.calls.clear();
  older.handles = [](MessageId) { return true; };
  older.result = 7;
  EXPECT_EQ(windows.send(w, kPaint), 7);
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"newer:15", "older:15"}));

  // Both handle: every hook still sees it, and the earliest attached decides.
  windows.calls.clear();
  newer.handles = [](MessageId) { return true; };
  newer.result = 9;
  EXPECT_EQ(windows.send(w, kPaint), 7);
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"newer:15", "older:15"}));
}

TEST(Subclass, DetachingTheLastHookRestoresTheProcedure) {
  FakeWindows windows;
  const WindowHandle w = windows.create();
  {
    Hook only("only", windows.calls);
    only.attach(w);
    EXPECT_EQ(subclassed_windows(), 1u);
    only.detach();
    EXPECT_EQ(only.window(), 0u);
    EXPECT_TRUE(windows.has_own_procedure(w));
    EXPECT_EQ(subclassed_windows(), 0u);
    only.attach(w);
  }  // destroying a hook detaches it
  EXPECT_TRUE(windows.has_own_procedure(w));
  windows.send(w, kPaint);
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"default 1:15"}));
}

TEST(Subclass, DestroyingTheWindowDetachesEveryHook) {
  FakeWindows windows;
  const WindowHandle w = windows.create();
  auto a = std::make_unique<Hook>("a", windows.calls);
  auto b = std::make_unique<Hook>("b", windows.calls);
  a->attach(w);
  b->attach(w);
  EXPECT_EQ(windows.destroy(w), 1000 + LResult(wm_destroy));
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"b:2", "a:2", "default 1:2"}));
  EXPECT_EQ(a->window(), 0u);
  EXPECT_EQ(b->window(), 0u);
  EXPECT_TRUE(windows.has_own_procedure(w));
  EXPECT_EQ(subclassed_windows(), 0u);
  a.reset();  // nothing more happens
  b.reset();
  EXPECT_TRUE(windows.has_own_procedure(w));
}

TEST(Subclass, HooksThatLeaveDuringAMessageAreSkipped) {
  FakeWindows windows;
  const WindowHandle w = windows.create();
  auto first = std::make_unique<Hook>("first", windows.calls);
  Hook second("second", windows.calls), third("third", windows.calls);
  first->attach(w);
  second.attach(w);
  third.attach(w);
  // The newest hook's handler deletes the oldest before it is offered the message.
  third.side_effect = [&](MessageId) { first.reset(); };
  windows.send(w, kPaint);
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"third:15", "second:15", "default 1:15"}));
}

TEST(Subclass, AWindowDestroyedByItsOwnMessageIsNotPassedOn) {
  FakeWindows windows;
  const WindowHandle w = windows.create();
  Hook closer("closer", windows.calls), other("other", windows.calls);
  other.attach(w);
  closer.attach(w);
  // A key press makes the newest hook close the window, which sends the destroy message through
  // the hub while the key is still being offered.
  closer.side_effect = [&](MessageId msg) {
    if (msg == 0x0100) windows.destroy(w);
  };
  windows.send(w, 0x0100);
  EXPECT_EQ(windows.calls,
            (std::vector<std::string>{"closer:256", "closer:2", "other:2", "default 1:2"}));
  EXPECT_EQ(subclassed_windows(), 0u);
  EXPECT_EQ(other.window(), 0u);
}
