// The kind of device the program runs on, asked of the window system once and kept for the
// process (the menus, buttons, key handling and layouts all follow it), and the screen and work
// area that forms are placed in.
#pragma once

#include "ui/Point.h"

namespace skinner {

// Asks the window system's platform type, logs it, and answers whether it is a Smartphone.
bool query_platform_is_smartphone();
// The first answer of query_platform_is_smartphone, kept.
bool is_smartphone();
// Kept from the first call: true on a Smartphone, else when the system's major version is above 4.
bool has_soft_keys();
bool uses_toolbar_menu();
// Forgets the kept answers, so that the next question asks again. For a process that starts a
// new window session on another device (the tests run both kinds in one process).
void forget_device_kind();

Point get_screen_size();
struct WorkArea {
  Point origin;
  Point size;
};
// The screen less its top and bottom bars with the input panel down: 26 pixels each (52 on a
// screen 480 or 640 wide) on a device with an input panel (a touch screen); else a height set by
// the screen width (20 at 176, 27 at 240, 40 at 352, 54 at 480, none otherwise). The program, the
// skin viewer and the skin linter all place forms in it.
WorkArea work_area_of(Point screen, bool has_input_panel);
// The work area of the running screen and, when `use_input_panel` and the panel is up, less the
// panel.
WorkArea get_work_area(bool use_input_panel);

// Whether forms paint straight into their window, without a back buffer: the DWORD "Flicker"
// under HKEY_CURRENT_USER\Software\Kelvora exists and is not zero. Read at each form window's
// construction.
bool read_flicker_setting();

}  // namespace skinner
