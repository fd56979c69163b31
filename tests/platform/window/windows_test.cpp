// The window tree: z-order and owners, activation and focus with their notifications, capture and
// its synchronous loss, enabling, destruction, pointer routing, double-clicks, keys and
// tap-and-hold.
#include "platform/window/Region.h"
#include "tests/platform/window/WindowTesting.h"

namespace montaro::testing {
namespace {

// Checks the window layer through its public calls and a simulated input driver. Each windowed
// test creates windows with make, ties each one to a Recorder that logs its messages, acts on
// them, and compares the log and the queried state with what is expected. Pointer and key input is
// queued on the driver and reaches windows while the message loop runs, so run_until_idle comes
// before those checks, whereas capture, enabling, destruction and sizing are checked right after
// the call. A Recorder handler that returns nullopt only observes, while a value becomes the
// message's result. Recorders are cleared after setup so that creation and activation messages
// don't count. The last test drives InvalidRegion alone, with no window.
class WindowsTest : public WindowTest {};

TEST_F(WindowsTest, OwnedWindowsStayAboveTheirOwner) {
  Recorder ra, rb, rc;
  Hwnd a = make(ra, {0, 26, 100, 100});
  Hwnd b = make(rb, {10, 36, 50, 50}, WS_VISIBLE | WS_POPUP, a);
  Hwnd c = make(rc, {20, 46, 50, 50});
  EXPECT_EQ(get_owner(b), a);
  // The list runs from top to bottom. Each new window starts on top, so creation order a, b, c
  // reads back as c, b, a.
  EXPECT_EQ(top_level_windows(), (std::vector<Hwnd>{c, b, a}));
  set_foreground_window(a);
  // Raising a also lifts its owned popup b, which stays directly above it, and the unrelated c
  // drops to the bottom.
  EXPECT_EQ(top_level_windows(), (std::vector<Hwnd>{b, a, c}));
  EXPECT_EQ(get_foreground_window(), a);
  // A child of an owned window never owns: ownership goes to the top-level window.
  Hwnd child = make(rc, {0, 0, 5, 5}, WS_VISIBLE | WS_CHILD, b);
  Recorder rd;
  Hwnd d = make(rd, {0, 26, 5, 5}, WS_VISIBLE, child);
  EXPECT_EQ(get_owner(d), b);
}

TEST_F(WindowsTest, ActivationNotifiesOldThenNewAndDefaultProcessingMovesTheFocus) {
  Recorder ra, rb;
  Hwnd a = make(ra, {0, 26, 100, 100});
  Hwnd b = make(rb, {0, 26, 100, 100});
  // b was created last and is already in the foreground, so a must take it first; otherwise
  // activating b below would change nothing and send no messages.
  set_foreground_window(a);
  ra.clear();
  rb.clear();
  ASSERT_TRUE(set_foreground_window(b));
  auto old_side = ra.only({WM_ACTIVATE, WM_KILLFOCUS});
  ASSERT_EQ(old_side.size(), 2u);
  EXPECT_EQ(old_side[0].message, WM_ACTIVATE);
  EXPECT_EQ(low_word(old_side[0].wparam), WA_INACTIVE);
  // The lparam of WM_ACTIVATE names the other window in the switch: the one gaining activation
  // here, and the one losing it in the message to b.
  EXPECT_EQ(Hwnd::from_lparam(old_side[0].lparam), b);
  EXPECT_EQ(old_side[1].message, WM_KILLFOCUS);
  auto new_side = rb.only({WM_ACTIVATE, WM_SETFOCUS});
  ASSERT_EQ(new_side.size(), 2u);
  EXPECT_EQ(low_word(new_side[0].wparam), WA_ACTIVE);
  EXPECT_EQ(Hwnd::from_lparam(new_side[0].lparam), a);
  EXPECT_EQ(new_side[1].message, WM_SETFOCUS);
  EXPECT_EQ(Hwnd::from_wparam(new_side[1].wparam), a);
  // The test never calls set_focus; the focus reached b purely as a result of its activation.
  EXPECT_EQ(get_focus(), b);
}

TEST_F(WindowsTest, FocusInAnotherTopLevelWindowActivatesItFirst) {
  Recorder ra, rb, rk;
  Hwnd a = make(ra, {0, 26, 100, 100});
  Hwnd b = make(rb, {0, 26, 100, 100});
  Hwnd kid = make(rk, {0, 0, 10, 10}, WS_VISIBLE | WS_CHILD, a);
  ASSERT_EQ(get_foreground_window(), b);
  set_focus(kid);
  EXPECT_EQ(get_foreground_window(), a);
  EXPECT_EQ(get_focus(), kid);
  // Activating a on the way to its child must not give the child the focus twice, so exactly one
  // WM_SETFOCUS is expected.
  EXPECT_EQ(rk.ids({WM_SETFOCUS}).size(), 1u);
}

TEST_F(WindowsTest, TheLoserOfTheCaptureHearsAtOnceWithTheNewHolder) {
  Recorder ra, rb;
  Hwnd a = make(ra, {0, 26, 100, 100});
  Hwnd b = make(rb, {0, 26, 100, 100});
  set_capture(a);
  Hwnd seen_capture;
  ra.handler = [&](Hwnd, MessageId m, WParam, LParam) -> std::optional<LResult> {
    // Reads the capture from inside the notification, to prove that the new holder is already in
    // place when the old one hears of its loss.
    if (m == WM_CAPTURECHANGED) seen_capture = get_capture();
    return std::nullopt;
  };
  EXPECT_EQ(set_capture(b), a);
  // No message loop has run since set_capture(b), so a posted notification would not show up here
  // yet.
  auto lost = ra.only({WM_CAPTURECHANGED});
  ASSERT_EQ(lost.size(), 1u) << "sent inside set_capture";
  EXPECT_EQ(Hwnd::from_lparam(lost[0].lparam), b);
  EXPECT_EQ(seen_capture, b);
  release_capture();
  auto released = rb.only({WM_CAPTURECHANGED});
  ASSERT_EQ(released.size(), 1u);
  // With no successor, the lparam that would name the new holder is zero.
  EXPECT_EQ(released[0].lparam, 0);
  EXPECT_FALSE(get_capture());
}

TEST_F(WindowsTest, TheCaptureHolderGetsThePointerInItsOwnCoordinatesEvenOutside) {
  Recorder ra, rb;
  Hwnd a = make(ra, {50, 100, 100, 100});
  // This window is on top and lies under the pointer at (10, 30), so it would get the move if the
  // capture did not override hit testing.
  make(rb, {0, 26, 40, 40});
  set_capture(a);
  driver.pointer_move({10, 30});
  driver.run_until_idle();
  auto moves = ra.only({WM_MOUSEMOVE});
  ASSERT_EQ(moves.size(), 1u);
  // Client coordinates are the screen point less the window's origin: 10 - 50 = -40 and 30 - 100 =
  // -70. Both halves of the lparam must therefore be read as signed.
  EXPECT_EQ(point_from_lparam(moves[0].lparam), (gfx::Point{-40, -70}));
  EXPECT_TRUE(rb.only({WM_MOUSEMOVE}).empty());
}

TEST_F(WindowsTest, PointerInputGoesToTheTopmostVisibleWindowUnderIt) {
  Recorder back, front, kid, hidden;
  Hwnd b = make(back, {0, 26, 200, 200});
  Hwnd f = make(front, {50, 76, 150, 176});
  Hwnd k = make(kid, {10, 10, 30, 30}, WS_VISIBLE | WS_CHILD, f);
  // Created last, this window is topmost and covers every test point, but style 0 leaves out
  // WS_VISIBLE, so hit testing must pass through it.
  make(hidden, {0, 26, 240, 260}, 0);
  // The child's position is relative to its parent: 50 + 10 and 76 + 10 put its corner at (60, 86)
  // on screen, with a size of 20 by 20. Right and bottom edges are exclusive, so (79, 105) is its
  // last pixel and (80, 106) already belongs to the parent, at (30, 30) there.
  struct Case {
    gfx::Point at;
    Hwnd target;
    gfx::Point local;
  } cases[] = {
      {{5, 30}, b, {5, 4}},
      {{60, 86}, k, {0, 0}},
      {{79, 105}, k, {19, 19}},
      {{80, 106}, f, {30, 30}},
      {{149, 175}, f, {99, 99}},
  };
  for (const auto& c : cases) {
    back.clear();
    front.clear();
    kid.clear();
    driver.pointer_move(c.at);
    driver.run_until_idle();
    std::vector<Recorder::Entry> got;
    // Gathers the moves of all four windows, so a message delivered twice or to the wrong window
    // fails the size check.
    for (Recorder* r : {&back, &front, &kid, &hidden})
      for (auto& e : r->only({WM_MOUSEMOVE})) got.push_back(e);
    ASSERT_EQ(got.size(), 1u) << c.at.x << "," << c.at.y;
    EXPECT_EQ(got[0].hwnd, c.target) << c.at.x << "," << c.at.y;
    EXPECT_EQ(point_from_lparam(got[0].lparam), c.local) << c.at.x << "," << c.at.y;
  }
}

TEST_F(WindowsTest, DisablingCancelsTheCaptureAndFocusAndSwallowsPointerInput) {
  Recorder ra, rk;
  Hwnd a = make(ra, {0, 26, 100, 100});
  Hwnd kid = make(rk, {0, 0, 50, 50}, WS_VISIBLE | WS_CHILD, a);
  set_focus(kid);
  set_capture(kid);
  // enable_window returns whether the window was disabled before the call: false here, true when
  // it is enabled again below.
  EXPECT_FALSE(enable_window(a, false));
  // Only the parent was disabled, yet the child loses both capture and focus, and is told of each
  // once before the loop runs.
  EXPECT_EQ(rk.ids({WM_CAPTURECHANGED}).size(), 1u);
  EXPECT_EQ(rk.ids({WM_KILLFOCUS}).size(), 1u);
  EXPECT_FALSE(get_capture());
  EXPECT_FALSE(get_focus());
  EXPECT_EQ(ra.only({WM_ENABLE}).at(0).wparam, 0u);
  // The first tap falls inside the child, whose screen area is (0, 26) to (50, 76), and the second
  // on the parent alone. Neither window may see a press.
  driver.tap({10, 36});
  driver.tap({80, 90});
  driver.run_until_idle();
  EXPECT_TRUE(rk.only({WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
  EXPECT_TRUE(ra.only({WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
  EXPECT_FALSE(set_foreground_window(a)) << "a disabled window cannot be activated";
  EXPECT_TRUE(enable_window(a, true));
  driver.tap({80, 90});
  driver.run_until_idle();
  EXPECT_EQ(ra.ids({WM_LBUTTONDOWN, WM_LBUTTONUP}), (std::vector<MessageId>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(WindowsTest, DestroyingDropsCaptureAndFocusSilentlyAndActivatesTheOwner) {
  Recorder ro, rp, rc, rq;
  Hwnd owner = make(ro, {0, 26, 200, 200});
  Hwnd popup = make(rp, {10, 36, 50, 50}, WS_VISIBLE | WS_POPUP, owner);
  Hwnd child = make(rc, {0, 0, 10, 10}, WS_VISIBLE | WS_CHILD, popup);
  Hwnd owned_by_popup = make(rq, {0, 26, 5, 5}, WS_VISIBLE | WS_POPUP, popup);
  set_foreground_window(popup);
  set_focus(child);
  set_capture(child);
  // A timer left on the popup must disappear with it; the driver's timer list is checked for that
  // below.
  set_timer(popup, 1, 100);
  std::vector<Hwnd> destroyed;
  auto note = [&](Hwnd h, MessageId m, WParam, LParam) -> std::optional<LResult> {
    if (m == WM_DESTROY) destroyed.push_back(h);
    return std::nullopt;
  };
  rp.handler = rc.handler = rq.handler = note;
  ro.clear();
  EXPECT_TRUE(destroy_window(popup));
  // WM_DESTROY goes to the windows owned by the popup first, then to the popup itself, then to its
  // children.
  EXPECT_EQ(destroyed, (std::vector<Hwnd>{owned_by_popup, popup, child}));
  // The child held both capture and focus, but a window being destroyed gets neither loss message;
  // the state is simply cleared.
  EXPECT_TRUE(rc.ids({WM_CAPTURECHANGED, WM_KILLFOCUS}).empty());
  for (Hwnd h : {popup, child, owned_by_popup}) EXPECT_FALSE(is_window(h));
  EXPECT_FALSE(get_capture());
  EXPECT_TRUE(driver.timers().empty());
  EXPECT_EQ(get_foreground_window(), owner);
  EXPECT_EQ(get_focus(), owner);
  // ro was cleared just before the destruction, so this one WM_ACTIVATE is the owner taking over
  // from the popup.
  EXPECT_EQ(ro.ids({WM_ACTIVATE}).size(), 1u);
  EXPECT_FALSE(destroy_window(popup)) << "a stale handle does nothing";
}

TEST_F(WindowsTest, AWindowDestroyedFromItsOwnHandlerFinishesTheCallSafely) {
  Recorder r;
  Hwnd w = make(r, {0, 26, 50, 50});
  int after = 0;
  r.handler = [&](Hwnd h, MessageId m, WParam, LParam) -> std::optional<LResult> {
    if (m != WM_USER + 1) return std::nullopt;
    // Removes the window's procedure and then the window itself while a message to it is still
    // being handled. The rest of the handler must still run, and its 5 must reach the sender.
    set_window_proc(h, {});
    destroy_window(h);
    ++after;
    return 5;
  };
  EXPECT_EQ(send_message(w, WM_USER + 1, 0, 0), 5);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(is_window(w));
  // The handle is stale now, so the send reaches no handler and yields 0; after would otherwise
  // have been raised again.
  EXPECT_EQ(send_message(w, WM_USER + 1, 0, 0), 0);
}

TEST_F(WindowsTest, ASecondPressSoonAndCloseIsADoubleClickOnlyForClassesThatAskForIt) {
  Recorder r, plain;
  make(r, {0, 26, 100, 100});
  // Registered under a class of its own, which does not ask for double-clicks. It lies to the
  // right of x = 120, which is how the loop below picks the recorder to check.
  make(plain, {120, 26, 220, 100}, WS_VISIBLE, {}, 0, L"Plain");
  // Each failing case breaks one condition alone: 600 ms is too long at the same spot, 10 pixels
  // is too far at 100 ms, and the last pair would match in a class that wants double-clicks.
  struct Case {
    const char* name;
    gfx::Point first, second;
    std::uint64_t gap_ms;
    bool dbl;
  } cases[] = {
      {"soon and close", {10, 40}, {12, 42}, 200, true},
      {"too late", {10, 40}, {10, 40}, 600, false},
      {"too far", {10, 40}, {20, 40}, 100, false},
      {"class without double-clicks", {130, 40}, {130, 40}, 100, false},
  };
  for (const auto& c : cases) {
    r.clear();
    plain.clear();
    driver.advance(5000);  // no pair with the case before
    driver.tap(c.first);
    driver.run_until_idle();
    driver.advance(c.gap_ms);
    driver.tap(c.second);
    driver.run_until_idle();
    Recorder& target = c.first.x >= 120 ? plain : r;
    auto presses = target.ids({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    ASSERT_EQ(presses.size(), 2u) << c.name;
    EXPECT_EQ(presses[1], c.dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) << c.name;
  }
  // A third quick press starts a new pair.
  r.clear();
  driver.advance(5000);
  for (int i = 0; i < 3; ++i) {
    driver.tap({10, 40});
    driver.run_until_idle();
    driver.advance(100);
  }
  // The second press uses up the first, so the third, 100 ms later, counts as a fresh single press
  // and not as another double-click.
  EXPECT_EQ(r.ids({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<MessageId>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

TEST_F(WindowsTest, KeysGoToTheFocusWindowWithSystemVariantsUnderAlt) {
  Recorder ra, rk;
  Hwnd a = make(ra, {0, 26, 100, 100});
  Hwnd kid = make(rk, {0, 0, 10, 10}, WS_VISIBLE | WS_CHILD, a);
  set_focus(kid);
  driver.key(vk::down);
  // Alt itself arrives as a plain WM_KEYDOWN and WM_KEYUP; only the key pressed while it is held
  // turns into the WM_SYSKEY pair.
  driver.key_down(vk::alt);
  driver.key(vk::letter_a + 5);
  driver.key_up(vk::alt);
  driver.key_down(vk::shift);
  driver.run_until_idle();
  // Shift is never released, so it still reads as down, while Alt, released before the loop ran,
  // reads as up.
  EXPECT_TRUE(is_key_down(vk::shift));
  EXPECT_FALSE(is_key_down(vk::alt));
  auto keys = rk.only({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
  std::vector<std::pair<MessageId, WParam>> got;
  for (auto& e : keys) got.emplace_back(e.message, e.wparam);
  EXPECT_EQ(got, (std::vector<std::pair<MessageId, WParam>>{{WM_KEYDOWN, vk::down},
                                                            {WM_KEYUP, vk::down},
                                                            {WM_KEYDOWN, vk::alt},
                                                            {WM_SYSKEYDOWN, vk::letter_a + 5},
                                                            {WM_SYSKEYUP, vk::letter_a + 5},
                                                            {WM_KEYUP, vk::alt},
                                                            {WM_KEYDOWN, vk::shift}}));
  EXPECT_TRUE(ra.only({WM_KEYDOWN}).empty());
}

TEST_F(WindowsTest, SoftKeysBackAndHelpKeys) {
  Recorder ra;
  Hwnd a = make(ra, {0, 26, 100, 100});
  set_focus(a);
  // Without a soft-key bar F1 and F2 are plain keys and Escape is Escape.
  driver.soft_key(1);
  driver.back_key();
  driver.run_until_idle();
  EXPECT_EQ(ra.only({WM_KEYDOWN}).size(), 2u);
  EXPECT_EQ(ra.only({WM_KEYDOWN})[0].wparam, vk::f1);

  BarButton left, right;
  left.command = 18201;
  right.command = 18200;
  // From here on the same keys take another route: the soft keys become WM_COMMAND with the
  // matching button's command, and the overridden back key becomes WM_HOTKEY.
  BarHandle bar = create_menu_bar(a, BarStyle::soft_keys, {left, right});
  ASSERT_TRUE(bar);
  bar_override_back_key(bar, true);
  ra.clear();
  driver.soft_key(1);
  driver.soft_key(2);
  driver.back_key();
  driver.help_key();
  driver.run_until_idle();
  EXPECT_TRUE(ra.only({WM_KEYDOWN, WM_KEYUP}).empty());
  auto commands = ra.only({WM_COMMAND});
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].wparam, 18201u);
  EXPECT_EQ(commands[1].wparam, 18200u);
  auto hot = ra.only({WM_HOTKEY});
  ASSERT_EQ(hot.size(), 2u);
  // The back key arrives as two hot-key messages, pressed and then released. The low word of the
  // lparam holds the state and the high word the key.
  EXPECT_EQ(hot[0].lparam, make_lparam(HOTKEY_PRESSED, vk::escape));
  EXPECT_EQ(hot[1].lparam, make_lparam(HOTKEY_RELEASED, vk::escape));
  EXPECT_EQ(ra.only({WM_HELP}).size(), 1u);
}

TEST_F(WindowsTest, ARightButtonPressIsATapAndHoldAtOnceAndItsReleaseIsKept) {
  Recorder r;
  Hwnd w = make(r, {0, 26, 100, 100});
  std::vector<int> answers;
  r.handler = [&](Hwnd h, MessageId m, WParam, LParam l) -> std::optional<LResult> {
    // The question is asked inside the press handler, and the answer comes back before that
    // handler returns.
    if (m == WM_LBUTTONDOWN) answers.push_back(recognize_tap_and_hold(h, point_from_lparam(l)));
    return std::nullopt;
  };
  driver.tap({20, 50}, 2);
  driver.run_until_idle();
  // The press of button 2 reaches the window as WM_LBUTTONDOWN, and the answer is a hold although
  // the clock never advances.
  EXPECT_EQ(answers, (std::vector<int>{GESTURE_CONTEXT_MENU}));
  EXPECT_TRUE(r.only({WM_LBUTTONUP}).empty()) << "the hold used the press and its release";
  (void)w;
}

TEST_F(WindowsTest, ALongPressIsATapAndHoldAndAnEarlyReleaseIsNot) {
  Recorder r;
  make(r, {0, 26, 100, 100});
  std::vector<int> answers;
  r.handler = [&](Hwnd h, MessageId m, WParam, LParam l) -> std::optional<LResult> {
    if (m == WM_LBUTTONDOWN) answers.push_back(recognize_tap_and_hold(h, point_from_lparam(l)));
    return std::nullopt;
  };
  // Held: the clock passes the hold time while the loop waits; a small move does not count.
  driver.pointer_down({20, 50});
  // Steps run while recognize_tap_and_hold waits inside the press handler. The two add up to 600
  // ms, and the pointer drifts by just 2 pixels each way, so the press still counts as a hold.
  driver.step([&] {
    driver.pointer_move({22, 52});
    driver.advance(300);
  });
  driver.step([&] { driver.advance(300); });
  driver.run_until_idle();
  driver.pointer_up({22, 52});
  driver.run_until_idle();
  EXPECT_EQ(answers, (std::vector<int>{GESTURE_CONTEXT_MENU}));
  EXPECT_TRUE(r.only({WM_LBUTTONUP}).empty());

  // Released early: no hold, and press, move and release all reach the window.
  r.clear();
  answers.clear();
  driver.pointer_down({20, 50});
  // Only 100 ms pass before a 20-pixel move and the release, so the answer is 0, and the input
  // seen during the wait must still be delivered afterwards.
  driver.step([&] {
    driver.advance(100);
    driver.pointer_move({40, 50});
    driver.pointer_up({40, 50});
  });
  driver.run_until_idle();
  EXPECT_EQ(answers, (std::vector<int>{0}));
  EXPECT_EQ(r.ids({WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}),
            (std::vector<MessageId>{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}));
}

TEST_F(WindowsTest, AChildDetachedToTopLevelKeepsItsPlaceAndIsOwned) {
  Recorder rf, rp;
  Hwnd form = make(rf, {20, 40, 200, 200});
  Hwnd pop = make(rp, {10, 10, 50, 30}, WS_CHILD, form, WS_EX_TOOLWINDOW, static_class);
  set_focus(pop);
  // set_parent returns the former parent, which then becomes the owner. WS_CHILD is dropped from
  // the style, and the focus stays where it was.
  EXPECT_EQ(set_parent(pop, Hwnd{}), form);
  EXPECT_FALSE(get_parent(pop));
  EXPECT_EQ(get_owner(pop), form);
  // The screen position is kept: the parent's origin (20, 40) plus (10, 10) gives (30, 50), and
  // the 40 by 20 size gives (70, 70).
  EXPECT_EQ(get_window_rect(pop), (gfx::Rect{30, 50, 70, 70}));
  EXPECT_EQ(get_focus(), pop);
  EXPECT_FALSE(get_style(pop) & WS_CHILD);
  EXPECT_EQ(get_class_name(pop), L"STATIC");
  // The lookup ignores case: the class reports its name as STATIC but is found as static.
  EXPECT_EQ(find_window(L"static"), pop);
}

TEST_F(WindowsTest, ResizingSendsTheNewClientSizeAndInvalidates) {
  Recorder r;
  Hwnd w = make(r, {0, 26, 100, 100});
  driver.run_until_idle();
  r.clear();
  // move_window takes a position and a size, not two corners. The client area here equals the
  // whole window, so WM_SIZE carries 120 by 60, and all of it becomes invalid.
  move_window(w, 5, 30, 120, 60);
  auto sizes = r.only({WM_SIZE});
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].lparam, make_lparam(120, 60));
  EXPECT_EQ(get_update_rect(w), (gfx::Rect{0, 0, 120, 60}));
  EXPECT_EQ(window_surface(w)->size(), (gfx::Size{120, 60}));
  move_window(w, 9, 30, 120, 60);  // a move alone keeps the size
  EXPECT_EQ(r.only({WM_SIZE}).size(), 1u);
  EXPECT_EQ(get_window_rect(w), (gfx::Rect{9, 30, 129, 90}));
}

TEST(InvalidRegion, MergesAndCaps) {
  using platform::window::InvalidRegion;
  // rects is the number of rectangles kept after all additions, and bounds the box around them.
  // The box is empty when nothing was kept.
  struct Case {
    const char* name;
    std::vector<gfx::Rect> added;
    std::size_t rects;
    gfx::Rect bounds;
  } cases[] = {
      {"empty rectangles are ignored", {{5, 5, 5, 9}}, 0, {}},
      {"a contained one is dropped", {{0, 0, 10, 10}, {2, 2, 4, 4}}, 1, {0, 0, 10, 10}},
      {"a containing one replaces", {{2, 2, 4, 4}, {6, 6, 8, 8}, {0, 0, 10, 10}}, 1, {0, 0, 10, 10}},
      {"apart ones are kept", {{0, 0, 2, 2}, {8, 8, 10, 10}}, 2, {0, 0, 10, 10}},
  };
  for (const auto& c : cases) {
    InvalidRegion r;
    for (const auto& a : c.added) r.add(a);
    EXPECT_EQ(r.rects().size(), c.rects) << c.name;
    EXPECT_EQ(r.bounds(), c.bounds) << c.name;
  }
  InvalidRegion many;
  // The loop bound is inclusive, so it adds max_rects + 1 rectangles. They are 2 wide and 10
  // apart, so none contains another and only the cap can merge them; the last one ends at
  // max_rects * 10 + 2, the right edge expected below.
  for (int i = 0; i <= static_cast<int>(InvalidRegion::max_rects); ++i) many.add({i * 10, 0, i * 10 + 2, 2});
  ASSERT_EQ(many.rects().size(), 1u) << "past the cap one bounding box is kept";
  EXPECT_EQ(many.rects()[0], (gfx::Rect{0, 0, static_cast<int>(InvalidRegion::max_rects) * 10 + 2, 2}));
}

}  // namespace
}  // namespace montaro::testing
