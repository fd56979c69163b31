// A skin host over the running window system: the device's screen and work area, its kind and the
// open forms. Programs and tools add the language dictionary they want.
#pragma once

#include "platform/window/Window.h"
#include "ui/Device.h"
#include "ui/Form.h"
#include "ui/SkinHost.h"

namespace skinner {

class WindowSkinHost : public SkinHost {
 public:
  platform::gfx::Size screen_size() const override { return platform::window::screen_size(); }
  platform::gfx::Size work_area_size() const override {
    const WorkArea area = get_work_area(true);
    return platform::gfx::Size{area.size.x, area.size.y};
  }
  bool is_smartphone() const override { return skinner::is_smartphone(); }
  void reload_forms(Properties& handle) override { reload_forms_of(handle); }
};

}  // namespace skinner
