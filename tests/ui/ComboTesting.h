// Shared pieces of the combo box tests: a skin with a box kind, its value frame, drop button,
// drop-down form and list (with cell borders, an indent and item looks), and an owner that records
// the selection and item events; a fixture with that skin's main form.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tests/ui/FormTesting.h"
#include "ui/Form.h"

namespace montaro::testing {

inline const char* const combo_skin = R"(
<skin name="Combos">
  <resolution width="240" height="320"/>
  <kind name="Combo">
    <string key="ButtonKind">ComboButton</string>
    <string key="EditKind">ComboValue</string>
    <string key="ListKind">ComboList</string>
    <string key="DropdownForm">ComboDrop</string>
    <pair key="DropdownSize" x="0" y="120"/>
    <int key="ButtonWidth">20</int>
  </kind>
  <kind name="ComboButton"><int key="ZOrder">1</int></kind>
  <kind name="ComboValue"><int key="ZOrder">0</int></kind>
  <kind name="ComboList">
    <int key="ItemHeight">20</int>
    <int key="Indent">30</int>
    <pair key="BorderMin" x="4" y="3"/>
    <pair key="BorderMax" x="6" y="5"/>
    <font key="ItemNormal">10 1 0 0 DejaVu Sans</font>
    <color key="ItemNormal" r="10" g="20" b="30"/>
    <color key="ItemSelection" r="200" g="0" b="0"/>
    <pair key="Size" x="100" y="120"/>
    <string key="AnchorX">BOTH_SIDE</string>
    <string key="AnchorY">BOTH_SIDE</string>
  </kind>
  <form name="ComboList"><pair key="Size" x="100" y="120"/></form>
  <form name="ComboDrop"><pair key="Size" x="100" y="120"/></form>
  <form name="Main"><pair key="Size" x="176" y="160"/><int key="StartPosition">3</int></form>
</skin>
)";

class ComboRecorder : public OwnerRecorder {
 public:
  void on_focus_changed() override {}
  void on_selection_changed(skinner::Control* sender) override { journal.push_back(L"selection " + (sender ? sender->name() : L"-")); }
  void on_item_clicked(skinner::Control* sender, const skinner::CellInfo& cell) override {
    journal.push_back(L"item " + std::to_wstring(cell.row) + L" " + (sender ? sender->name() : L"-"));
  }
  void on_popup_closed(skinner::Control* sender) override {
    OwnerRecorder::on_popup_closed(sender);
    if (when_closed) std::exchange(when_closed, {})();
  }
  std::function<void()> when_closed;  // runs once, at the next closing of a drop-down
};

// The form "Main" of the combo skin, loaded, with the recorder as its owner.
class ComboFormTest : public FormTest {
 protected:
  explicit ComboFormTest(const pw::Config& config = pw::Config{}) : FormTest(config) {}
  void SetUp() override {
    use_skin(combo_skin);
    form = std::make_unique<skinner::Form>(nullptr, *properties, L"Main", &owner);
    form->load();
    driver.run_until_idle();
  }

  ComboRecorder owner;
  std::unique_ptr<skinner::Form> form;
};

}  // namespace montaro::testing
