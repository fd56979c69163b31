// Shared pieces of the menu and button tests: the test skin's "Buttons" form on one device kind,
// with its menu controls made by code the way the program's forms make them, a form that records
// the keys that reach it, and an owner that records what bubbled up and fills the "menuTools"
// sub-menu when it opens.
#pragma once

#include <memory>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/ui/FormTesting.h"
#include "ui/Menu.h"
#include "ui/MenuBars.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ButtonImpl.h"

namespace montaro::testing {

namespace gfx = platform::gfx;

// Records the commands and clicks that bubbled up; fills "menuTools" with two entries.
class MenuOwner : public OwnerRecorder {
 public:
  void on_focus_changed() override {}
  void on_menu_popup(skinner::MenuItem* item, std::int32_t) override {
    journal.push_back(L"popup " + item->command);
    if (item->command != L"menuTools") return;
    skinner::MenuItem in(L"cmdZoomIn", L"Zoom &in");
    in.shortcut = L"+";
    skinner::MenuItem out(L"cmdZoomOut", L"Zoom out");
    out.check_mark = 1;
    item->children.push_back(in);
    item->children.push_back(out);
  }
};

// Keeps the keys that reach the form.
class KeyForm : public skinner::Form {
 public:
  using Form::Form;
  bool on_key_down(skinner::KeyCode key) override {
    keys.push_back(L"down " + std::to_wstring(key));
    return Form::on_key_down(key);
  }
  bool on_key_up(skinner::KeyCode key) override {
    keys.push_back(L"up " + std::to_wstring(key));
    return Form::on_key_up(key);
  }
  Journal keys;
};

// The "Buttons" form of the test skin, with its menu bar marker and two menu controls.
class ButtonsFormTest : public FormTest {
 protected:
  explicit ButtonsFormTest(const pw::Config& config) : FormTest(config) {
    skinner::install_menu_managers();
    skinner::register_button_controls();
  }
  ~ButtonsFormTest() override {
    close_form();
    skinner::set_menu_manager_factory({});
    skinner::register_skin_control_type(L"Button", {});
    skinner::register_skin_control_type(L"ButtonSystem", {});
  }

  void open(bool with_menu = true) {
    host.screen = {driver.session().config().screen.width, driver.session().config().screen.height};
    host.smartphone = driver.session().config().is_smartphone();
    const skinner::WorkArea work = skinner::get_work_area(true);
    host.work_area = {work.size.x, work.size.y};
    properties = skinner::Properties::create(host, (test_skins_dir() / "test.skin").wstring(), host.screen);
    ASSERT_TRUE(properties && properties->has_skin());
    form = std::make_unique<KeyForm>(nullptr, *properties, L"Buttons", &owner);
    if (with_menu) {
      menu_main = std::make_unique<skinner::ControlMenuMain>(*form);
      tools = std::make_unique<skinner::MenuMainSubMenu>(*form, L"menuTools", L"&Tools", 10, L"");
      view = std::make_unique<skinner::MenuMainButton>(*form, L"menuView", L"View", 20, L"");
    }
    form->load();
    driver.run_until_idle();
    owner.journal.clear();  // every rebuild lets the sub-menu's owner fill it
  }

  // The bar is rebuilt after the next window message that is not a paint: a change made outside
  // the form's messages (as a test makes it) shows after one.
  void pump() {
    pw::post_message(form->window(), pw::WM_NULL, 0, 0);
    driver.run_until_idle();
  }

  // The code-made controls go first, as in the program's forms.
  void close_form() {
    view.reset();
    tools.reset();
    menu_main.reset();
    form.reset();
  }

  skinner::ControlButton& button(const wchar_t* name) {
    auto* b = dynamic_cast<skinner::ControlButton*>(form->find_control(name));
    EXPECT_NE(b, nullptr) << "no button";
    return *b;
  }
  pw::BarHandle bar() const { return pw::get_menu_bar(form->window()); }
  // The screen point at the centre of a control.
  gfx::Point centre_of(const skinner::Control& c) const {
    return pw::client_to_screen(form->window(), gfx::Point{c.position().x + c.size().x / 2,
                                                           c.position().y + c.size().y / 2});
  }
  // The owner's journal, forgotten.
  Journal events() {
    Journal out;
    out.swap(owner.journal);
    return out;
  }
  // The texts of the last menu shown, at every depth ("-" for a separator).
  std::vector<std::wstring> last_menu_texts() const {
    std::vector<std::wstring> out;
    if (driver.menus_shown().empty()) return out;
    for (const auto& item : driver.menus_shown().back().items)
      out.push_back(std::wstring(static_cast<std::size_t>(item.depth) * 2, L' ') +
                    ((item.info.flags & pw::MF_SEPARATOR) ? L"-" : item.info.text));
    return out;
  }

  MenuOwner owner;
  std::unique_ptr<KeyForm> form;
  std::unique_ptr<skinner::ControlMenuMain> menu_main;
  std::unique_ptr<skinner::MenuMainSubMenu> tools;
  std::unique_ptr<skinner::MenuMainButton> view;
};


}  // namespace montaro::testing
