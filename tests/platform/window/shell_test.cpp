// The shell around the windows: bars and soft keys, pop-up menus, the message box, the file
// dialog, the input panel, the compositor, display power and the small services.
#include <filesystem>
#include <fstream>

#include "platform/image/Image.h"
#include "platform/window/Log.h"
#include "platform/window/Overlays.h"
#include "tests/support/TempDir.h"
#include "tests/platform/window/WindowTesting.h"

namespace montaro::testing {
namespace {

using namespace std::string_literals;

class ShellTest : public WindowTest {};

// A null text leaves the button's default text in place, as the separator needs.
BarButton button(std::uint32_t command, const wchar_t* text, std::uint8_t style = BTNS_AUTOSIZE) {
  BarButton b;
  b.command = command;
  if (text) b.text = text;
  b.style = style;
  return b;
}

// The pocket pc heights go with the shorter side of the screen: 480x640 and 640x480 both give 52.
// The smartphone in landscape format has no bars at all, so its height is 0.
TEST(ShellBars, HeightsFollowTheDeviceAndScreenWidth) {
  struct Case {
    Config config;
    int height;
  } cases[] = {
      {Config::pocket_pc().with_screen(240, 320), 26}, {Config::pocket_pc().with_screen(480, 640), 52},
      {Config::pocket_pc().with_screen(640, 480), 52}, {Config::pocket_pc().with_screen(320, 240), 26},
      {Config::smartphone().with_screen(176, 220), 20}, {Config::smartphone().with_screen(240, 320), 27},
      {Config::smartphone().with_screen(352, 416), 40}, {Config::smartphone().with_screen(480, 640), 54},
      {Config::smartphone().with_screen(320, 240), 0},
  };
  for (const auto& c : cases) {
    // Each case gets its own driver, because the bar height comes from the configuration the
    // window system was started with. The window class is therefore registered again each time.
    TestDriver d(c.config);
    EXPECT_EQ(bar_height(), c.height) << c.config.screen.width << (c.config.is_smartphone() ? " smartphone" : " pocket pc");
    // A window placed by default fills the work area between the bars.
    register_class(ClassInfo{L"T", 0, {}});
    CreateParams p;
    p.class_name = L"T";
    Hwnd w = create_window(p);
    // For 240x320 with bars of 26 this is {0, 26, 240, 294}. With a bar height of 0 the window
    // covers the whole screen.
    EXPECT_EQ(get_window_rect(w), (gfx::Rect{0, c.height, c.config.screen.width, c.config.screen.height - c.height}));
    EXPECT_EQ(input_panel_info().has_value(), !c.config.is_smartphone());
  }
}

TEST_F(ShellTest, TheInputPanelTellsEveryTopLevelWindowAndShrinksTheVisibleDesktop) {
  Recorder a, b;
  // Both windows are top-level, and neither is the one named in the call that raises the panel.
  // Each must still get its own message.
  make(a, {0, 26, 100, 100});
  make(b, {0, 26, 100, 100});
  auto down = input_panel_info();
  ASSERT_TRUE(down);
  EXPECT_FALSE(down->up);
  EXPECT_EQ(down->visible_desktop, (gfx::Rect{0, 26, 240, 294}));
  EXPECT_TRUE(set_input_panel(Hwnd{}, true));
  auto up = input_panel_info();
  EXPECT_TRUE(up->up);
  EXPECT_EQ(up->panel, (gfx::Rect{0, 214, 240, 294}));
  // The panel takes 80 pixels above the bottom bar, so the bottom of the visible desktop moves
  // from 294 to 214 while the top stays at 26.
  EXPECT_EQ(up->visible_desktop, (gfx::Rect{0, 26, 240, 214}));
  for (Recorder* r : {&a, &b}) {
    auto changes = r->only({WM_WININICHANGE});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].wparam, SETTINGS_INPUT_PANEL);
  }
  set_input_panel(Hwnd{}, true);  // no change, no message
  EXPECT_EQ(a.only({WM_WININICHANGE}).size(), 1u);
}

TEST_F(ShellTest, TheInputPanelButtonShowsWhenTheFrontWindowAsksAndTogglesThePanel) {
  Recorder a;
  Hwnd w = make(a, {0, 26, 100, 100});
  set_fullscreen_flags(w, FullscreenFlags{true, true});
  gfx::Rect bar = driver.bottom_bar();
  // The panel button sits at the right end of the bottom bar, so the tap lands 3 pixels inside
  // that edge.
  driver.tap({bar.right - 3, bar.top + 5});
  driver.run_until_idle();
  EXPECT_TRUE(driver.input_panel_up());
  EXPECT_EQ(a.only({WM_WININICHANGE}).size(), 1u);
}

TEST_F(ShellTest, ATapOnABarButtonSendsItsCommandToTheOwner) {
  Recorder a;
  Hwnd w = make(a, {0, 26, 240, 268});
  // The disabled button still has a place on the bar, so the tap below does reach it and the
  // absence of a command comes from its state.
  BarButton off = button(102, L"Off");
  off.enabled = false;
  BarHandle bar = create_menu_bar(w, BarStyle::toolbar, {button(100, L"One"), button(0, nullptr, BTNS_SEPARATOR),
                                                         button(101, L"Two"), off});
  ASSERT_TRUE(bar);
  EXPECT_EQ(menu_bar_owner(bar), w);
  for (int i : {0, 1, 2, 3}) {
    // Index 1 is the separator. Requiring a rectangle for all four entries makes sure that no tap
    // simply misses the bar.
    gfx::Rect r = driver.bar_button_rect(i);
    ASSERT_FALSE(r.empty()) << i;
    driver.tap({r.left + 2, r.top + 2});
  }
  driver.run_until_idle();
  auto commands = a.only({WM_COMMAND});
  ASSERT_EQ(commands.size(), 2u) << "separators and disabled buttons do nothing";
  EXPECT_EQ(commands[0].wparam, 100u);
  EXPECT_EQ(commands[1].wparam, 101u);
  // A press that leaves the button before the release does nothing.
  gfx::Rect one = driver.bar_button_rect(0);
  // The press is on the first button and the release on the third. Neither may send its command,
  // so the count stays at 2.
  driver.pointer_down({one.left + 2, one.top + 2});
  driver.pointer_up({driver.bar_button_rect(2).left + 2, one.top + 2});
  driver.run_until_idle();
  EXPECT_EQ(a.only({WM_COMMAND}).size(), 2u);
  EXPECT_TRUE(a.only({WM_LBUTTONDOWN, WM_LBUTTONUP}).empty()) << "bar taps never reach the window";
}

TEST_F(ShellTest, ADropDownAsksItsOwnerToFillTheMenuThenSendsTheChoice) {
  Recorder a;
  Hwnd w = make(a, {0, 26, 240, 268});
  MenuHandle menu = create_popup_menu();
  BarButton right = button(101, L"Menu", BTNS_DROPDOWN | BTNS_AUTOSIZE);
  right.menu = menu;
  BarHandle bar = create_menu_bar(w, BarStyle::soft_keys, {button(100, L"Action"), right});
  ASSERT_TRUE(bar);
  // The menu starts empty and is filled when it is about to open. The owner gets the menu in
  // wparam and the command of the button, 101, in the low word of lparam.
  a.handler = [&](Hwnd, MessageId m, WParam wp, LParam lp) -> std::optional<LResult> {
    if (m != WM_INITMENUPOPUP) return std::nullopt;
    MenuHandle filled = MenuHandle::from_wparam(wp);
    EXPECT_EQ(filled, menu);
    EXPECT_EQ(low_word(static_cast<std::uintptr_t>(lp)), 101u);
    // Clearing first keeps entries from piling up when the same menu is opened more than once.
    delete_all_menu_items(filled);
    append_menu(filled, MF_STRING, 105, L"&Zoom in");
    append_menu(filled, MF_STRING, 106, L"Zoom out");
    return 0;
  };
  // The choice is scripted before the key is pressed, because the menu opens and waits for its
  // answer inside run_until_idle.
  driver.choose_menu(L"Zoom out");
  driver.soft_key(2);
  driver.run_until_idle();
  auto commands = a.only({WM_COMMAND});
  ASSERT_EQ(commands.size(), 1u);
  // What arrives is the command of the chosen entry, not 101, the command of the button that
  // opened the menu.
  EXPECT_EQ(commands[0].wparam, 106u);
  ASSERT_EQ(driver.menus_shown().size(), 1u);
  // Anchored above the right key, right-aligned.
  gfx::Rect shown = driver.menus_shown()[0].rect;
  EXPECT_EQ(shown.right, 240);
  EXPECT_EQ(shown.bottom, driver.bottom_bar().top);
}

TEST_F(ShellTest, TheBottomBarIsTheFrontWindowsOrItsNearestOwnersAndCreationCanFail) {
  Recorder form, dialog;
  Hwnd f = make(form, {0, 26, 240, 268});
  BarHandle bar = create_menu_bar(f, BarStyle::soft_keys, {button(18201, L"Ok"), button(18200, L"Menu")});
  ASSERT_TRUE(bar);
  EXPECT_FALSE(create_menu_bar(f, BarStyle::soft_keys)) << "one bar per window";
  // The dialog has no bar of its own, so its owner's bar stays on the screen. The soft key then
  // sends its command to the form although the dialog is the foreground window.
  Hwnd d = make(dialog, {20, 60, 200, 200}, WS_VISIBLE | WS_POPUP, f);
  ASSERT_EQ(get_foreground_window(), d);
  driver.soft_key(1);
  driver.run_until_idle();
  ASSERT_EQ(form.only({WM_COMMAND}).size(), 1u);
  EXPECT_EQ(form.only({WM_COMMAND})[0].wparam, 18201u);

  // Only the next creation fails. The attempt after it succeeds, which also shows that the failed
  // one left no bar behind to block it.
  driver.fail_next_menu_bar();
  EXPECT_FALSE(create_menu_bar(d, BarStyle::soft_keys));
  BarHandle own = create_menu_bar(d, BarStyle::soft_keys, {button(7, L"Own")});
  ASSERT_TRUE(own);
  // The dialog now has its own bar, so the same key reaches the dialog and no longer the form.
  driver.soft_key(1);
  driver.run_until_idle();
  EXPECT_EQ(dialog.only({WM_COMMAND}).size(), 1u);
  destroy_window(d);
  EXPECT_FALSE(menu_bar_owner(own)) << "the bar goes with its window";
}

TEST_F(ShellTest, TheDoneButtonSendsOkToTheFrontWindow) {
  Recorder a;
  Hwnd w = make(a, {0, 26, 240, 268});
  // The button is absent until a window asks for it; an empty rectangle stands for that.
  EXPECT_TRUE(driver.done_button().empty());
  show_done_button(w, true);
  gfx::Rect done = driver.done_button();
  ASSERT_FALSE(done.empty());
  driver.tap({done.left + 3, done.top + 3});
  driver.run_until_idle();
  auto commands = a.only({WM_COMMAND});
  ASSERT_EQ(commands.size(), 1u);
  // Only the low word is compared, since that is the part of wparam that carries the command id.
  EXPECT_EQ(low_word(commands[0].wparam), IDOK);
}

// ---- Menus ---------------------------------------------------------------------------------

MenuHandle sample_menu() {
  // Builds one entry of each kind: plain, grayed, separator, checked and sub-menu. The tests use
  // the positions 0 to 4 and the ids, so a change of order here breaks the checks on recorded
  // items, the key cases and the tap on entry 3.
  MenuHandle sub = create_popup_menu();
  append_menu(sub, MF_STRING, 21, L"Deep");
  MenuHandle m = create_popup_menu();
  append_menu(m, MF_STRING, 11, L"&Copy\tCtrl+C");
  append_menu(m, MF_STRING | MF_GRAYED, 12, L"Paste");
  append_menu(m, MF_SEPARATOR, 0);
  append_menu(m, MF_STRING | MF_CHECKED, 13, L"Checked");
  append_menu(m, MF_POPUP, sub.to_wparam(), L"More");
  return m;
}

TEST_F(ShellTest, AMenuRecordsWhatItShowedAndAnswersTheChoice) {
  MenuHandle m = sample_menu();
  // Scripted in advance, because track_popup_menu returns only when the menu has closed. The entry
  // lies in the sub-menu and is found by its text all the same.
  driver.choose_menu(L"Deep");
  EXPECT_EQ(track_popup_menu(m, TPM_RETURNCMD, 20, 60, Hwnd{}), 21);
  ASSERT_EQ(driver.menus_shown().size(), 1u);
  const auto& items = driver.menus_shown()[0].items;
  // Five entries of the menu itself and one of the sub-menu, which follows them in the same list
  // with depth 1.
  ASSERT_EQ(items.size(), 6u);
  // The text is recorded as it was given, with the ampersand and the shortcut after the tab. A
  // choice by text leaves both out, as choosing "Copy" in other tests shows.
  EXPECT_EQ(items[0].info.text, L"&Copy\tCtrl+C");
  EXPECT_TRUE(items[1].info.flags & MF_GRAYED);
  EXPECT_TRUE(items[2].info.flags & MF_SEPARATOR);
  EXPECT_TRUE(items[3].info.flags & MF_CHECKED);
  EXPECT_EQ(items[5].depth, 1);
  EXPECT_EQ(items[5].info.id, 21u);
  EXPECT_EQ(driver.menus_shown()[0].rect.left, 20);
  EXPECT_EQ(driver.menus_shown()[0].rect.top, 60);
  destroy_menu(m);
}

TEST_F(ShellTest, GrayedEntriesCannotBeChosenAndDismissingAnswersZero) {
  MenuHandle m = sample_menu();
  std::vector<std::string> failures;
  // Takes the failure the test wants to see, which the fixture's callback would otherwise report
  // as an error.
  driver.on_failure([&](const std::string& f) { failures.push_back(f); });
  driver.choose_menu(L"Paste");
  // The refused choice leaves the menu open, so a second scripted action has to close it.
  driver.dismiss_menu();
  EXPECT_EQ(track_popup_menu(m, TPM_RETURNCMD, 0, 40, Hwnd{}), 0);
  EXPECT_EQ(failures, (std::vector<std::string>{"the open menu has no choosable \"Paste\""}));
}

TEST_F(ShellTest, MenusAreDrivenByKeysAndByThePointer) {
  MenuHandle m = sample_menu();
  struct Case {
    const char* name;
    std::function<void()> input;
    int expected;
  };
  // With nothing selected, Down goes to the first entry and Up to the last, which is the sub-menu.
  // Right then opens it with its first entry selected, so Enter answers 21.
  std::vector<Case> cases = {
      {"down and enter", [&] { driver.key(vk::down); driver.key(vk::enter); }, 11},
      // Down skips the grayed entry and the separator.
      {"down twice", [&] { driver.key(vk::down); driver.key(vk::down); driver.key(vk::enter); }, 13},
      {"escape", [&] { driver.key(vk::escape); }, 0},
      {"into the sub-menu", [&] { driver.key(vk::up); driver.key(vk::right); driver.key(vk::enter); }, 21},
      {"a press outside", [&] { driver.tap({230, 280}); }, 0},
      {"a tap on an entry",
       [&] {
         // The rectangle is asked for inside the step, since the menu exists only while it is
         // being tracked. Level 0, entry 3 is "Checked", which answers 13.
         gfx::Rect r = driver.open_menu()->item_rect(0, 3);
         driver.tap({r.left + 2, r.top + 2});
       },
       13},
  };
  for (const auto& c : cases) {
    // The input is queued before the call that blocks. The check on steps_left then shows that the
    // menu did not close before its input was used.
    driver.step(c.input);
    EXPECT_EQ(track_popup_menu(m, TPM_RETURNCMD, 10, 40, Hwnd{}), c.expected) << c.name;
    EXPECT_EQ(driver.steps_left(), 0u) << c.name;
  }
}

TEST_F(ShellTest, WithoutReturnCmdTheChoiceIsPostedToTheOwner) {
  Recorder a;
  Hwnd w = make(a, {0, 26, 240, 268});
  MenuHandle m = sample_menu();
  driver.choose_menu(L"Copy");
  // Without TPM_RETURNCMD the return value says only that something was chosen. The command 11
  // travels through the queue, so it can be checked only after the queue has run.
  EXPECT_EQ(track_popup_menu(m, 0, 10, 40, w), 1);
  driver.run_until_idle();
  ASSERT_EQ(a.only({WM_COMMAND}).size(), 1u);
  EXPECT_EQ(a.only({WM_COMMAND})[0].wparam, 11u);
}

TEST_F(ShellTest, TimersKeepFiringOnDisabledWindowsWhileAMenuIsOpen) {
  Recorder a;
  Hwnd w = make(a, {0, 26, 240, 268});
  enable_window(w, false);
  set_timer(w, 1, 100);
  MenuHandle m = sample_menu();
  // The two steps come before the choice, so both periods pass while the menu is open.
  driver.step([&] { driver.advance(100); });
  driver.step([&] { driver.advance(100); });
  driver.choose_menu(L"Copy");
  EXPECT_EQ(track_popup_menu(m, TPM_RETURNCMD, 10, 40, w), 11);
  // The queue is not run after the menu closes, so both ticks must have been dispatched by the
  // menu's own loop.
  EXPECT_EQ(a.only({WM_TIMER}).size(), 2u);
}

TEST_F(ShellTest, AnEndOfTheModalRunPostedDuringAMenuDismissesItAndStaysQueued) {
  Recorder a;
  Hwnd w = make(a, {0, 26, 240, 268});
  MenuHandle m = sample_menu();
  set_timer(w, 1, 100);
  // The timer is used to post the message from within the menu's loop, as a program would while
  // its own modal run is being ended.
  a.handler = [&](Hwnd h, MessageId msg, WParam, LParam) -> std::optional<LResult> {
    if (msg == WM_TIMER) post_message(h, WM_END_MODAL, 0, 0);
    return std::nullopt;
  };
  driver.step([&] { driver.advance(100); });
  // The menu ends without a choice and answers 0. It must not use up the message, because the
  // modal loop around it still needs it to end itself.
  EXPECT_EQ(track_popup_menu(m, TPM_RETURNCMD, 10, 40, w), 0);
  Message msg;
  ASSERT_TRUE(peek_message(msg, Hwnd{}, 0, 0, true));
  EXPECT_EQ(msg.message, WM_END_MODAL);
}

TEST_F(ShellTest, OpeningAMenuMidDragTakesTheCaptureAndKeepsTheReleaseFromTheWindow) {
  Recorder a;
  Hwnd w = make(a, {0, 26, 240, 268});
  MenuHandle m = sample_menu();
  // The menu opens inside the handling of the press, while the window holds the capture and the
  // pointer is still down.
  a.handler = [&](Hwnd h, MessageId msg, WParam, LParam) -> std::optional<LResult> {
    if (msg == WM_LBUTTONDOWN) {
      set_capture(h);
      // The release comes while the menu is open, and the dismissal follows it. Both are queued
      // first, as tracking the menu blocks this handler.
      driver.step([&] { driver.pointer_up({50, 80}); });
      driver.dismiss_menu();
      track_popup_menu(m, TPM_RETURNCMD, 10, 40, h);
    }
    return std::nullopt;
  };
  driver.pointer_down({50, 80});
  driver.run_until_idle();
  // Opening the menu takes the capture away, so the window is told once. Nobody holds the capture
  // after the menu has closed.
  EXPECT_EQ(a.ids({WM_CAPTURECHANGED}).size(), 1u);
  EXPECT_FALSE(get_capture());
  EXPECT_TRUE(a.only({WM_LBUTTONUP}).empty()) << "the menu took the release";
  (void)w;
}

// ---- Message box and file dialog ---------------------------------------------------------------

TEST_F(ShellTest, AMessageBoxIsRecordedAndClosedByOkOrEnter) {
  // The answer has to be scripted first, since message_box does not return before the box is
  // closed. The later boxes are closed by the Enter key and by a tap on the button.
  driver.press_message_box_ok();
  EXPECT_EQ(message_box(Hwnd{}, L"name=x\nscale=1", L"Out of memory"), IDOK);
  ASSERT_EQ(driver.message_boxes().size(), 1u);
  EXPECT_EQ(driver.message_boxes()[0].caption, L"Out of memory");
  EXPECT_EQ(driver.message_boxes()[0].text, L"name=x\nscale=1");

  driver.step([&] { driver.key(vk::enter); });
  EXPECT_EQ(message_box(Hwnd{}, L"a", L"b"), IDOK);
  driver.step([&] {
    // The box exists only while message_box is running, so its button is looked up inside the
    // step.
    gfx::Rect ok = driver.open_message_box()->ok_rect();
    driver.tap({ok.left + 2, ok.top + 2});
  });
  EXPECT_EQ(message_box(Hwnd{}, L"a", L"b"), IDOK);
  EXPECT_EQ(driver.steps_left(), 0u);
}

TEST_F(ShellTest, AYesNoBoxAnswersTheButtonPressed) {
  driver.press_message_box(IDYES);
  EXPECT_EQ(message_box(Hwnd{}, L"Replace?", L"Export", MB_YESNO), IDYES);
  // Escape stands for No in a box with Yes and No, while Enter stands for Yes in the last case.
  driver.step([&] { driver.key(vk::escape); });
  EXPECT_EQ(message_box(Hwnd{}, L"Replace?", L"Export", MB_YESNO), IDNO);
  driver.step([&] {
    gfx::Rect no = driver.open_message_box()->button_rect(IDNO);
    driver.tap({no.left + 2, no.top + 2});
  });
  EXPECT_EQ(message_box(Hwnd{}, L"Replace?", L"Export", MB_YESNO), IDNO);
  driver.step([&] {
    MessageBoxOverlay* box = driver.open_message_box();
    // A button the box does not have is refused and has no rectangle. The box stays open after
    // that, so Enter is needed to close it.
    EXPECT_FALSE(box->press(IDOK));
    EXPECT_TRUE(box->button_rect(IDOK).empty());
    driver.key(vk::enter);
  });
  EXPECT_EQ(message_box(Hwnd{}, L"Replace?", L"Export", MB_YESNO), IDYES);
  EXPECT_EQ(driver.steps_left(), 0u);
}

TEST(FileDialogFilters, TheFilterTextSplitsIntoDescriptionsAndPatterns) {
  struct Case {
    // The texts hold zeros between their parts, so they are written with the s suffix, which keeps
    // the full length. Conversion from a plain literal would stop at the first zero.
    std::wstring text;
    std::vector<FileFilter> filters;
  } cases[] = {
      {L"labels files\0*.lbl\0\0"s, {{L"labels files", {L"*.lbl"}}}},
      {L"a\0*.x;*.y\0b\0*\0\0"s, {{L"a", {L"*.x", L"*.y"}}, {L"b", {L"*"}}}},
      {L"a\0;*.x;;\0\0"s, {{L"a", {L"*.x"}}}},
      {L"a\0\0\0"s, {{L"a", {}}}},
      {L"a\0*.x"s, {{L"a", {L"*.x"}}}},  // no terminators
      {L"\0a\0*.x\0\0"s, {}},          // an empty description ends the list
      {L""s, {}},
  };
  for (const Case& c : cases) {
    const std::vector<FileFilter> got = split_filter_text(c.text);
    // The sizes must agree before the loop below may index both lists. The text length names the
    // failing case.
    ASSERT_EQ(got.size(), c.filters.size()) << c.text.size();
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].description, c.filters[i].description);
      EXPECT_EQ(got[i].patterns, c.filters[i].patterns);
    }
  }
}

FileDialogRequest labels_request(bool save) {
  FileDialogRequest r;
  r.save = save;
  r.title = L"Export $(labels)";
  r.filter_text = L"all files\0*\0labels files\0*.lbl;*.txt\0\0"s;
  // The filter number counts from 1, so 2 means the second pair, "labels files".
  r.initial_filter = 2;
  r.default_extension = L"lbl";
  // The question about replacing a file makes sense only when saving, so opening leaves it off.
  r.overwrite_prompt = save;
  return r;
}

TEST_F(ShellTest, AScriptedFileDialogIsRecordedAndAnswered) {
  struct Case {
    bool save;
    std::optional<std::wstring> answer;
    std::optional<std::wstring> result;
  } cases[] = {
      {true, L"/home/user/x/trip", L"/home/user/x/trip.lbl"},
      {true, L"/home/user/x.y/trip.txt", L"/home/user/x.y/trip.txt"},
      {false, L"/home/user/x/trip", L"/home/user/x/trip"},
      {true, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // An empty answer stands for a cancelled dialog and comes back as no value. The default
    // extension is added only when saving and only to a name without one, so trip becomes trip.lbl
    // while trip.txt and the opened trip stay as they are.
    driver.answer_file_dialog(c.answer);
    EXPECT_EQ(file_dialog(labels_request(c.save)), c.result);
  }
  ASSERT_EQ(driver.file_dialogs().size(), 4u);
  EXPECT_EQ(driver.file_dialogs()[0].title, L"Export $(labels)");
  EXPECT_EQ(driver.file_dialogs()[0].initial_filter, 2);
}

TEST(FileDialogArguments, AreOneVectorWithTheInitialFilterFirst) {
  // The initial filter is put first in the list, and its patterns are separated by blanks instead
  // of semicolons.
  EXPECT_EQ(zenity_arguments(labels_request(true)),
            (std::vector<std::string>{"--file-selection", "--title=Export $(labels)", "--save", "--confirm-overwrite",
                                      "--file-filter=labels files | *.lbl *.txt", "--file-filter=all files | *"}));
  FileDialogRequest open;
  // A bar separates the description from the patterns in the argument, so one inside the
  // description is replaced by a slash. This request sets neither title nor save, so those
  // arguments are missing.
  open.filter_text = L"a|b\0*.x\0\0"s;
  EXPECT_EQ(zenity_arguments(open), (std::vector<std::string>{"--file-selection", "--file-filter=a/b | *.x"}));
}

TEST_F(ShellTest, SavingOverAnExistingFileAsksFirstAndNoGoesBackToTheDialog) {
  TempDir dir;
  // Only trip.lbl exists. A question is therefore due when the final name, after the extension has
  // been added, is that one.
  std::ofstream(dir / "trip.lbl") << "x";
  const std::wstring folder = dir.path().wstring() + L"/";
  struct Case {
    const char* what;
    bool save;
    std::vector<std::optional<std::wstring>> answers;  // one per showing of the dialog
    std::vector<int> presses;                          // one per question
    std::optional<std::wstring> result;
  } cases[] = {
      {"a new file", true, {folder + L"new"}, {}, folder + L"new.lbl"},
      {"replace, with the extension added", true, {folder + L"trip"}, {IDYES}, folder + L"trip.lbl"},
      {"replace, named in full", true, {folder + L"trip.lbl"}, {IDYES}, folder + L"trip.lbl"},
      {"no, then another name", true, {folder + L"trip", folder + L"other"}, {IDNO}, folder + L"other.lbl"},
      {"no, then cancel", true, {folder + L"trip", std::nullopt}, {IDNO}, std::nullopt},
      {"opening never asks", false, {folder + L"trip.lbl"}, {}, folder + L"trip.lbl"},
  };
  for (const Case& c : cases) {
    // The driver keeps its records across the cases, so each case compares the growth and not the
    // totals.
    const std::size_t dialogs = driver.file_dialogs().size(), boxes = driver.message_boxes().size();
    // The script alternates in the order things appear: a dialog answer, then the press for the
    // question it raises. After No, the next dialog answer follows.
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      driver.answer_file_dialog(c.answers[i]);
      if (i < c.presses.size()) driver.press_message_box(c.presses[i]);
    }
    EXPECT_EQ(file_dialog(labels_request(c.save)), c.result) << c.what;
    EXPECT_EQ(driver.steps_left(), 0u) << c.what;
    ASSERT_EQ(driver.message_boxes().size() - boxes, c.presses.size()) << c.what;
    ASSERT_EQ(driver.file_dialogs().size() - dialogs, c.answers.size()) << c.what;
    if (!c.presses.empty()) {
      // The question names the file with its extension even where the user typed only "trip", and
      // it leaves out the folder.
      EXPECT_EQ(driver.message_boxes().back().text, L"\"trip.lbl\" already exists.\nDo you want to replace it?");
      EXPECT_EQ(driver.message_boxes().back().caption, L"Export $(labels)");
    }
    // Shown again, the dialog offers the name it asked about.
    if (c.answers.size() > 1) {
      // The name offered again is the completed one, trip.lbl, not the "trip" that was typed.
      EXPECT_EQ(driver.file_dialogs().back().initial_name, folder + L"trip.lbl") << c.what;
    }
  }
}

TEST_F(ShellTest, TheEndOfTheModalRunDuringTheQuestionCancels) {
  TempDir dir;
  std::ofstream(dir / "trip.lbl") << "x";
  driver.answer_file_dialog(dir.path().wstring() + L"/trip");
  // The dialog has been answered by then, so the message arrives while the question about the
  // existing file is open.
  driver.step([&] { post_message(Hwnd{}, WM_END_MODAL, 0, 0); });
  EXPECT_EQ(file_dialog(labels_request(true)), std::nullopt);
  // Unlike No, the end of the modal run does not bring the dialog back: one dialog and one
  // question are all that is shown.
  EXPECT_EQ(driver.file_dialogs().size(), 1u);
  EXPECT_EQ(driver.message_boxes().size(), 1u);
  EXPECT_EQ(driver.steps_left(), 0u);
}

class RealFileDialog : public ShellTest {
 protected:
  void SetUp() override {
    driver.use_real_file_dialogs(true);
    // The sink writes to a member of this fixture, so it has to be taken away in TearDown before
    // the member is gone.
    set_log_sink([this](std::wstring_view line) { log.emplace_back(line); });
  }
  void TearDown() override { set_log_sink(nullptr); }
  std::vector<std::wstring> log;
  TempDir bin;
};

TEST_F(RealFileDialog, WithoutZenityItAnswersCancelledAndSaysWhy) {
  // The path holds nothing but an empty directory, so zenity cannot be found even on a machine
  // that has it.
  ScopedEnv path("PATH", bin.str());
  EXPECT_EQ(file_dialog(labels_request(true)), std::nullopt);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(L"zenity is not installed"), std::wstring::npos);
}

TEST_F(RealFileDialog, ZenityGetsTheArgumentsAsTheyAreAndItsAnswerIsThePath) {
  // A stand-in zenity that keeps its arguments one per line and answers a path.
  std::filesystem::path args = bin / "args";
  {
    // The inner block closes the stream, so that the whole script is written before it is started.
    std::ofstream z(bin / "zenity");
    z << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << args.string() << "'; done\n"
      << "printf '%s\\n' '/home/u/my labels'\n";
  }
  std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);
  ScopedEnv path("PATH", bin.str() + ":/usr/bin:/bin");
  // The answer comes from another process. Without steps that wait for its wake-up, the dialog's
  // loop would have nothing to do and fail with "would block".
  for (int i = 0; i < 3; ++i) driver.step([&] { driver.backend().wait_for_wake(10000); });
  // The blank in the path survives, and the extension is added to what zenity answered just as for
  // a scripted answer.
  EXPECT_EQ(file_dialog(labels_request(true)), std::wstring(L"/home/u/my labels.lbl"));
  std::ifstream in(args);
  std::vector<std::string> got;
  for (std::string line; std::getline(in, line);) got.push_back(line);
  // The title contains $(labels), which a shell would expand. Getting it back unchanged shows that
  // the arguments reach the program as separate strings.
  EXPECT_EQ(got, zenity_arguments(labels_request(true)));
  EXPECT_TRUE(log.empty());
}

TEST_F(RealFileDialog, ZenityHasAskedAboutTheNameItAnswersButNotAboutTheExtensionAdded) {
  TempDir home;
  std::ofstream(home / "trip.lbl") << "x";
  const std::wstring chosen = home.path().wstring() + L"/trip.lbl";
  ScopedEnv path("PATH", bin.str() + ":/usr/bin:/bin");
  struct Case {
    const char* typed;
    bool asks;
  } cases[] = {{"trip.lbl", false}, {"trip", true}};
  // For "trip.lbl" zenity was told to confirm an overwrite itself, so a second question would be
  // one too many. For "trip" it saw a name that does not exist; only the added extension leads to
  // the existing file, so the question must be asked here.
  for (const Case& c : cases) {
    {
      std::ofstream z(bin / "zenity");
      z << "#!/bin/sh\nprintf '%s\\n' '" << (home / c.typed).string() << "'\n";
    }
    std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);
    const std::size_t boxes = driver.message_boxes().size();
    // Each step waits for zenity while the dialog is open and answers the question when it is up.
    for (int i = 0; i < 4; ++i)
      driver.step([&] {
        // The message box is looked for first, so a step that finds the question answers it
        // instead of waiting for a process. How many steps a case uses can vary, so the number
        // left over is not checked.
        if (MessageBoxOverlay* box = driver.open_message_box()) box->press(IDYES);
        else if (driver.open_file_dialog()) driver.backend().wait_for_wake(10000);
      });
    EXPECT_EQ(file_dialog(labels_request(true)), std::optional<std::wstring>(chosen)) << c.typed;
    EXPECT_EQ(driver.message_boxes().size() - boxes, c.asks ? 1u : 0u) << c.typed;
  }
}

// ---- Screen ----------------------------------------------------------------------------------

void fill_window(Hwnd h, gfx::Pixel colour) {
  // Draws straight into the window's surface without waiting for a WM_PAINT. Coordinates start at
  // 0,0 of the surface, not of the screen.
  PaintContext ctx = begin_paint(h);
  for (int y = 0; y < ctx.surface->height(); ++y)
    for (int x = 0; x < ctx.surface->width(); ++x) ctx.surface->at(x, y) = colour;
  end_paint(h, ctx);
}

TEST_F(ShellTest, WindowsAreComposedInZOrderUnderTheBars) {
  Recorder a, b;
  const gfx::Pixel red = gfx::make_pixel(255, 0, 0), blue = gfx::make_pixel(0, 0, 255);
  // Covers the whole screen including the area of both bars, so the checks at the top and bottom
  // edges can tell whether the bars are drawn over it.
  Hwnd back = make(a, {0, 0, 240, 320});
  Hwnd front = make(b, {100, 100, 150, 150});
  fill_window(back, red);
  fill_window(front, blue);
  const gfx::Surface& screen = driver.screen();
  EXPECT_EQ(screen.at(50, 50), red);
  EXPECT_EQ(screen.at(120, 120), blue);
  // Right and bottom edges lie outside a rectangle: the front window ends at 150, so pixel 149 is
  // still blue and 150 shows the window behind.
  EXPECT_EQ(screen.at(149, 149), blue);
  EXPECT_EQ(screen.at(150, 150), red);
  EXPECT_NE(screen.at(5, 5), red) << "the top bar is drawn over windows";
  EXPECT_NE(screen.at(5, 315), red) << "so is the bottom bar";
  set_foreground_window(back);
  // The picture is asked for again after the change of order, and the backend's framebuffer must
  // then hold the same pixels.
  EXPECT_EQ(driver.screen().at(120, 120), red);
  EXPECT_EQ(driver.backend().framebuffer().at(120, 120), red);
}

TEST_F(ShellTest, DisplayPowerOffShowsBlackAndOnShowsTheWindowsAgain) {
  Recorder a;
  Hwnd w = make(a, {0, 26, 240, 294});
  fill_window(w, gfx::make_pixel(0, 200, 0));
  EXPECT_TRUE(display_power_supported());
  set_display_power(false);
  EXPECT_FALSE(get_display_power());
  const gfx::Surface& off = driver.screen();
  for (gfx::Point p : {gfx::Point{0, 0}, gfx::Point{120, 160}, gfx::Point{239, 319}}) EXPECT_EQ(off.at(p.x, p.y), 0u);
  set_display_power(true);
  // The queue has not run since the power went off, so the window was not painted again. Its
  // pixels must have been kept while the screen was black.
  EXPECT_EQ(driver.screen().at(120, 160), gfx::make_pixel(0, 200, 0));
}

TEST_F(ShellTest, SnapshotsAreWrittenAsPngOfTheScreenOrOneWindow) {
  Recorder a;
  Hwnd w = make(a, {10, 40, 30, 60});
  fill_window(w, gfx::make_pixel(1, 2, 3));
  TempDir dir;
  ASSERT_TRUE(driver.write_screen_png(dir / "screen.png"));
  ASSERT_TRUE(driver.write_window_png(w, dir / "window.png"));
  // Decodes the written file again, so the comparison is between pixels and does not depend on how
  // the PNG was compressed.
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return platform::image::decode(bytes);
  };
  auto screen = read(dir / "screen.png");
  ASSERT_TRUE(screen.ok());
  EXPECT_EQ(screen.picture, driver.screen());
  auto window = read(dir / "window.png");
  ASSERT_TRUE(window.ok());
  EXPECT_EQ(window.picture, *window_surface(w));
}

TEST_F(ShellTest, AScreenChangeIsBroadcast) {
  Recorder a;
  make(a, {0, 26, 100, 100});
  set_screen_size({480, 640});
  EXPECT_EQ(screen_size(), (gfx::Size{480, 640}));
  // The bar height follows the new screen at once: 480 is twice 240, so 26 becomes 52.
  EXPECT_EQ(bar_height(), 52);
  ASSERT_EQ(a.only({WM_WININICHANGE}).size(), 1u);
  EXPECT_EQ(a.only({WM_WININICHANGE})[0].wparam, SETTINGS_RESET);
  EXPECT_EQ(driver.screen().size(), (gfx::Size{480, 640}));
}

// ---- Services --------------------------------------------------------------------------------

TEST_F(ShellTest, TheClipboardKeepsTypedBlocksAndUnicodeText) {
  EXPECT_TRUE(set_clipboard_text(L"Grüße"));
  EXPECT_EQ(get_clipboard_text(), std::wstring(L"Grüße"));
  auto block = get_clipboard_data(CF_UNICODETEXT);
  ASSERT_TRUE(block);
  // The block holds UTF-16, so five characters and the zero take 6 * 2 = 12 octets.
  EXPECT_EQ(block->size(), 12u) << "five characters and the terminating zero";
  // A block with nothing but the terminating zero is an empty text. That differs from the emptied
  // clipboard below, which has no text at all.
  set_clipboard_data(CF_UNICODETEXT, std::string(2, '\0'));
  EXPECT_EQ(get_clipboard_text(), std::wstring());
  set_clipboard_data(CF_RIFF, "RIFF");
  EXPECT_EQ(get_clipboard_data(CF_RIFF), std::string("RIFF"));
  empty_clipboard();
  EXPECT_EQ(get_clipboard_data(CF_RIFF), std::nullopt);
  EXPECT_EQ(get_clipboard_text(), std::nullopt);
}

TEST_F(ShellTest, KeepingAwakeLastsWhileTheProgramKeepsAsking) {
  reset_idle_timer();
  EXPECT_TRUE(driver.backend().keep_awake());
  driver.advance(keep_awake_ms / 2);
  reset_idle_timer();
  // Now more than keep_awake_ms has passed since the first request but not since the second, so
  // the device must still be kept awake. This shows that a new request restarts the period.
  driver.advance(keep_awake_ms / 2 + 1);
  driver.run_until_idle();
  EXPECT_TRUE(driver.backend().keep_awake());
  // A full period without any request has gone by, so the backend is released.
  driver.advance(keep_awake_ms);
  driver.run_until_idle();
  EXPECT_FALSE(driver.backend().keep_awake());
  EXPECT_EQ(driver.idle_resets(), 2);
}

TEST_F(ShellTest, TheWaitCursorShowsOverTheChosenOne) {
  set_cursor(Cursor::hand);
  EXPECT_EQ(driver.backend().cursor(), Cursor::hand);
  set_wait_cursor(true);
  // While the wait cursor is on, the new choice is only remembered. It becomes visible when the
  // wait cursor is turned off.
  set_cursor(Cursor::ibeam);
  EXPECT_EQ(get_cursor(), Cursor::wait);
  EXPECT_EQ(driver.backend().cursor(), Cursor::wait);
  set_wait_cursor(false);
  EXPECT_EQ(driver.backend().cursor(), Cursor::ibeam);
}

TEST_F(ShellTest, TheFrontWindowsTextIsTheTitle) {
  Recorder a;
  Hwnd w = make(a, {0, 26, 100, 100});
  set_window_text(w, L"Trip 3");
  // Called for its effect: composing the screen is what hands the title to the backend before it
  // is checked.
  driver.screen();
  EXPECT_EQ(driver.backend().title(), L"Trip 3");
}

TEST(DeviceConfig, ComesFromTheEnvironmentWithDefaultsForWhatDoesNotParse) {
  // Some cases hold values that do not parse, so log lines are dropped for the length of this
  // test. The sink is reset at the end.
  set_log_sink([](std::wstring_view) {});
  struct Case {
    // A value is taken whole or not at all: a zoom of "3x" gives the default 2, not 3, while the
    // capital X in "320X240" is accepted. An X display selects SDL, but an explicit "headless"
    // wins over a Wayland display.
    EnvValues env;
    DeviceKind device;
    int os;
    gfx::Size screen;
    int zoom;
    BackendKind backend;
  } cases[] = {
      {{}, DeviceKind::pocket_pc, 5, {240, 320}, 2, BackendKind::headless},
      {{.x_display = ":1"}, DeviceKind::pocket_pc, 5, {240, 320}, 2, BackendKind::sdl},
      {{.display = "headless", .wayland_display = "w"}, DeviceKind::pocket_pc, 5, {240, 320}, 2, BackendKind::headless},
      {{.device = "smartphone"}, DeviceKind::smartphone, 4, {176, 220}, 2, BackendKind::headless},
      {{.device = "pocketpc-toolbar", .screen = "480x640", .zoom = "1"}, DeviceKind::pocket_pc, 4, {480, 640}, 1,
       BackendKind::headless},
      {{.device = "nokia", .screen = "12x9000", .zoom = "0", .display = "x11"}, DeviceKind::pocket_pc, 5, {240, 320},
       2, BackendKind::headless},
      {{.screen = "320X240", .zoom = "3x"}, DeviceKind::pocket_pc, 5, {320, 240}, 2, BackendKind::headless},
  };
  for (const auto& c : cases) {
    Config got = config_from_values(c.env);
    EXPECT_EQ(got.device, c.device);
    EXPECT_EQ(got.os_major, c.os);
    EXPECT_EQ(got.screen, c.screen);
    EXPECT_EQ(got.zoom, c.zoom);
    EXPECT_EQ(got.backend, c.backend);
  }
  set_log_sink(nullptr);
}

}  // namespace
}  // namespace montaro::testing
