// Shared pieces of the form tests: a headless window session for one device, a skin compiled from
// a source text, a probe control that records what reaches it and paints a solid block, and an
// owner listener that records the events that bubbled up to it.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/Headless.h"
#include "tests/support/SkinFakes.h"
#include "tests/support/SkinSources.h"
#include "ui/Canvas.h"
#include "ui/Container.h"
#include "ui/Device.h"
#include "ui/Form.h"
#include "ui/Properties.h"

namespace montaro::testing {

namespace pw = platform::window;
using skinner::Point;

using Journal = std::vector<std::wstring>;

// Records every call as "name:what" into the journal; paints its rectangle in its colour.
class Probe : public skinner::Control {
 public:
  Probe(skinner::Container& owner, const std::wstring& name, Journal* journal, Kind kind = from_skin)
      : Control(owner, name, kind), m_journal(journal) {}

  void note(const std::wstring& what) {
    if (m_journal) m_journal->push_back(name() + L":" + what);
  }
  static std::wstring at(Point p) { return std::to_wstring(p.x) + L"," + std::to_wstring(p.y); }

  void on_focus_gained() override { note(L"focus+"), Control::on_focus_gained(); }
  void on_focus_lost() override { note(L"focus-"), Control::on_focus_lost(); }
  void on_pointer_down(Point p, bool d) override { note(L"down " + at(p) + (d ? L" double" : L"")); }
  void on_pointer_up(Point p, bool) override { note(L"up " + at(p)); }
  void on_context_down(Point p, bool) override { note(L"context-down " + at(p)); }
  void on_context_up(Point p, bool) override { note(L"context-up " + at(p)); }
  void on_middle_down(Point p, bool) override { note(L"middle-down " + at(p)); }
  void on_middle_up(Point p, bool) override { note(L"middle-up " + at(p)); }
  void on_pointer_leave() override { note(L"leave"); }
  bool on_char(const std::wstring& text) override {
    note(L"char " + text);
    return accept_chars;
  }
  bool on_key_down(skinner::KeyCode k) override {
    note(L"key " + std::to_wstring(k));
    return accept_keys;
  }
  bool on_key_up(skinner::KeyCode k) override {
    note(L"keyup " + std::to_wstring(k));
    return false;
  }
  void on_timer(std::uintptr_t) override { ++ticks; }
  void on_visible_changed(bool v, bool) override { note(std::wstring(L"visible ") + (v ? L"1" : L"0")); }
  void on_enabled_changed(bool e, bool) override { note(std::wstring(L"enabled ") + (e ? L"1" : L"0")); }
  Point preferred_size() const override { return preferred ? *preferred : Control::preferred_size(); }
  void paint(skinner::Canvas& canvas, Point origin, Point size) override {
    ++paints;
    canvas.fill_rect(position(), this->size(), colour);
    Control::paint(canvas, origin, size);
  }

  bool accept_chars = false;
  bool accept_keys = false;
  std::optional<Point> preferred;
  int ticks = 0;
  int paints = 0;
  skinner::Color colour{200, 0, 0, 255};

 private:
  Journal* m_journal;
};

// The listener at the top of a form: records the events that bubbled up.
class OwnerRecorder : public skinner::ForwardingListener {
 public:
  void on_click(skinner::Control* sender, const skinner::ClickInfo&) override {
    journal.push_back(L"click " + (sender ? sender->name() : L"-"));
  }
  void on_command(const std::wstring& command) override { journal.push_back(L"command " + command); }
  void on_focus_changed() override { journal.push_back(L"focus-changed"); }
  void on_popup_closed(skinner::Control* sender) override {
    journal.push_back(L"popup-closed " + (sender ? sender->name() : L"-"));
  }
  Journal journal;

 protected:
  skinner::Listener* next() const override { return nullptr; }
};

// A device kind for the tests that run on each kind: a Pocket PC and a Smartphone at their usual
// screen sizes (240 x 320 and 176 x 220).
struct DeviceKind {
  const char* name;
  pw::Config config;
};

inline void PrintTo(const DeviceKind& d, std::ostream* os) { *os << d.name; }

inline auto both_device_kinds() {
  return ::testing::Values(DeviceKind{"PocketPC", pw::Config::pocket_pc()},
                           DeviceKind{"Smartphone", pw::Config::smartphone()});
}

inline std::string device_kind_name(const ::testing::TestParamInfo<DeviceKind>& info) { return info.param.name; }

// A window session for one device kind and a skin; "Probe" entries of the skin make probes.
class FormTest : public ::testing::Test {
 protected:
  explicit FormTest(const pw::Config& config = pw::Config{}) : driver((skinner::forget_device_kind(), config)) {
    driver.on_failure([](const std::string& what) { ADD_FAILURE() << what; });
    skinner::register_skin_control_type(L"Probe", [this](skinner::Container& owner, const std::wstring& name) {
      return std::make_unique<Probe>(owner, name, &journal);
    });
  }
  ~FormTest() override {
    skinner::register_skin_control_type(L"Probe", {});
    skinner::forget_device_kind();
  }

  void use_skin(const std::string& xml) {
    host.screen = {driver.session().config().screen.width, driver.session().config().screen.height};
    properties = skinner::Properties::create_from_image(host, compile_skin(xml), L"inline.skin", host.screen);
    ASSERT_TRUE(properties->has_skin());
  }

  Probe& probe(skinner::Container& c, const wchar_t* name) {
    auto* p = dynamic_cast<Probe*>(c.find_control(name));
    EXPECT_NE(p, nullptr) << "no probe ";
    return *p;
  }

  // The journal entries that start with `prefix`, and forgets them all.
  Journal take(const std::wstring& prefix = L"") {
    Journal out;
    for (const auto& e : journal)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    journal.clear();
    return out;
  }

  pw::TestDriver driver;
  FakeSkinHost host;
  std::unique_ptr<skinner::Properties> properties;
  Journal journal;
};

}  // namespace montaro::testing
