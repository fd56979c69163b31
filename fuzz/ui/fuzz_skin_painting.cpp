// Any bytes as a compiled skin that passes the loader's check: every form of it made with every
// widget type on a Pocket PC and on a Smartphone (headless), laid out and painted. Names of kinds
// and forms that a skin value hands to a widget must exist, because a missing one ends the program
// by design; a skin that names a missing one is only loaded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/Headless.h"
#include "tests/support/SkinFakes.h"
#include "tests/support/SkinPainting.h"
#include "ui/Device.h"
#include "ui/Properties.h"

namespace {

namespace pw = platform::window;
using skinner::Offset;

// The string keys whose value the widgets take as a kind name, and as a form name.
bool names_a_kind(const std::wstring& key) { return key.find(L"Kind") != std::wstring::npos; }
bool names_a_form(const std::wstring& key) { return key == L"FormTemplate" || key == L"DropdownForm"; }

// False when a value names a kind the skin lacks or a form without a variant for this device.
bool names_only_what_exists(const skinner::Properties& skin) {
  const skinner::PropertiesImpl& impl = skin.impl();
  const skinner::CompiledSkin* image = impl.image();
  if (image == nullptr) return false;
  bool ok = true;
  const auto check_values = [&](Offset node) {
    image->walk(image->value_root(node, skinner::format::ValueType::string), [&](Offset v) {
      const std::wstring key = image->node_name(v);
      if (!names_a_kind(key) && !names_a_form(key)) return;
      const std::wstring text = impl.text_of(v);
      if (text.empty()) return;
      if (names_a_kind(key) && image->find(image->kinds_root(), skinner::NameKey(text)) == 0) ok = false;
      if (names_a_form(key) && impl.choose_variant(text) == 0) ok = false;
    });
  };
  image->walk(image->kinds_root(), check_values);
  image->walk(image->forms_root(), [&](Offset form) {
    check_values(form);
    for (std::int32_t i = 0; i < image->control_count(form); ++i) check_values(image->control_at(form, i));
  });
  return ok;
}

void paint_on(const pw::Config& config, const std::vector<std::uint8_t>& bytes) {
  skinner::forget_device_kind();
  pw::TestDriver driver(config);
  driver.on_failure([](const std::string&) {});  // a loop that would block is unwound; nothing more
  montaro::testing::FakeSkinHost host;
  host.screen = config.screen;
  host.smartphone = config.is_smartphone();
  const skinner::WorkArea work = skinner::get_work_area(true);
  host.work_area = {work.size.x, work.size.y};
  const auto skin = skinner::Properties::create_from_image(host, bytes, L"fuzz.skin", host.screen);
  if (skin->has_skin() && names_only_what_exists(*skin)) (void)montaro::testing::paint_every_form(*skin, driver);
  skinner::forget_device_kind();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (montaro::testing::register_every_widget_type(), true);
  (void)registered;
  const std::vector<std::uint8_t> bytes(data, data + size);
  paint_on(pw::Config::pocket_pc(), bytes);
  paint_on(pw::Config::smartphone(), bytes);
  return 0;
}
