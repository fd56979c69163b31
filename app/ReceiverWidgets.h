// The receiver widgets the pages and the scanner show: the speedometer needle, the receiver state
// picture and text, and the sky view. They are made here, in one place, under their skin names.
#pragma once

#include <memory>
#include <string>

#include "base/DateTime.h"
#include "gps/Driver.h"
#include "ui/Container.h"
#include "ui/Control.h"

namespace app {

// Null while no widget class of that kind is available; the page then shows the skin's own
// controls of that name, if any.
std::unique_ptr<skinner::Control> make_speedometer(skinner::Container& owner, const std::wstring& name);
std::unique_ptr<skinner::Control> make_gps_state(skinner::Container& owner, const std::wstring& name);
std::unique_ptr<skinner::Control> make_gps_state_text(skinner::Container& owner, const std::wstring& name);
std::unique_ptr<skinner::Control> make_sky_view(skinner::Container& owner, const std::wstring& name);

// The speedometer's full scale in metres per second.
void set_max_speed(skinner::Control* speedometer, double metres_per_second);
// The sky view copies the driver's satellites (none for a null driver) and repaints.
void show_satellites(skinner::Control* sky_view, gps::Driver* driver);

}  // namespace app
