// Shared pieces of the window-system tests: a driver whose failures are test failures, and a
// window procedure that records what it is given.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/Headless.h"
#include "platform/window/Window.h"

namespace montaro::testing {

using namespace platform::window;
namespace gfx = platform::gfx;

struct Recorder {
  struct Entry {
    Hwnd hwnd;
    MessageId message;
    WParam wparam;
    LParam lparam;
  };
  std::vector<Entry> log;
  // Answers a message instead of default processing when it gives a value.
  std::function<std::optional<LResult>(Hwnd, MessageId, WParam, LParam)> handler;

  WindowProc proc() {
    return [this](Hwnd h, MessageId m, WParam w, LParam l) -> LResult {
      log.push_back(Entry{h, m, w, l});
      if (handler)
        if (auto r = handler(h, m, w, l)) return *r;
      return def_window_proc(h, m, w, l);
    };
  }
  // The recorded messages of the given numbers, in order.
  std::vector<Entry> only(std::initializer_list<MessageId> wanted) const {
    std::vector<Entry> out;
    for (const auto& e : log)
      for (MessageId w : wanted)
        if (e.message == w) out.push_back(e);
    return out;
  }
  std::vector<MessageId> ids(std::initializer_list<MessageId> wanted) const {
    std::vector<MessageId> out;
    for (const auto& e : only(wanted)) out.push_back(e.message);
    return out;
  }
  void clear() { log.clear(); }
};

class WindowTest : public ::testing::Test {
 protected:
  explicit WindowTest(const Config& config = Config{}) : driver(config) {
    driver.on_failure([](const std::string& what) { ADD_FAILURE() << what; });
    register_class(ClassInfo{L"Test", CS_DBLCLKS, {}});
    register_class(ClassInfo{L"Plain", 0, {}});
  }

  // A window whose procedure is `rec`'s, in screen (or parent) coordinates.
  Hwnd make(Recorder& rec, gfx::Rect r, std::uint32_t style = WS_VISIBLE, Hwnd parent = {},
            std::uint32_t ex_style = 0, const wchar_t* cls = L"Test") {
    CreateParams p;
    p.class_name = cls;
    p.style = style;
    p.ex_style = ex_style;
    p.x = r.left;
    p.y = r.top;
    p.width = r.width();
    p.height = r.height();
    p.parent = parent;
    Hwnd h = create_window(p);
    EXPECT_TRUE(h);
    set_window_proc(h, rec.proc());
    return h;
  }

  TestDriver driver;
};

}  // namespace montaro::testing
