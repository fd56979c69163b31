// Makes every form of a loaded skin on a headless session as the program makes its forms, with
// every widget type registered, loads it and lets the session lay it out and paint it; the message
// boxes of missing pictures are answered. Used to show that what passes the skin check is also
// safe to show, by the painting tests and the skin fuzz target.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/window/Headless.h"
#include "platform/window/Overlays.h"
#include "ui/Form.h"
#include "ui/Properties.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/DisplayControls.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Frame.h"
#include "ui/widgets/ListControls.h"

namespace montaro::testing {

inline void register_every_widget_type() {
  skinner::register_button_controls();
  skinner::register_display_controls();
  skinner::register_edit_control();
  skinner::register_frame_control();
  skinner::register_list_controls();
}

// The names of the skin's forms that have a variant for its host's screen and device kind (a
// form without one is fatal by design), each once.
inline std::vector<std::wstring> forms_with_a_variant(const skinner::Properties& skin) {
  std::vector<std::wstring> out;
  const skinner::CompiledSkin* image = skin.impl().image();
  if (image == nullptr) return out;
  std::vector<std::wstring> names;
  image->walk(image->forms_root(), [&](skinner::Offset at) { names.push_back(image->node_name(at)); });
  for (const std::wstring& name : names)
    if (std::find(out.begin(), out.end(), name) == out.end() && skin.impl().choose_variant(name) != 0)
      out.push_back(name);
  return out;
}

// Presses OK on each message box that is open when the session would block.
inline void answer_message_boxes(platform::window::TestDriver& driver) {
  driver.step([&driver] {
    platform::window::MessageBoxOverlay* box = driver.open_message_box();
    if (box == nullptr) return;  // a real block: the driver reports it when it comes again
    box->press(platform::window::IDOK);
    answer_message_boxes(driver);
  });
}

// Shows each form of `skin` on the driver's session in turn; answers how many it showed.
inline int paint_every_form(skinner::Properties& skin, platform::window::TestDriver& driver) {
  int shown = 0;
  for (const std::wstring& name : forms_with_a_variant(skin)) {
    answer_message_boxes(driver);
    skinner::Form form(nullptr, skin, name, nullptr);
    form.load();
    driver.run_until_idle();
    (void)driver.screen();
    ++shown;
  }
  return shown;
}

}  // namespace montaro::testing
