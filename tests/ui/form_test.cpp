// Forms and their windows: placement by start position, the dirty rectangle and the back buffer,
// pointer capture through the window, nested modal runs with the disabling of the other forms,
// timers, picture failures, the hand-over text, and the fatal reports.
#include <algorithm>

#include "base/Registry.h"
#include "platform/graphics/Raster.h"
#include "platform/text/Text.h"
#include "tests/support/TempDir.h"
#include "tests/ui/FormTesting.h"
#include "ui/Log.h"

namespace montaro::testing {
namespace {

using skinner::Form;

// Drives Form objects through a simulated window system and compares what comes out: window
// geometry, pixels, message boxes, log lines and journals. The fixture compiles the skin below and
// make builds and loads a form from it. Tests then queue input on the driver, run it until idle,
// and read the results. A modal run blocks its caller, so whatever has to happen inside it is
// queued with driver.step before show_modal is called. Probe controls write to the shared journal
// that take empties, while commands and closing notices go to the owner's own journal.
const char* const forms_skin = R"(
<skin name="Forms">
  <resolution width="240" height="320"/>
  <form name="Main">
    <int key="StartPosition">3</int>
    <pair key="Size" x="240" y="200"/>
    <control name="big" type="Probe">
      <pair key="Position" x="10" y="10"/><pair key="Size" x="100" y="40"/><int key="TabOrder">1</int>
    </control>
    <control name="small" type="Probe">
      <pair key="Position" x="10" y="100"/><pair key="Size" x="20" y="20"/><int key="TabOrder">2</int>
    </control>
  </form>
  <form name="Dialog">
    <int key="StartPosition">1</int>
    <pair key="Size" x="200" y="100"/>
    <control name="ok" type="Probe"><pair key="Size" x="50" y="20"/></control>
  </form>
  <form name="Inner">
    <int key="StartPosition">2</int>
    <pair key="Size" x="100" y="50"/>
  </form>
  <form name="Placed">
    <pair key="Position" x="7" y="30"/>
    <pair key="Size" x="50" y="60"/>
  </form>
  <form name="Broken">
    <image key="Background">0 0 0 0 4 4 4 4 s missing</image>
    <pair key="Size" x="100" y="50"/>
    <int key="StartPosition">1</int>
  </form>
  <form name="Dropdown">
    <pair key="Position" x="1" y="1"/>
    <control name="list" type="Probe"><pair key="Size" x="100" y="80"/></control>
  </form>
  <form name="Lonely">
    <pair key="Size" x="50" y="50"/>
    <control name="ghost" type="Probe"/>
  </form>
</skin>)";

class FormsTest : public FormTest {
 protected:
  explicit FormsTest(const pw::Config& config = pw::Config{}) : FormTest(config) {}
  void SetUp() override { use_skin(forms_skin); }
  // Loads at once, so the window is placed and its controls can be found when this returns. Tests
  // that run a form modally may construct it directly instead, since show_modal does a load
  // itself. The caller owns the form, and a child made with a parent pointer has to go before that
  // parent.
  std::unique_ptr<Form> make(Form* parent, const wchar_t* name) {
    auto form = std::make_unique<Form>(parent, *properties, name, &owner);
    form->load();
    return form;
  }
  // Receives the commands and closing notices of forms made here. As a fixture member it outlives
  // the forms that tests hold in local variables and that were given its address.
  OwnerRecorder owner;
};

TEST_F(FormsTest, FormWindowsAreOfTheProgramsClassAndStartLoading) {
  auto main = make(nullptr, L"Main");
  auto dialog = make(main.get(), L"Dialog");
  EXPECT_EQ(pw::get_class_name(main->window()), L"SkinnerClass_Montaro");
  EXPECT_EQ(pw::get_window_text(main->window()), L"Loading...");
  // The parent form becomes the owner of the child's window, and having one is also what makes the
  // child a popup; Main, made without a parent, lacks that style.
  EXPECT_EQ(pw::get_owner(dialog->window()), main->window());
  EXPECT_TRUE(pw::get_style(dialog->window()) & pw::WS_POPUP);
  EXPECT_FALSE(pw::get_style(main->window()) & pw::WS_POPUP);
  EXPECT_TRUE(pw::get_style(main->window()) & pw::WS_SYSMENU);  // Pocket PC
  // The list keeps the order of creation, and destroying a form takes it out. The comparison is
  // exact, so a form left over from elsewhere in the process would fail it too.
  EXPECT_EQ(Form::all_forms(), (std::vector<Form*>{main.get(), dialog.get()}));
  dialog.reset();
  EXPECT_EQ(Form::all_forms(), (std::vector<Form*>{main.get()}));
}

TEST_F(FormsTest, StartPositionsPlaceTheWindow) {
  // A 240 x 320 Pocket PC: bars of 26, input panel down, so the work area is (0, 26) 240 x 268.
  auto main = make(nullptr, L"Main");
  EXPECT_EQ(main->window_position(), (Point{0, 26}));
  // Start position 3 fills the work area and overrides the 240 x 200 of the skin: the height is
  // 320 - 26 - 26 = 268.
  EXPECT_EQ(main->window_size(), (Point{240, 268}));
  auto dialog = make(main.get(), L"Dialog");
  // Start position 1 centres in the work area: x = (240 - 200) / 2 = 20 and y = 26 + (268 - 100) /
  // 2 = 110.
  EXPECT_EQ(dialog->window_position(), (Point{20, 110}));
  EXPECT_EQ(dialog->window_size(), (Point{200, 100}));
  auto inner = make(dialog.get(), L"Inner");  // centred on its parent
  // Counted from the dialog at (20, 110): x = 20 + (200 - 100) / 2 = 70 and y = 110 + (100 - 50) /
  // 2 = 135.
  EXPECT_EQ(inner->window_position(), (Point{70, 135}));
  auto placed = make(nullptr, L"Placed");
  // This form has no StartPosition, so its skin Position is taken as it stands, even though y = 30
  // has nothing to do with the work area.
  EXPECT_EQ(placed->window_position(), (Point{7, 30}));
  EXPECT_EQ(placed->window_size(), (Point{50, 60}));
  // The input panel takes its share of the work area; the forms re-place themselves.
  pw::set_input_panel(main->window(), true);
  driver.run_until_idle();
  const auto info = pw::input_panel_info();
  ASSERT_TRUE(info && info->up);
  // The top bar still takes 26 at the top, while the raised panel moves the bottom edge up. The
  // height is derived from what the panel reports, so the test does not depend on the panel's own
  // size.
  const int work_height = info->visible_desktop.bottom - 26;
  EXPECT_EQ(dialog->window_position().y, 26 + (work_height - 100) / 2);
  // The expected height does not go below 200, the height the skin gives Main, even if the panel
  // leaves less room than that.
  EXPECT_EQ(main->window_size(), (Point{240, std::max(200, work_height)}));
}

TEST_F(FormsTest, DirtyRectangleIsTheBoundingBoxOfWhatWasInvalidated) {
  auto form = make(nullptr, L"Placed");
  driver.run_until_idle();  // the first paint takes the whole window
  EXPECT_EQ(form->impl().dirty_size(), (Point{0, 0}));
  // The loop must not run between these calls and the checks, because a paint would empty the
  // rectangle again. The two real areas span (10, 10) to (15, 15) and (30, 40) to (40, 50), so the
  // box starts at (10, 10) and measures 30 x 40.
  form->invalidate_rect(Point{10, 10}, Point{5, 5});
  form->invalidate_rect(Point{30, 40}, Point{10, 10});
  // Its zero width makes it empty. If it were counted, its corner would pull the origin to (0, 0).
  form->invalidate_rect(Point{0, 0}, Point{0, 9});  // empty: adds nothing
  EXPECT_EQ(form->impl().dirty_origin(), (Point{10, 10}));
  EXPECT_EQ(form->impl().dirty_size(), (Point{30, 40}));
}

TEST_F(FormsTest, PaintingRedrawsOnlyTheDirtyPartIntoTheBackBuffer) {
  auto form = make(nullptr, L"Main");
  driver.run_until_idle();
  Probe& big = probe(*form, L"big");
  Probe& small = probe(*form, L"small");
  EXPECT_EQ(big.paints, 1);
  EXPECT_EQ(small.paints, 1);
  const platform::gfx::Surface* surface = pw::window_surface(form->window());
  ASSERT_NE(surface, nullptr);
  // Where no control and no background is, the back buffer's own fill shows.
  EXPECT_EQ(platform::gfx::read_pixel(*surface, {200, 200}), platform::gfx::make_pixel(0, 255, 255));
  EXPECT_EQ(platform::gfx::read_pixel(*surface, {15, 15}), platform::gfx::make_pixel(200, 0, 0));
  // Both colours change but just one control is invalidated. The old red still showing in the big
  // control then proves that its pixels were kept, which the paint counter alone would not show.
  small.colour = skinner::Color{0, 0, 200, 255};
  big.colour = skinner::Color{0, 200, 0, 255};
  small.invalidate();
  driver.run_until_idle();
  EXPECT_EQ(small.paints, 2);
  EXPECT_EQ(big.paints, 1);
  // This point lies in the small control, which covers (10, 100) to (30, 120).
  EXPECT_EQ(platform::gfx::read_pixel(*surface, {15, 105}), platform::gfx::make_pixel(0, 0, 200));
  EXPECT_EQ(platform::gfx::read_pixel(*surface, {15, 15}), platform::gfx::make_pixel(200, 0, 0));
  // A resize drops the back buffer: everything is painted again.
  form->move_window(form->window_position(), Point{240, 280});
  driver.run_until_idle();
  EXPECT_EQ(big.paints, 2);
  // The surface is asked for again because the earlier pointer was taken at the old window size.
  // Green appears now: the colour set before the resize needed a full repaint to reach the screen.
  EXPECT_EQ(platform::gfx::read_pixel(*pw::window_surface(form->window()), {15, 15}),
            platform::gfx::make_pixel(0, 200, 0));
}

TEST_F(FormsTest, TheBackgroundPictureIsDrawnUnderTheControls) {
  const std::string skin = R"(
<skin name="Pictures"><resolution width="240" height="320"/>
  <form name="P">
    <image key="Background">0 0 0 0 12 12 12 12 s check</image>
    <int key="StartPosition">3</int>
    <control name="c" type="Probe"><pair key="Position" x="5" y="5"/><pair key="Size" x="10" y="10"/></control>
  </form>
</skin>)";
  // Beside the test skin, where its pictures are.
  auto skinned = skinner::Properties::create_from_image(host, compile_skin(skin),
                                                        (test_skins_dir() / "pictures.skin").wstring(), host.screen);
  // Built by hand because make uses the fixture's skin. The properties are declared first and so
  // outlive the form that refers to them.
  Form form(nullptr, *skinned, L"P", nullptr);
  form.load();
  // A reference can be present although its picture failed to load, so both are required before
  // the pixels mean anything.
  ASSERT_FALSE(form.background().empty());
  ASSERT_TRUE(form.background().get_image()->is_loaded());
  driver.run_until_idle();
  const platform::gfx::Surface* surface = pw::window_surface(form.window());
  // The picture, stretched over the window: no back-buffer fill shows anywhere outside the control.
  int fill = 0;
  // Sampling every seventh pixel in both directions keeps the scan short and still crosses the
  // whole window. The control need not be left out, since its red is not the fill colour.
  for (int y = 0; y < surface->height(); y += 7)
    for (int x = 0; x < surface->width(); x += 7)
      fill += platform::gfx::read_pixel(*surface, {x, y}) == platform::gfx::make_pixel(0, 255, 255);
  EXPECT_EQ(fill, 0);
  EXPECT_EQ(platform::gfx::read_pixel(*surface, {8, 8}), platform::gfx::make_pixel(200, 0, 0));
}

TEST_F(FormsTest, WithoutBackBufferTheWholeClientAreaIsPaintedOverMagenta) {
  TempDir dir;
  // Points the settings at an empty directory, so the first read finds no value and the user's own
  // settings stay untouched. Absent and 0 both read as false; the later 1 has to be written before
  // the form is made.
  ScopedEnv config{"XDG_CONFIG_HOME", dir.str()};
  EXPECT_FALSE(skinner::read_flicker_setting());
  ASSERT_TRUE(os::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Kelvora", L"Flicker", 0));
  EXPECT_FALSE(skinner::read_flicker_setting());
  ASSERT_TRUE(os::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Kelvora", L"Flicker", 1));
  auto form = make(nullptr, L"Main");
  driver.run_until_idle();
  EXPECT_FALSE(form->impl().has_back_buffer());
  const platform::gfx::Surface* surface = pw::window_surface(form->window());
  EXPECT_EQ(platform::gfx::read_pixel(*surface, {200, 200}), platform::gfx::make_pixel(255, 0, 255));
  probe(*form, L"small").invalidate();
  driver.run_until_idle();
  // One paint came from the first display and one from invalidating the small control. With a back
  // buffer the same action leaves the big control at a single paint.
  EXPECT_EQ(probe(*form, L"big").paints, 2);  // the painted area always spans the client area
}

TEST_F(FormsTest, ThePointerCaptureLastsWhileAButtonIsDownAndALostCaptureReleasesOnce) {
  auto form = make(nullptr, L"Main");
  driver.run_until_idle();
  // Drops whatever was journaled while the form was opening, so the comparisons below start from
  // an empty journal.
  take();
  // The driver takes screen coordinates while the journal shows window ones, so this offset is
  // added to each pointer position: origin + (20, 20) is recorded as 20,20.
  const Point origin = form->window_position();
  driver.pointer_down(origin + Point{20, 20});
  driver.run_until_idle();
  EXPECT_EQ(pw::get_capture(), form->window());
  driver.pointer_move(origin + Point{300, 20});  // outside the window: the capture keeps it
  driver.pointer_up(origin + Point{300, 20});
  driver.run_until_idle();
  EXPECT_EQ(pw::get_capture(), pw::Hwnd{});
  EXPECT_EQ(take(L"big:"), (Journal{L"big:down 20,20", L"big:up 300,20"}));
  // A capture taken away mid-press: the release comes at (-1, -1), once.
  driver.advance(2000);
  // The clock was moved on by two seconds so that this press does not pair with the previous one
  // as a double-click.
  driver.pointer_down(origin + Point{20, 20});
  driver.run_until_idle();
  pw::release_capture();
  // The button really goes up after the capture is lost. The control has already had its release
  // by then, so this one must not add a second entry.
  driver.pointer_up(origin + Point{21, 21});
  driver.run_until_idle();
  EXPECT_EQ(take(L"big:"), (Journal{L"big:down 20,20", L"big:up -1,-1"}));
  // A double-click reaches the control as one.
  driver.advance(2000);
  driver.tap(origin + Point{20, 20});
  driver.tap(origin + Point{20, 20});
  driver.run_until_idle();
  const Journal taps = take(L"big:down");
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_EQ(taps[1], L"big:down 20,20 double");
}

TEST_F(FormsTest, AHeldPressOverAControlThatWantsGesturesBecomesAContextPressAndRelease) {
  auto form = make(nullptr, L"Main");
  // Differs from a plain Probe just in asking for gestures, so the two kinds of press below can be
  // compared within one form.
  class Gestures : public Probe {
   public:
    using Probe::Probe;
    bool wants_gestures() const override { return true; }
  };
  // This control is not in the skin: it has an empty name, takes its place from set_design, and is
  // found in the journal by entries that start with a colon. Declared after the form, it is
  // destroyed before it.
  Gestures held(*form, L"", &journal, skinner::Control::without_kind);
  held.set_design(Point{150, 150}, Point{40, 40});
  form->invalidate_rect(Point{}, form->window_size());
  driver.run_until_idle();
  take();
  const Point origin = form->window_position();
  // Over a control without the wish a press is an ordinary one.
  driver.pointer_down(origin + Point{20, 20});
  driver.pointer_up(origin + Point{20, 20});
  driver.run_until_idle();
  EXPECT_EQ(take(L"big:"), (Journal{L"big:down 20,20", L"big:up 20,20"}));
  // Held still over one with the wish: the recogniser decides, and the control sees a context
  // press and release and nothing else.
  driver.advance(2000);
  driver.pointer_down(origin + Point{160, 160});
  // Queued before the loop runs, because the recogniser waits inside the handling of the press and
  // the test cannot act until it returns. The step moves the clock 600 ms while the pointer is
  // still down.
  driver.step([&] { driver.advance(600); });  // the recogniser waits: time passes
  driver.run_until_idle();
  // An empty queue proves that the recogniser did wait and consumed the step.
  EXPECT_EQ(driver.steps_left(), 0u);
  driver.pointer_up(origin + Point{160, 160});
  driver.run_until_idle();
  EXPECT_EQ(take(L":"), (Journal{L":context-down 160,160", L":context-up 160,160"}));
}

TEST_F(FormsTest, ADropDownKeepsItsPlaceAndClosesWhenItLosesTheCapture) {
  auto main = make(nullptr, L"Main");
  driver.run_until_idle();
  // The drop-down is given its place in Main's client coordinates, but its window is positioned on
  // the screen, so the expected corner is converted first.
  const Point at = pw::client_to_screen(main->window(), Point{10, 20});
  struct Case {
    const char* how;
    std::function<void(skinner::FormCombo&)> close;
  };
  // With Main at (0, 26), the tap at screen (100, 40) is (100, 14) in the form. That is inside the
  // big control, yet above the drop-down, which starts at client y = 20. The tap could therefore
  // reach the form below if the drop-down let it through.
  const Case cases[] = {
      {"a press outside, over a control of the form below", [&](skinner::FormCombo&) { driver.tap(Point{100, 40}); }},
      {"close", [](skinner::FormCombo& combo) { combo.close(); }},
  };
  for (const auto& c : cases) {
    owner.journal.clear();
    skinner::FormCombo combo(*main, *properties, L"Dropdown", &owner, Point{10, 20}, Point{120, 60});
    combo.load();
    driver.run_until_idle();
    // Its start position 0 and skin "Position" do not move or size it.
    EXPECT_EQ(combo.window_position(), at) << c.how;
    EXPECT_EQ(combo.window_size(), (Point{120, 60})) << c.how;
    EXPECT_EQ(pw::get_capture(), combo.window());
    // The drop-down is a top-level window and no child of Main, so Main's edges do not clip it.
    EXPECT_EQ(pw::get_parent(combo.window()), pw::Hwnd{});
    // A press inside reaches its list.
    take();
    driver.tap(at + Point{5, 5});
    driver.run_until_idle();
    EXPECT_EQ(take(L"list:down").size(), 1u) << c.how;
    EXPECT_TRUE(combo.has_window());
    c.close(combo);
    driver.run_until_idle();
    EXPECT_FALSE(combo.has_window()) << c.how;
    // Closing and losing the capture can both lead here, yet the owner must be told exactly once.
    EXPECT_EQ(std::count(owner.journal.begin(), owner.journal.end(), L"popup-closed -"), 1) << c.how;
    EXPECT_EQ(pw::get_focus(), main->window()) << c.how;
    EXPECT_EQ(take(L"big:down"), Journal{}) << c.how;  // the press outside never reached the form below
  }
}

TEST_F(FormsTest, TimersGetIdsFromOneCounterAndNeverTheSameTwice) {
  auto a = make(nullptr, L"Placed");
  auto b = make(nullptr, L"Dialog");
  const auto first = a->set_timer(0.5);
  const auto second = b->set_timer(0.25);
  EXPECT_EQ(second, first + 1);
  a->kill_timer(first);
  // Zero is accepted and has no effect, so a caller may kill a timer it never started.
  a->kill_timer(0);
  const auto third = a->set_timer(0.5);
  // The first timer is already dead, but its number is not handed out again. A late timer message
  // for it can therefore not be mistaken for one of the new timer.
  EXPECT_EQ(third, second + 1);
  bool found = false;
  for (const auto& t : driver.timers())
    if (t.id == second) found = t.period == 250 && t.hwnd == b->window();
  EXPECT_TRUE(found);
}

TEST_F(FormsTest, NestedModalRunsEndOnTheirOwnCloseAndDisableTheOtherForms) {
  auto main = make(nullptr, L"Main");
  auto other = make(nullptr, L"Placed");
  pw::enable_window(other->window(), false);  // disabled before: stays disabled afterwards
  Probe& ticker = probe(*main, L"big");
  ticker.start_timer(0.1);
  // Held outside the steps, because the lambdas capture by reference and the forms are still used
  // after the step that created them has moved on.
  std::unique_ptr<Form> dialog, inner;
  Journal order;
  // The steps nest like the runs: this one executes inside Main's loop, opens the dialog, whose
  // loop executes the next step, which opens the inner form. Each show_modal returns before the
  // line after it notes the order.
  driver.step([&] {
    EXPECT_EQ(Form::current_modal(), main.get());
    dialog = std::make_unique<Form>(main.get(), *properties, L"Dialog", &owner);
    driver.step([&] {
      EXPECT_FALSE(pw::is_enabled(main->window()));
      inner = std::make_unique<Form>(dialog.get(), *properties, L"Inner", &owner);
      driver.step([&] {
        EXPECT_EQ(Form::current_modal(), inner.get());
        EXPECT_FALSE(pw::is_enabled(main->window()));
        EXPECT_FALSE(pw::is_enabled(dialog->window()));
        // The disabled main form's timer goes on firing.
        const int before = ticker.ticks;
        // The ticker's period is 0.1 seconds, so 100 ms is worth exactly one tick.
        driver.advance(100);
        driver.run_until_idle();
        EXPECT_EQ(ticker.ticks, before + 1);
        // Ending the outer dialog's loop from here would end the innermost run: close the inner.
        inner->close();
      });
      inner->show_modal();
      order.push_back(L"inner ended");
      EXPECT_EQ(Form::current_modal(), dialog.get());
      EXPECT_TRUE(pw::is_enabled(main->window()) == false);  // the dialog's run still goes on
      EXPECT_TRUE(pw::is_enabled(dialog->window()));
      // Queued now but executed by the dialog's loop, once this step has returned to it.
      driver.step([&] { dialog->close(); });
    });
    dialog->show_modal();
    order.push_back(L"dialog ended");
    EXPECT_TRUE(pw::is_enabled(main->window()));
    // Leaving a run re-enables just the forms that run had disabled. Enabling all of them would
    // wake this one, which was disabled beforehand.
    EXPECT_FALSE(pw::is_enabled(other->window()));
    EXPECT_EQ(pw::get_foreground_window(), main->window());  // the parent came back to the front
    driver.step([&] { main->close(); });
  });
  main->show_modal();
  order.push_back(L"main ended");
  EXPECT_EQ(order, (Journal{L"inner ended", L"dialog ended", L"main ended"}));
  EXPECT_EQ(Form::current_modal(), nullptr);
  EXPECT_FALSE(main->is_modal());
}

TEST_F(FormsTest, EndOfModalPostedToAnotherFormEndsTheInnermostRun) {
  auto main = make(nullptr, L"Main");
  std::unique_ptr<Form> dialog;
  bool inner_ended = false;
  driver.step([&] {
    dialog = std::make_unique<Form>(main.get(), *properties, L"Dialog", &owner);
    // The message names Main's window although the dialog's loop is the one running. The loop that
    // picks it up ends, whichever form it was addressed to, so Main is still modal afterwards.
    driver.step([&] { pw::post_message(main->window(), pw::WM_END_MODAL, 0, 0); });
    dialog->show_modal();
    inner_ended = true;
    EXPECT_TRUE(main->is_modal());
    driver.step([&] { main->close(); });
  });
  main->show_modal();
  EXPECT_TRUE(inner_ended);
}

TEST_F(FormsTest, AQuitEndsEveryLevelOfModalRuns) {
  auto main = make(nullptr, L"Main");
  std::unique_ptr<Form> dialog;
  Journal ended;
  driver.step([&] {
    dialog = std::make_unique<Form>(main.get(), *properties, L"Dialog", &owner);
    // The code 3 is checked at the end, to show that the quit passed through both loops with its
    // value intact.
    driver.step([&] { pw::post_quit_message(3); });
    dialog->show_modal();
    ended.push_back(L"dialog");
  });
  main->show_modal();
  ended.push_back(L"main");
  EXPECT_EQ(ended, (Journal{L"dialog", L"main"}));
  // The quit is still there for whoever runs the next loop.
  pw::Message m;
  // get_message returns false for a quit. Had a modal loop swallowed it, Main's run would not have
  // ended, or nothing would be waiting here.
  EXPECT_FALSE(pw::get_message(m));
  EXPECT_EQ(m.wparam, 3u);
}

TEST_F(FormsTest, AnEndOfModalPostedWhileAMenuIsOpenStillEndsTheRun) {
  auto main = make(nullptr, L"Main");
  bool menu_returned = false;
  driver.step([&] {
    const pw::MenuHandle menu = pw::create_popup_menu();
    pw::append_menu(menu, pw::MF_STRING, 11, L"Item");
    // Posted before the menu opens, so the menu's own message loop takes it from the queue while
    // the modal loop is not reading. The request has to be remembered until control returns to the
    // modal loop.
    pw::post_message(main->window(), pw::WM_END_MODAL, 0, 0);
    pw::track_popup_menu(menu, pw::TPM_RETURNCMD, 10, 50, main->window());
    pw::destroy_menu(menu);
    menu_returned = true;
  });
  main->show_modal();
  EXPECT_TRUE(menu_returned);
  EXPECT_FALSE(main->is_modal());
}

TEST_F(FormsTest, AFormShownModallyAgainIsVisibleAgain) {
  auto main = make(nullptr, L"Main");
  driver.step([&] { main->close(); });
  main->show_modal();
  // Closing a modal form hides its window and does not destroy it, which is why the same object
  // can be run a second time.
  EXPECT_FALSE(pw::is_visible(main->window()));
  // Counted before the second run, which closes the form again and would add to these lines.
  EXPECT_EQ(host.lines_starting(L"Form WM_CLOSE sent\n").size(), 1u);
  EXPECT_EQ(host.lines_starting(L"WM_CLOSE received\n").size(), 1u);
  driver.step([&] {
    EXPECT_TRUE(pw::is_visible(main->window()));
    main->close();
  });
  main->show_modal();
}

TEST_F(FormsTest, ACloseThatTheFormRefusesKeepsItRunning) {
  class Stubborn : public Form {
   public:
    using Form::Form;
    // Refuses the first request and grants the second, counting both.
    bool can_close() override { return ++asked > 1; }
    int asked = 0;
  };
  Stubborn form(nullptr, *properties, L"Placed", nullptr);
  driver.step([&] { form.close(); });
  // This step can run only if the loop survived the refused close; it then asks again so that the
  // test ends.
  driver.step([&] {
    EXPECT_TRUE(pw::is_visible(form.window()));
    form.close();
  });
  form.show_modal();
  EXPECT_EQ(form.asked, 2);
}

TEST_F(FormsTest, APictureThatFailsIsReportedByTheTopFormAndClosesTheModalForms) {
  auto main = make(nullptr, L"Main");
  std::unique_ptr<Form> broken;
  driver.step([&] {
    broken = std::make_unique<Form>(main.get(), *properties, L"Broken", &owner);
    // The answer is queued ahead of show_modal, because the message box blocks inside the load.
    // Nothing in this test closes Main, so its run returning at all shows that the failure closed
    // it.
    driver.press_message_box_ok();
    broken->show_modal();  // its load reports the picture: it closes, and so does the main form
  });
  main->show_modal();
  ASSERT_EQ(driver.message_boxes().size(), 1u);
  EXPECT_EQ(driver.message_boxes()[0].caption, L"Out of memory");
  EXPECT_EQ(driver.message_boxes()[0].text, L"name=missing\nscale=1\nbase_path=inline.skin");
  EXPECT_EQ(host.lines_starting(L"Picture failed to load: missing").size(), 1u);
}

TEST_F(FormsTest, APictureIsReportedOncePerLoadButLoggedAtEveryRead) {
  // Two answers are needed: one for the box raised while make loads the form, one for the direct
  // load_image call below.
  driver.press_message_box_ok();
  driver.press_message_box_ok();
  auto broken = make(nullptr, L"Broken");
  const skinner::ImageRef again = broken->load_image(L"Background", L"");  // outside a load: reported again
  // The reference still names the picture although loading it failed, so a non-empty reference is
  // no sign of success.
  EXPECT_FALSE(again.empty());
  EXPECT_EQ(driver.message_boxes().size(), 2u);
  EXPECT_EQ(host.lines_starting(L"Picture failed to load: ").size(), 2u);
}

TEST_F(FormsTest, CopyDataWithTagZeroIsHandedToTheForm) {
  class Receiver : public Form {
   public:
    using Form::Form;
    void on_copy_data(const std::wstring& text) override { received.push_back(text); }
    Journal received;
  };
  Receiver form(nullptr, *properties, L"Placed", nullptr);
  // The length is passed explicitly because the text contains zero octets and would otherwise stop
  // after the first letter. The octets pair up as h and i in UTF-16LE, and the fifth is dropped.
  const std::string octets("h\0i\0!", 5);  // an odd count: the last octet is no character
  pw::CopyData data{0, static_cast<std::uint32_t>(octets.size()), octets.data()};
  pw::send_message(form.window(), pw::WM_COPYDATA, 0, reinterpret_cast<pw::LParam>(&data));
  // The same text under another tag must not arrive, which is why a single entry is expected.
  data.tag = 7;
  pw::send_message(form.window(), pw::WM_COPYDATA, 0, reinterpret_cast<pw::LParam>(&data));
  EXPECT_EQ(form.received, (Journal{L"hi"}));

  // A command line with characters above U+FFFF, as the second start sends it: one character each,
  // not two halves; a lone half is no character.
  form.received.clear();
  for (const std::wstring& line : {std::wstring(L"open \U0001F600 \U00010348.stat"), std::wstring(L"\u00E9")}) {
    const std::string utf16 = platform::text::to_utf16le(line);
    pw::CopyData sent{0, static_cast<std::uint32_t>(utf16.size()), utf16.data()};
    pw::send_message(form.window(), pw::WM_COPYDATA, 0, reinterpret_cast<pw::LParam>(&sent));
  }
  // The last two octets are 0xD83D in little-endian order, the first half of a surrogate pair with
  // no second half after it. It arrives as the replacement character U+FFFD.
  const std::string lone("a\0\x3D\xD8", 4);
  pw::CopyData half{0, static_cast<std::uint32_t>(lone.size()), lone.data()};
  pw::send_message(form.window(), pw::WM_COPYDATA, 0, reinterpret_cast<pw::LParam>(&half));
  EXPECT_EQ(form.received, (Journal{L"open \U0001F600 \U00010348.stat", L"\u00E9", L"a\uFFFD"}));
}

TEST_F(FormsTest, ScreenChangesRaiseTheResolutionCommand) {
  auto form = make(nullptr, L"Main");
  pw::send_message(form->window(), pw::WM_WININICHANGE, pw::SETTINGS_RESET, 0);
  pw::send_message(form->window(), pw::WM_SETTINGS_CHANGED, pw::SETTINGS_WORK_AREA, 0);
  pw::send_message(form->window(), pw::WM_WININICHANGE, pw::SETTINGS_INPUT_PANEL, 0);
  // Three messages give two commands: a reset and a new work area count as screen changes, the
  // input panel does not.
  EXPECT_EQ(owner.journal, (Journal{L"command #ScreenResolution#", L"command #ScreenResolution#"}));
}

// Writes down the calls a form makes on its menu manager, with the message's first parameter where
// there is one, so that their order can be compared. The journal belongs to the test and must
// outlive the form holding this object.
class FakeMenu : public skinner::MenuManagerImpl {
 public:
  explicit FakeMenu(Journal* journal) : m_journal(journal) {}
  void update(Form&) override { m_journal->push_back(L"update"); }
  void invalidate() override { m_journal->push_back(L"invalidate"); }
  void on_command(Form&, pw::WParam w, pw::LParam) override { m_journal->push_back(L"command " + std::to_wstring(w)); }
  void on_init_menu_popup(Form&, pw::WParam w, pw::LParam) override {
    m_journal->push_back(L"popup " + std::to_wstring(w));
  }
  void on_hotkey(Form&, pw::WParam w, pw::LParam) override { m_journal->push_back(L"hotkey " + std::to_wstring(w)); }

 private:
  Journal* m_journal;
};

TEST_F(FormsTest, TheWindowPassesMenuMessagesToItsManagerAndUpdatesItAfterMessages) {
  Journal menu;
  std::vector<skinner::MenuStyle> made;
  // Installed before the form is made, since that is when the form obtains its manager. It is
  // removed right afterwards because the lambda refers to local variables of this test.
  skinner::set_menu_manager_factory([&](skinner::MenuStyle style) {
    made.push_back(style);
    return std::make_unique<FakeMenu>(&menu);
  });
  auto form = make(nullptr, L"Main");
  skinner::set_menu_manager_factory({});
  EXPECT_EQ(made, (std::vector<skinner::MenuStyle>{skinner::MenuStyle::pocket_soft_keys}));
  EXPECT_EQ(menu, Journal{});  // no menu-bar control: the load has no bar to rebuild
  menu.clear();
  driver.run_until_idle();
  pw::send_message(form->window(), pw::WM_COMMAND, 5, 0);
  EXPECT_EQ(menu, (Journal{L"command 5"}));  // no menu-bar control: no update
  // Any control can stand as the menu bar here; being registered is what switches the updates on.
  Probe bar(*form, L"", nullptr, skinner::Control::without_kind);
  form->register_menu_main(bar);
  menu.clear();
  form->load();
  EXPECT_EQ(menu, (Journal{L"invalidate", L"update"}));  // the load rebuilds the menu at once
  menu.clear();
  pw::send_message(form->window(), pw::WM_INITMENUPOPUP, 7, 0);
  pw::send_message(form->window(), pw::WM_HOTKEY, 8, 0);
  pw::send_message(form->window(), pw::WM_ERASEBKGND, 0, 0);  // marked: no update after it
  pw::send_message(form->window(), pw::WM_TIMER, 999, 0);
  // The popup and the hotkey are each followed by an update, erasing the background adds nothing,
  // and the timer message contributes the last update alone.
  EXPECT_EQ(menu, (Journal{L"popup 7", L"update", L"hotkey 8", L"update", L"update"}));
  // The bar is declared after the form and destroyed before it, so the form must let go of it
  // first.
  form->unregister_menu_main(bar);
}

TEST_F(FormsTest, MenuMainRegistration) {
  auto form = make(nullptr, L"Main");
  Probe menu(*form, L"", nullptr, skinner::Control::without_kind);
  Probe other(*form, L"", nullptr, skinner::Control::without_kind);
  form->register_menu_main(menu);
  EXPECT_EQ(form->menu_main(), &menu);
  // A death test runs its statement in a child process, so the failed registration leaves this
  // form as it was and the first menu can still be unregistered below.
  EXPECT_DEATH(form->register_menu_main(other), "Gluck: Menu main is already exists @ Form::register_menu_main");
  EXPECT_DEATH(form->unregister_menu_main(other), "Gluck: Menus do not match @ Form::unregister_menu_main");
  form->unregister_menu_main(menu);
  EXPECT_EQ(form->menu_main(), nullptr);
}

TEST_F(FormsTest, AMissingFormOrControlEndsTheProcessThroughTheFatalReport) {
  // The lookup fails before a window is of any use, and the report names both the form and the
  // function that searched. The wildcard leaves the text between them open.
  EXPECT_DEATH(make(nullptr, L"Nowhere"), "Gluck: no form Nowhere in the skin .* @ find_in_tree_with_exception2");
  auto form = make(nullptr, L"Lonely");
  EXPECT_DEATH(
      {
        Probe stray(*form, L"btnGone", nullptr);
        stray.load();
      },
      "Gluck: btnGone @ find_in_tree_with_exception\n");
}

}  // namespace
}  // namespace montaro::testing
