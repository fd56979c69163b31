// The same form's menu on the three kinds of menu bar: the Pocket PC's two soft keys with their
// drop-downs, its command-bar toolbar with pictures and drop-downs, and the Smartphone's two soft
// keys with pop-up menus and the Back key; entries chosen by pointer, soft key and keys raise the
// command named after them, which bubbles to the form's owner.
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/ui/LogRecorder.h"
#include "tests/ui/MenuTesting.h"

namespace montaro::testing {
namespace {

using skinner::MenuManagerImplPocket;

// Opens one form under different device settings and checks its bar, the menus that come up and
// the events that reach the owner. Each fixture fixes the device; the message loop must run after
// opening or changing the form, because the bar is built from queued messages. A menu's answer is
// arranged before the key or tap that opens it. `events()` yields what came since its last call,
// so each comparison covers one action.
gfx::Point middle(const gfx::Rect& r) { return gfx::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The program folder with the toolbar strips in it.
class ProgramFolder {
 public:
  // The variable names a program path inside the temporary folder, and the strips are copied
  // beside it. Both must be in place before a form builds its toolbar.
  ProgramFolder() : m_env("MONTARO_MODULE_PATH", (m_dir.path() / "montaro").string()) {
    std::filesystem::copy(std::filesystem::path(MONTARO_SOURCE_DIR) / "assets/menubar", m_dir.path() / "menubar");
  }

 private:
  // Declared before the variable that points into it: the folder exists when the variable is set,
  // and the variable is restored before the folder goes.
  TempDir m_dir;
  ScopedEnv m_env;
};

class PocketSoftKeysTest : public ButtonsFormTest {
 protected:
  PocketSoftKeysTest() : ButtonsFormTest(pw::Config::pocket_pc(5)) {}
  // Needs an open form. The reference cast throws if the form has another kind of manager, so
  // using it also checks the kind.
  MenuManagerImplPocket& manager() { return dynamic_cast<MenuManagerImplPocket&>(*form->impl().menu_manager()); }
};

TEST_F(PocketSoftKeysTest, TheOkButtonIsTheLeftKeyAndEverythingElseTheRightKeysMenu) {
  open();
  ASSERT_TRUE(bar());
  ASSERT_EQ(pw::bar_button_count(bar()), 2);
  const auto left = pw::bar_button(bar(), 0), right = pw::bar_button(bar(), 1);
  EXPECT_EQ(left->text, L"OK");
  EXPECT_EQ(left->command, 100u);
  EXPECT_FALSE(left->style & pw::BTNS_DROPDOWN);  // one entry: the key acts directly
  EXPECT_EQ(right->text, L"Menu");
  EXPECT_EQ(right->command, 101u);
  EXPECT_TRUE(right->style & pw::BTNS_DROPDOWN);
  // The two keys took the ids 100 and 101, which leaves the count at 102.
  EXPECT_EQ(manager().built_count(), 102u);

  // Soft keys are counted from 1 here, while `bar_button` counts from 0: this is the button
  // labelled OK.
  driver.soft_key(1);
  driver.run_until_idle();
  EXPECT_EQ(events(), (Journal{L"click btnOk"}));

  struct Choice {
    const wchar_t* text;
    Journal events;
  };
  // Opening the menu reports the popup first, whatever is chosen afterwards. A menu entry then
  // arrives as a command, but Cancel, which stands for a button, arrives as a click.
  const Choice choices[] = {
      {L"Zoom in", {L"popup menuTools", L"command cmdZoomIn"}},
      {L"View", {L"popup menuTools", L"command menuView"}},
      {L"Cancel", {L"popup menuTools", L"click btnCancel"}},
  };
  for (const Choice& c : choices) {
    driver.choose_menu(c.text);
    driver.soft_key(2);
    driver.run_until_idle();
    EXPECT_EQ(events(), c.events) << c.text;
    // Every opening cuts the tables back first: they hold the built ids plus one drop-down.
    EXPECT_EQ(manager().command_count(), 102u + 4u);
  }
  // The indented lines are the entries inside Tools. Four entries can be chosen, Zoom in, Zoom
  // out, View and Cancel, which matches the four ids added above; without the cut a second opening
  // would reach 110.
  EXPECT_EQ(last_menu_texts(), (std::vector<std::wstring>{L"&Tools", L"  Zoom &in\t+", L"  Zoom out", L"View",
                                                          L"Cancel"}));
  // Counted over the flat list above, item 2 is Zoom out.
  EXPECT_TRUE(driver.menus_shown().back().items[2].info.flags & pw::MF_CHECKED);
}

TEST_F(PocketSoftKeysTest, AMenuDismissedSendsNothingAndAHiddenCancelLeavesTheMenu) {
  open();
  driver.dismiss_menu();
  driver.soft_key(2);
  driver.run_until_idle();
  // The popup is reported before the menu is shown, so it arrives although nothing was chosen.
  EXPECT_EQ(events(), (Journal{L"popup menuTools"}));

  // Hiding takes effect on the bar only when `pump` has let it rebuild.
  button(L"btnCancel").set_visible(false);
  tools->set_visible(false);
  pump();
  EXPECT_EQ(pw::bar_button(bar(), 1)->text, L"View");  // one entry left: the key acts directly
  driver.soft_key(2);
  driver.run_until_idle();
  EXPECT_EQ(events(), (Journal{L"command menuView"}));
}

TEST_F(PocketSoftKeysTest, BarsTakeTheirIdsFromThePoolAndGiveThemBack) {
  // Recording starts before the form opens, since the lines about creating the bar are written
  // during opening.
  LogRecorder log;
  open();
  EXPECT_EQ(manager().resource_id(), 1121);
  EXPECT_EQ(log.count(L"MenuManagerImplPocket::build() creating 1121\n"), 1);
  EXPECT_EQ(log.count(L"MenuManagerImplPocket::build() creating softbuttons\n"), 1);
  // The id goes back when the manager is destroyed together with its form.
  close_form();
  EXPECT_EQ(log.count(L"~MenuManagerImplPocket() returning id1121\n"), 1);
  open();
  EXPECT_EQ(manager().resource_id(), 1121);  // given back, taken again
}

TEST_F(PocketSoftKeysTest, ABarThatCouldNotBeMadeOrWasHiddenComesAtALaterRebuild) {
  // Must be set before opening, as it affects the next attempt to make a bar.
  driver.fail_next_menu_bar();
  LogRecorder log;
  open();  // the first rebuild fails, a later message of the same run makes the bar
  EXPECT_EQ(log.count(L"ERROR: SHCreateMenuBar failed\n"), 1);
  ASSERT_TRUE(bar());
  EXPECT_EQ(pw::bar_button(bar(), 0)->text, L"OK");
  EXPECT_EQ(manager().resource_id(), 1121);  // one id, however often making the bar failed
}

// Does the steps of opening by hand, because the window has to be hidden before the menu marker is
// made and the form is loaded.
TEST_F(PocketSoftKeysTest, AHiddenWindowGetsItsBarWhenShown) {
  host.screen = {240, 320};
  host.work_area = {skinner::get_work_area(true).size.x, skinner::get_work_area(true).size.y};
  // Created only now because it takes the host and its screen size, which were set just above.
  properties = skinner::Properties::create(host, (test_skins_dir() / "test.skin").wstring(), host.screen);
  form = std::make_unique<KeyForm>(nullptr, *properties, L"Buttons", &owner);
  pw::show_window(form->window(), false);
  menu_main = std::make_unique<skinner::ControlMenuMain>(*form);
  form->load();
  driver.run_until_idle();
  EXPECT_FALSE(bar());
  pw::show_window(form->window(), true);
  pump();
  ASSERT_TRUE(bar());
  EXPECT_EQ(pw::bar_button(bar(), 0)->text, L"OK");
}

TEST_F(PocketSoftKeysTest, ASixthBarOfOneStyleIsFatal) {
  open();
  std::vector<std::unique_ptr<skinner::Form>> forms;
  std::vector<std::unique_ptr<skinner::ControlMenuMain>> markers;
  // Each further form gets its own marker and a run of the message loop, without which its bar
  // would not be built. The vectors hold pointers, so growing them does not move a form that a
  // marker refers to.
  const auto another = [&] {
    forms.push_back(std::make_unique<skinner::Form>(nullptr, *properties, L"Buttons", &owner));
    markers.push_back(std::make_unique<skinner::ControlMenuMain>(*forms.back()));
    forms.back()->load();
    driver.run_until_idle();
  };
  // With the form already open these make five bars, so the next call asks for the sixth.
  for (int i = 0; i < 4; ++i) another();
  // The death test runs the call in a child process, so the five forms here stay as they were. The
  // backslashes escape the bracket, because the text is a regular expression.
  EXPECT_DEATH(another(), "Add more tolbar ids to the resource file! :\\)");
  // The markers go first, as each was made with a reference to its form.
  markers.clear();
  forms.clear();
}

class PocketToolbarTest : public ButtonsFormTest {
 protected:
  explicit PocketToolbarTest(pw::Config config = pw::Config::pocket_pc(4)) : ButtonsFormTest(config) {}
  // Ready before the test body runs, so the strips can be found when `open` builds the toolbar.
  ProgramFolder folder;
};

TEST_F(PocketToolbarTest, EveryContributorIsAButtonWithItsPictureAndDropDown) {
  LogRecorder log;
  open();
  tools->set_position(1);
  tools->set_separator_after(true);
  view->set_position(3);         // outside the strip of three
  view->set_separator_after(true);  // the last button: no separator
  pump();
  ASSERT_TRUE(bar());
  // Tools, one separator and View: the separator asked for after View is not made.
  ASSERT_EQ(pw::bar_button_count(bar()), 3);
  const auto tools_button = pw::bar_button(bar(), 0);
  EXPECT_EQ(tools_button->text, L"Tools");  // without its ampersand
  EXPECT_EQ(tools_button->style, 152);
  EXPECT_EQ(tools_button->command, 100u);
  EXPECT_GE(tools_button->image, 0);
  EXPECT_TRUE(pw::bar_button(bar(), 1)->style & pw::BTNS_SEPARATOR);
  const auto view_button = pw::bar_button(bar(), 2);
  EXPECT_EQ(view_button->text, L"View");
  EXPECT_EQ(view_button->style, pw::BTNS_AUTOSIZE);
  // The strip is 48 x 16, three pictures of 16, so positions 0 to 2 exist. Position 3 is refused
  // with a log line and the button goes without a picture.
  EXPECT_EQ(view_button->image, -1);
  // The id follows directly on that of Tools, although the separator stands between them:
  // separators take none.
  EXPECT_EQ(view_button->command, 101u);
  // At least one, since every rebuild of the bar may log the line again.
  EXPECT_GE(log.count(L"ERROR: invalid toolbar image requested. wince_bug_resource_id=3\n"), 1);
  EXPECT_GE(log.count(L"Using bitmap with wince_bug_resource_id=1\n"), 1);
  EXPECT_GE(log.count(L"bmp: Width=48 Height=16"), 1);

  // Index 2 because the separator counts as a button of the bar.
  driver.tap(middle(driver.bar_button_rect(2)));
  driver.run_until_idle();
  EXPECT_EQ(events(), (Journal{L"command menuView"}));
  driver.choose_menu(L"Zoom out");
  driver.tap(middle(driver.bar_button_rect(0)));
  driver.run_until_idle();
  EXPECT_EQ(events(), (Journal{L"popup menuTools", L"command cmdZoomOut"}));
  // No heading and no indent here, unlike the soft key's menu: the toolbar button itself stands
  // for Tools.
  EXPECT_EQ(last_menu_texts(), (std::vector<std::wstring>{L"Zoom &in\t+", L"Zoom out"}));
}

TEST_F(PocketToolbarTest, TheDoneButtonClicksTheOkButtonOnceAndNotWhenItIsDisabled) {
  open();
  ASSERT_FALSE(driver.done_button().empty());
  driver.tap(middle(driver.done_button()));
  driver.run_until_idle();
  EXPECT_EQ(events(), (Journal{L"click btnOk"}));
  // The second tap finds the OK button disabled, and an empty journal shows that Done does not
  // bypass that.
  button(L"btnOk").set_enabled(false);
  driver.tap(middle(driver.done_button()));
  driver.run_until_idle();
  EXPECT_EQ(events(), Journal{});
  // The OK button itself is neither painted nor hit.
  EXPECT_FALSE(button(L"btnOk").hit_test(button(L"btnOk").position() + Point{20, 10}));
}

class HighDpiToolbarTest : public PocketToolbarTest {
 protected:
  // Twice 240 x 320 in each direction, which matches the strip that is expected: 96 x 32 in place
  // of 48 x 16.
  HighDpiToolbarTest() : PocketToolbarTest(pw::Config::pocket_pc(4).with_screen(480, 640)) {}
};

TEST_F(HighDpiToolbarTest, TheLargeStripServesA192DpiScreen) {
  open();
  EXPECT_EQ(host.lines_starting(L"bmp: Width=96 Height=32").size(), 1u);
  EXPECT_TRUE(host.lines_starting(L"bmp: Width=48").empty());
}

class SmartphoneBarTest : public ButtonsFormTest {
 protected:
  SmartphoneBarTest() : ButtonsFormTest(pw::Config::smartphone().with_screen(240, 320)) {}
};

TEST_F(SmartphoneBarTest, SoftKeysLabelledFromTheModelActDirectlyOrOpenTheirMenu) {
  open();
  ASSERT_TRUE(bar());
  // The Smartphone's keys carry fixed commands, not ids counted from 100 as on the Pocket PC.
  EXPECT_EQ(pw::bar_button(bar(), 0)->command, skinner::smartphone_left_key);
  EXPECT_EQ(pw::bar_button(bar(), 0)->text, L"OK");
  EXPECT_EQ(pw::bar_button(bar(), 1)->text, L"Menu");
  driver.soft_key(1);
  driver.run_until_idle();
  EXPECT_EQ(events(), (Journal{L"click btnOk"}));

  driver.choose_menu(L"Plain");
  driver.soft_key(2);
  driver.run_until_idle();
  EXPECT_EQ(events(), (Journal{L"popup menuTools", L"click btnPlain"}));
  // Focusable plain buttons became entries; the disabled one is greyed; Cancel is merged last.
  EXPECT_EQ(last_menu_texts(), (std::vector<std::wstring>{L"&Tools", L"  Zoom &in\t+", L"  Zoom out", L"View",
                                                          L"Close", L"Plain", L"Off", L"Lower", L"Cancel"}));
  // Item 6 in the list above is Off.
  EXPECT_TRUE(driver.menus_shown().back().items[6].info.flags & pw::MF_GRAYED);
  // Anchored above the right key, at the right edge.
  EXPECT_EQ(driver.menus_shown().back().rect.right, 240);

  driver.choose_menu(L"Zoom in");
  driver.soft_key(2);
  driver.run_until_idle();
  EXPECT_EQ(events(), (Journal{L"popup menuTools", L"command cmdZoomIn"}));

  driver.dismiss_menu();
  driver.soft_key(2);
  driver.run_until_idle();
  EXPECT_EQ(events(), (Journal{L"popup menuTools"}));

  // Recording begins here, so the count below covers only this one choice of Close.
  LogRecorder log;
  driver.choose_menu(L"Close");
  driver.soft_key(2);
  driver.run_until_idle();
  EXPECT_EQ(events(), (Journal{L"popup menuTools", L"click btnClose"}));
  EXPECT_EQ(log.count(L"ControlButtonCloseSmartphone WM_CLOSE sent\n"), 1);
  // Closing hides the window; the form still exists and can be asked for it.
  EXPECT_FALSE(pw::is_visible(form->window()));
}

TEST_F(SmartphoneBarTest, KeysChooseInTheSoftKeysMenu) {
  open();
  struct Case {
    std::vector<unsigned> keys;
    Journal events;
  };
  // Down first reaches Tools. A second down passes over its entries to View, while right goes into
  // it and lands on Zoom in. Escape leaves with nothing chosen, so only the popup is reported.
  const Case cases[] = {
      {{pw::vk::down, pw::vk::down, pw::vk::enter}, {L"popup menuTools", L"command menuView"}},
      {{pw::vk::down, pw::vk::right, pw::vk::enter}, {L"popup menuTools", L"command cmdZoomIn"}},
      {{pw::vk::down, pw::vk::escape}, {L"popup menuTools"}},
  };
  for (const Case& c : cases) {
    // The keys are queued as one step to be pressed while the menu is up. The step refers to `c`,
    // which is safe because it runs before this turn of the loop ends.
    driver.step([&] {
      for (unsigned k : c.keys) driver.key(k);
    });
    driver.soft_key(2);
    driver.run_until_idle();
    EXPECT_EQ(events(), c.events);
  }
}

TEST_F(SmartphoneBarTest, BackIsEscapeExceptInATextFieldWhichGetsItBack) {
  open();
  driver.back_key();
  driver.run_until_idle();
  EXPECT_EQ(form->keys, (Journal{L"down 8", L"up 8"}));
  form->keys.clear();

  int hotkeys = 0;
  // The class name is what makes this window count as a text field. Its handler counts hot keys by
  // reference and passes everything on, so the window is destroyed at the end of the test, while
  // the counter still exists.
  ASSERT_TRUE(pw::register_class(pw::ClassInfo{L"Edit", 0, [&](pw::Hwnd h, pw::MessageId m, pw::WParam w, pw::LParam l) {
                                                 if (m == pw::WM_HOTKEY) ++hotkeys;
                                                 return pw::def_window_proc(h, m, w, l);
                                               }}));
  pw::CreateParams params;
  params.class_name = L"Edit";
  params.style = pw::WS_CHILD | pw::WS_VISIBLE;
  params.parent = form->window();
  params.x = 0, params.y = 0, params.width = 50, params.height = 20;
  const pw::Hwnd edit = pw::create_window(params);
  // The focus decides who gets the Back key, so it is set before the key is pressed.
  pw::set_focus(edit);
  driver.back_key();
  driver.run_until_idle();
  // One message for the press and one for the release, in place of the down and up that reached
  // the form before.
  EXPECT_EQ(hotkeys, 2);
  EXPECT_EQ(form->keys, Journal{});
  pw::destroy_window(edit);
}

TEST_F(SmartphoneBarTest, WithoutContributorsAKeyHasNoLabelAndDoesNothing) {
  open(false);
  // Made by hand because a bar is still expected, though no menu contributes to it.
  menu_main = std::make_unique<skinner::ControlMenuMain>(*form);
  // Only the Smartphone's button entries remain; hide them all.
  for (const wchar_t* name : {L"btnOk", L"btnCancel", L"btnClose", L"btnPlain", L"btnOff", L"btnLower"})
    button(name).set_visible(false);
  pump();
  ASSERT_TRUE(bar());
  // The bar keeps both keys when nothing is left to put on them; only their labels are empty.
  EXPECT_EQ(pw::bar_button(bar(), 0)->text, L"");
  EXPECT_EQ(pw::bar_button(bar(), 1)->text, L"");
  driver.soft_key(1);
  driver.soft_key(2);
  driver.run_until_idle();
  EXPECT_EQ(events(), Journal{});
  // Neither key opened even an empty menu.
  EXPECT_TRUE(driver.menus_shown().empty());
}

}  // namespace
}  // namespace montaro::testing
