// The message queue: ordering and priorities, re-entrant sends, made-up paint and timer messages,
// the character that follows a key press, nested loops and their ends, and the cross-thread entry.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/text/Text.h"
#include "tests/platform/window/WindowTesting.h"

namespace montaro::testing {
namespace {

class QueueTest : public WindowTest {};

// The messages are produced in the reverse of the expected order, so arrival order cannot account
// for the result. Only the two posted messages keep their order among themselves.
TEST_F(QueueTest, TakesPostedThenQuitThenInputThenPaintThenTimer) {
  Recorder rec;
  Hwnd w = make(rec, {0, 26, 100, 100});
  // Drains what creating the window left in the queue, so that it does not turn up in the order
  // compared below.
  driver.run_until_idle();
  set_timer(w, 7, 50);
  // 60 ms is past the 50 ms period, so the timer is already due when the loop starts and still has
  // to come last.
  driver.advance(60);
  invalidate_rect(w, gfx::Rect{0, 0, 5, 5});
  driver.key(vk::letter_a, L"a");
  post_message(w, WM_USER + 10, 1, 0);
  post_message(w, WM_USER + 11, 2, 0);
  post_quit_message(3);

  std::vector<MessageId> order;
  Message m;
  while (peek_message(m, Hwnd{}, 0, 0, true)) {
    order.push_back(m.message);
    // WM_QUIT is taken out like any other message here, with the exit code in wparam. It belongs
    // to no window, so it is checked and not dispatched.
    if (m.message == WM_QUIT) EXPECT_EQ(m.wparam, 3u);
    else dispatch_message(m);
  }
  EXPECT_EQ(order, (std::vector<MessageId>{WM_USER + 10, WM_USER + 11, WM_QUIT, WM_KEYDOWN, WM_KEYUP, WM_PAINT,
                                           WM_TIMER}));
}

TEST_F(QueueTest, PaintIsMadeOnceHoweverOftenTheWindowIsInvalidated) {
  Recorder rec;
  Hwnd w = make(rec, {0, 26, 100, 100});
  driver.run_until_idle();
  rec.clear();
  invalidate_rect(w, gfx::Rect{10, 10, 15, 15});
  invalidate_rect(w, gfx::Rect{30, 40, 40, 50});
  invalidate_rect(w, gfx::Rect{12, 12, 14, 14});  // inside the first: dropped
  // The update rectangle is the box around both areas: the smaller left and top, 10 and 10, with
  // the larger right and bottom, 40 and 50. The box covers pixels nobody invalidated, which is why
  // the separate areas are checked through seen.rects as well.
  EXPECT_EQ(get_update_rect(w), (gfx::Rect{10, 10, 40, 50}));
  PaintContext seen;
  // Paints in the handler to get hold of the context. The pair of begin_paint and end_paint also
  // empties the update rectangle, which the last check relies on.
  rec.handler = [&](Hwnd h, MessageId m, WParam, LParam) -> std::optional<LResult> {
    if (m != WM_PAINT) return std::nullopt;
    seen = begin_paint(h);
    end_paint(h, seen);
    return 0;
  };
  driver.run_until_idle();
  EXPECT_EQ(rec.ids({WM_PAINT}).size(), 1u);
  EXPECT_EQ(seen.paint, (gfx::Rect{10, 10, 40, 50}));
  EXPECT_EQ(seen.rects.size(), 2u);
  EXPECT_TRUE(get_update_rect(w).empty());
}

TEST_F(QueueTest, HiddenWindowsArePaintedOnlyOnceShown) {
  Recorder rec;
  // Style 0 leaves out WS_VISIBLE, so the invalidation below falls on a hidden window and must not
  // lead to a paint until the window is shown.
  Hwnd w = make(rec, {0, 26, 50, 50}, 0);
  invalidate_rect(w);
  driver.run_until_idle();
  EXPECT_TRUE(rec.ids({WM_PAINT}).empty());
  show_window(w, true);
  driver.run_until_idle();
  EXPECT_EQ(rec.ids({WM_PAINT}).size(), 1u);
}

TEST_F(QueueTest, SendIsHandledAtOnceAndReentrantly) {
  Recorder a, b;
  Hwnd wa = make(a, {0, 26, 50, 50});
  Hwnd wb = make(b, {60, 26, 50, 50});
  std::vector<std::string> trace;
  // Sending 4 to the first window passes 5 to the second, which sends back to the first and gets
  // 7. It returns 14, and the first adds 100, giving 114. The first window's handler is thus
  // entered again while its outer call is still waiting.
  a.handler = [&](Hwnd, MessageId m, WParam w, LParam) -> std::optional<LResult> {
    if (m == WM_USER + 1) {
      trace.push_back("a:enter");
      LResult r = send_message(wb, WM_USER + 2, w + 1, 0);
      trace.push_back("a:leave");
      return r + 100;
    }
    if (m == WM_USER + 3) {
      trace.push_back("a:inner");
      return 7;
    }
    return std::nullopt;
  };
  b.handler = [&](Hwnd, MessageId m, WParam w, LParam) -> std::optional<LResult> {
    if (m != WM_USER + 2) return std::nullopt;
    trace.push_back("b:" + std::to_string(w));
    return send_message(wa, WM_USER + 3, 0, 0) * 2;
  };
  EXPECT_EQ(send_message(wa, WM_USER + 1, 4, 0), 114);
  EXPECT_EQ(trace, (std::vector<std::string>{"a:enter", "b:5", "a:inner", "a:leave"}));
  Message m;
  // The last argument is false, so the peek would leave a message it found in the queue.
  EXPECT_FALSE(peek_message(m, Hwnd{}, WM_USER, WM_USER + 10, false)) << "a send queues nothing";
}

TEST_F(QueueTest, PostsToAWindowThatWentAreDropped) {
  Recorder a, b;
  Hwnd wa = make(a, {0, 26, 50, 50});
  Hwnd wb = make(b, {60, 26, 50, 50});
  post_message(wa, WM_USER + 1, 0, 0);
  post_message(wb, WM_USER + 2, 0, 0);
  // Both posts are still queued at this point. Only the one for the destroyed window may vanish,
  // and the other must still arrive.
  destroy_window(wa);
  driver.run_until_idle();
  EXPECT_EQ(b.ids({WM_USER + 2}).size(), 1u);
  EXPECT_TRUE(a.ids({WM_USER + 1}).empty());
  // A new window in the freed slot is not reached through the old handle.
  Recorder c;
  Hwnd wc = make(c, {0, 26, 10, 10});
  EXPECT_NE(wc, wa);
  EXPECT_FALSE(is_window(wa));
  // Either outcome is accepted: the post is refused, or it succeeds and the new window does not
  // get it. The queue is run only if the post succeeded.
  EXPECT_FALSE(post_message(wa, WM_USER + 3, 0, 0) && (driver.run_until_idle(), !c.ids({WM_USER + 3}).empty()));
}

TEST_F(QueueTest, TheCharacterOfAKeyIsQueuedBeforeTheKeyIsHandled) {
  Recorder rec;
  Hwnd w = make(rec, {0, 26, 50, 50});
  driver.run_until_idle();
  set_focus(w);
  // A posted message comes ahead of input, so it is taken first although the key press is also
  // waiting.
  post_message(w, WM_USER + 5, 0, 0);
  driver.key_down(vk::letter_a, L"a");
  Message m;
  ASSERT_TRUE(peek_message(m, Hwnd{}, 0, 0, true));
  EXPECT_EQ(m.message, WM_USER + 5u);
  ASSERT_TRUE(peek_message(m, Hwnd{}, 0, 0, true));
  ASSERT_EQ(m.message, WM_KEYDOWN);
  // The key press has been taken but not dispatched. Translating it must already queue the
  // character, so that code looking ahead for WM_CHAR finds it.
  EXPECT_TRUE(translate_message(m));
  // The merge of the key press with its character looks right after the key press.
  Message c;
  ASSERT_TRUE(peek_message(c, Hwnd{}, WM_CHAR, WM_CHAR, true));
  EXPECT_EQ(c.wparam, static_cast<WParam>(L'a'));
  EXPECT_EQ(c.hwnd, w);
  // The second look shows that one key press gives one character, not two.
  EXPECT_FALSE(peek_message(c, Hwnd{}, WM_CHAR, WM_CHAR, true));
}

TEST_F(QueueTest, TextWithoutAKeyArrivesAsCharacterOrComposition) {
  Recorder rec;
  Hwnd w = make(rec, {0, 26, 50, 50});
  set_focus(w);
  std::wstring composed;
  // The composed text is fetched while its message is being handled. Returning no value lets
  // default processing go on as usual.
  rec.handler = [&](Hwnd h, MessageId m, WParam, LParam l) -> std::optional<LResult> {
    if (m == WM_IME_COMPOSITION && (l & GCS_RESULTSTR)) composed = get_composition_result(h);
    return std::nullopt;
  };
  driver.type(L"\b");
  driver.type(L"grüß");
  driver.run_until_idle();
  auto chars = rec.only({WM_CHAR});
  // The single WM_CHAR is the backspace, code 8. The word must come only as a composition result,
  // or its letters would be counted here too.
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].wparam, 8u);
  EXPECT_EQ(composed, L"grüß");
}

TEST_F(QueueTest, TimersAreCoalescedReplacedAndFireOnHiddenAndDisabledWindows) {
  Recorder rec;
  Hwnd w = make(rec, {0, 26, 50, 50});
  set_timer(w, 1, 100);
  driver.advance(1000);  // ten periods late
  driver.run_until_idle();
  EXPECT_EQ(rec.only({WM_TIMER}).size(), 1u);
  ASSERT_EQ(driver.timers().size(), 1u);
  // The next period counts from the present, not from the missed schedule, so a late timer does
  // not fire a burst to catch up.
  EXPECT_EQ(driver.timers()[0].next_due, driver.clock().monotonic_ms() + 100);

  // The window is disabled and hidden together, and the timer must still fire on its next period.
  enable_window(w, false);
  show_window(w, false);
  driver.advance(100);
  driver.run_until_idle();
  EXPECT_EQ(rec.only({WM_TIMER}).size(), 2u);

  // The new period starts at this call: after 200 ms nothing has fired, and after another 100 ms
  // the 300 are reached and the count goes from 2 to 3.
  set_timer(w, 1, 300);  // the same id replaces the timer
  EXPECT_EQ(driver.timers().size(), 1u);
  driver.advance(200);
  driver.run_until_idle();
  EXPECT_EQ(rec.only({WM_TIMER}).size(), 2u);
  driver.advance(100);
  driver.run_until_idle();
  EXPECT_EQ(rec.only({WM_TIMER}).size(), 3u);
  EXPECT_EQ(rec.only({WM_TIMER}).back().wparam, 1u);

  EXPECT_TRUE(kill_timer(w, 1));
  // No timer with id 0 was set, so there is nothing to end and the answer is false.
  EXPECT_FALSE(kill_timer(w, 0));
  driver.advance(1000);
  driver.run_until_idle();
  EXPECT_EQ(rec.only({WM_TIMER}).size(), 3u);
}

TEST_F(QueueTest, ATimerPeriodBelowTheMinimumCannotSpin) {
  Recorder rec;
  Hwnd w = make(rec, {0, 26, 50, 50});
  // A period of 0 is raised to minimum_timer_ms. Were it taken literally, the timer would be due
  // again at once and run_until_idle might never find the queue idle.
  set_timer(w, 9, 0);
  driver.run_until_idle();
  EXPECT_TRUE(rec.only({WM_TIMER}).empty());
  driver.advance(minimum_timer_ms);
  driver.run_until_idle();
  EXPECT_EQ(rec.only({WM_TIMER}).size(), 1u);
}

TEST_F(QueueTest, TimersOfADestroyedWindowGoWithIt) {
  Recorder rec;
  Hwnd w = make(rec, {0, 26, 50, 50});
  set_timer(w, 1, 100);
  // The timer is not killed explicitly; destroying the window has to remove it.
  destroy_window(w);
  EXPECT_TRUE(driver.timers().empty());
}

TEST_F(QueueTest, NestedLoopsEachEndOnTheirOwnMessage) {
  Recorder rec;
  Hwnd w = make(rec, {0, 26, 50, 50});
  ModalLoop outer, inner;
  std::vector<std::string> trace;
  // A step is a callback that the driver runs from inside a waiting loop. This one runs in the
  // outer loop, starts the inner loop itself and so holds the outer one up until the inner one
  // returns.
  driver.step([&] {
    trace.push_back("outer running");
    driver.step([&] {
      // The outer loop is told to end while the inner one runs: the inner goes on.
      outer.done(1);
      post_message(w, WM_USER + 1, 0, 0);
      driver.step([&] {
        trace.push_back("inner still running");
        inner.done(2);
      });
    });
    trace.push_back("inner ends with " + std::to_string(inner.run()));
  });
  // The result 1 was set while the inner loop was still running. It is kept until control comes
  // back here, so the outer loop ends second although it was told to end first.
  int r = outer.run();
  trace.push_back("outer ends with " + std::to_string(r));
  EXPECT_EQ(trace, (std::vector<std::string>{"outer running", "inner still running", "inner ends with 2",
                                             "outer ends with 1"}));
  EXPECT_EQ(rec.ids({WM_USER + 1}).size(), 1u) << "the inner loop dispatched what came after the outer end";
  EXPECT_EQ(driver.steps_left(), 0u);
}

TEST_F(QueueTest, QuitEndsEveryLevelAndStaysForTheNextOneOut) {
  ModalLoop outer, inner;
  int inner_result = -1;
  driver.step([&] {
    driver.step([&] { post_quit_message(5); });
    // The argument of run is the answer for a loop ended by WM_QUIT instead of by done(). Using -2
    // here and -1 outside shows which level returned what.
    inner_result = inner.run(-2);
  });
  EXPECT_EQ(outer.run(-1), -1);
  EXPECT_EQ(inner_result, -2);
  Message m;
  // Both loops have seen the quit message, yet it is still queued: get_message answers false and
  // delivers the exit code 5.
  EXPECT_FALSE(get_message(m));
  EXPECT_EQ(m.wparam, 5u);
}

TEST_F(QueueTest, ALoopWithNothingLeftToDoFailsWithWouldBlock) {
  std::vector<std::string> seen;
  // Replaces the fixture's failure callback, which would turn the expected "would block" into a
  // test failure.
  driver.on_failure([&](const std::string& s) { seen.push_back(s); });
  ModalLoop loop;
  loop.run();
  EXPECT_EQ(seen, (std::vector<std::string>{"would block"}));
}

TEST_F(QueueTest, IdleStepsAdvanceTheClockForTimersInsideALoop) {
  Recorder rec;
  Hwnd w = make(rec, {0, 26, 50, 50});
  set_timer(w, 3, 100);
  ModalLoop loop;
  int ticks = 0;
  rec.handler = [&](Hwnd, MessageId m, WParam, LParam) -> std::optional<LResult> {
    // Ticks are counted only for WM_TIMER, and the third one ends the loop.
    if (m == WM_TIMER && ++ticks == 3) loop.done(0);
    return std::nullopt;
  };
  // The clock moves only inside these steps, one period each, so the loop must handle a tick
  // between steps. Advancing 300 ms at once would give a single tick.
  for (int i = 0; i < 3; ++i) driver.step([&] { driver.advance(100); });
  loop.run();
  EXPECT_EQ(ticks, 3);
}

// ---- Other threads ---------------------------------------------------------------------------

// A headless backend that says when the UI thread starts blocking.
class SignallingBackend : public HeadlessBackend {
 public:
  // The flag is set and the lock released before blocking. If the lock were held during the wait,
  // wait_until_blocked could not get it and the other thread would never post.
  void wait(std::optional<std::uint64_t> timeout) override {
    {
      std::lock_guard lock(mutex);
      waiting = true;
    }
    cv.notify_all();
    HeadlessBackend::wait(timeout);
  }
  // The predicate covers the case where the UI thread began waiting before this call. The flag is
  // not reset, so it tells only of the first wait.
  void wait_until_blocked() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return waiting; });
  }
  std::mutex mutex;
  std::condition_variable cv;
  bool waiting = false;
};

TEST(QueueThreads, APostFromAnotherThreadWakesABlockedLoop) {
  auto backend = std::make_unique<SignallingBackend>();
  // The session takes ownership of the backend, so a plain pointer is kept for the poster thread.
  // It may be used only while the session lives.
  SignallingBackend* b = backend.get();
  Session session(Config{}, std::move(backend));
  register_class(ClassInfo{L"Test", 0, {}});
  CreateParams p;
  p.class_name = L"Test";
  Hwnd w = create_window(p);
  std::chrono::steady_clock::time_point posted;
  std::thread poster([&] {
    b->wait_until_blocked();
    posted = std::chrono::steady_clock::now();
    post_message(w, WM_USER + 42, 9, 0);
  });
  Message m;
  ASSERT_TRUE(get_message(m));
  // Taken before the join, so the time the thread needs to finish is not counted as latency. The
  // poster's own time stamp is read only after the join, which makes that read free of a race.
  auto woke = std::chrono::steady_clock::now();
  poster.join();
  EXPECT_EQ(m.message, WM_USER + 42u);
  EXPECT_EQ(m.wparam, 9u);
  auto latency = std::chrono::duration_cast<std::chrono::microseconds>(woke - posted);
  RecordProperty("wake_latency_us", static_cast<int>(latency.count()));
  EXPECT_LT(latency, std::chrono::seconds(2));
}

TEST(QueueThreads, ASendFromAnotherThreadRunsOnTheUiThreadAndAnswers) {
  auto backend = std::make_unique<SignallingBackend>();
  Session session(Config{}, std::move(backend));
  std::thread::id handled_on;
  register_class(ClassInfo{L"Test", 0, [&](Hwnd h, MessageId m, WParam w, LParam l) -> LResult {
                             if (m == WM_USER + 1) {
                               handled_on = std::this_thread::get_id();
                               // A send leaves nothing in the queue, so without this post
                               // get_message would go on waiting after the send had been answered.
                               post_message(h, WM_USER + 2, 0, 0);
                               return static_cast<LResult>(w * 3);
                             }
                             return def_window_proc(h, m, w, l);
                           }});
  CreateParams p;
  p.class_name = L"Test";
  Hwnd w = create_window(p);
  std::atomic<LResult> answer{0};
  std::thread sender([&] { answer = send_message(w, WM_USER + 1, 14, 0); });
  Message m;
  // The send is handled inside get_message, which then hands out what its handler posted.
  ASSERT_TRUE(get_message(m));
  EXPECT_EQ(m.message, WM_USER + 2u);
  // The answer is stored once send_message returns on the other thread, so it is read only after
  // the join: 14 * 3 = 42.
  sender.join();
  EXPECT_EQ(answer.load(), 42);
  EXPECT_EQ(handled_on, std::this_thread::get_id());
}

TEST(QueueThreads, TheHandOffReachesTheParentlessWindowOfItsClass) {
  Session session(Config{}, std::make_unique<HeadlessBackend>());
  std::string received;
  // Starts at a value that is not sent, so the final check for 0 proves that the tag was
  // delivered.
  std::uintptr_t tag = 99;
  auto proc = [&](Hwnd h, MessageId m, WParam w, LParam l) -> LResult {
    if (m == WM_COPYDATA) {
      const auto* cd = reinterpret_cast<const CopyData*>(l);
      tag = cd->tag;
      // Copied by length, because the UTF-16LE text sent later has a zero octet in every
      // character.
      received.assign(static_cast<const char*>(cd->data), cd->size);
      return 1;
    }
    return def_window_proc(h, m, w, l);
  };
  register_class(ClassInfo{L"SkinnerClass_Test", 0, proc});
  register_class(ClassInfo{L"Other", 0, {}});
  CreateParams other;
  other.class_name = L"Other";
  Hwnd parent = create_window(other);
  CreateParams child;
  child.class_name = L"SkinnerClass_Test";
  // At first the only window of this class is a child, which the hand-off must pass over.
  child.style = WS_CHILD;
  child.parent = parent;
  ASSERT_TRUE(create_window(child));

  std::atomic<bool> done{false};
  // Starts as true, so the false expected below can only come from the call on the other thread.
  // That call stores its answer before it sets done.
  std::atomic<bool> found_child_only{true};
  std::thread first([&] {
    found_child_only = hand_off_copy_data(L"SkinnerClass_Test", 0, "x");
    done = true;
  });
  // The UI thread keeps looking into its queue, which runs the hand-off, until the answer is there.
  Message m;
  while (!done) peek_message(m, Hwnd{}, 0, 0, true);
  first.join();
  EXPECT_FALSE(found_child_only.load()) << "a child window of the class does not take the hand-off";
  EXPECT_TRUE(received.empty());

  CreateParams top;
  top.class_name = L"SkinnerClass_Test";
  ASSERT_TRUE(create_window(top));
  const std::string data = platform::text::to_utf16le(L"abc");
  // Here the caller is the thread that owns the window, so the call has to deliver directly; no
  // other thread is there to run the queue for it.
  EXPECT_TRUE(hand_off_copy_data(L"SkinnerClass_Test", 0, data));  // from the UI thread itself
  EXPECT_EQ(received, data);
  EXPECT_EQ(tag, 0u);
}

}  // namespace
}  // namespace montaro::testing
