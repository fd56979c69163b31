/*
 * Each factory here answers null whatever it is given, and both setters ignore their arguments, so
 * a caller has to test the pointer before it uses the widget.
 */
#include "app/ReceiverWidgets.h"

namespace app {

std::unique_ptr<skinner::Control> make_speedometer(skinner::Container&, const std::wstring&) { return nullptr; }
std::unique_ptr<skinner::Control> make_gps_state(skinner::Container&, const std::wstring&) { return nullptr; }
std::unique_ptr<skinner::Control> make_gps_state_text(skinner::Container&, const std::wstring&) { return nullptr; }
std::unique_ptr<skinner::Control> make_sky_view(skinner::Container&, const std::wstring&) { return nullptr; }

void set_max_speed(skinner::Control*, double) {}
void show_satellites(skinner::Control*, gps::Driver*) {}

}  // namespace app
