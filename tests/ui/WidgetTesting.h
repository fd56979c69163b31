// Shared pieces of the widget tests: a form of an inline skin whose widgets are made in code, as
// the program's forms make them, and an owner that records the scroll and text events.
#pragma once

#include <memory>
#include <string>

#include "tests/ui/FormTesting.h"
#include "ui/Form.h"

namespace montaro::testing {

namespace gfx = platform::gfx;

class WidgetOwner : public OwnerRecorder {
 public:
  void on_focus_changed() override {}
  void on_scroll(skinner::Control* sender) override { journal.push_back(L"scroll " + sender->name()); }
  void on_text_changed(skinner::Control* sender) override { journal.push_back(L"text " + sender->name()); }
};

class WidgetFormTest : public FormTest {
 protected:
  explicit WidgetFormTest(const pw::Config& config = pw::Config{}) : FormTest(config) {}
  ~WidgetFormTest() override { widgets_gone(); }

  // Makes the form "F" of the skin; `make` then builds the widgets before the form loads.
  template <typename Make>
  void open(const std::string& xml, Make make) {
    // Beside the test skin, where its pictures are.
    host.screen = {driver.session().config().screen.width, driver.session().config().screen.height};
    properties = skinner::Properties::create_from_image(host, compile_skin(xml),
                                                        (test_skins_dir() / "widgets.skin").wstring(), host.screen);
    ASSERT_TRUE(properties && properties->has_skin());
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"F", &owner);
    make(*form);
    form->load();
    driver.run_until_idle();
  }
  // The widgets made by code go before their form.
  virtual void widgets_gone() {}

  gfx::Point screen(skinner::Point p) const { return pw::client_to_screen(form->window(), p); }
  gfx::Point centre_of(const skinner::Control& c) const {
    return screen(skinner::Point{c.position().x + c.size().x / 2, c.position().y + c.size().y / 2});
  }
  // Pointer input, handled at once.
  void press(gfx::Point p) { driver.pointer_down(p), driver.run_until_idle(); }
  void release(gfx::Point p) { driver.pointer_up(p), driver.run_until_idle(); }
  void move(gfx::Point p) { driver.pointer_move(p), driver.run_until_idle(); }
  // Lets `ms` pass in steps of 10 ms, running what falls due.
  void pass(int ms) {
    for (int t = 0; t < ms; t += 10) {
      driver.advance(10);
      driver.run_until_idle();
    }
  }

  WidgetOwner owner;
  std::unique_ptr<skinner::Form> form;
};

}  // namespace montaro::testing
