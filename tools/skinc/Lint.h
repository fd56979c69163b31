// Checks a compiled skin against what a program asks of it. Every form, control or kind the
// program names and the skin lacks ends the program at run time, and so does a form none of whose
// variants fits the screen; lint finds these before a user does. It also warns about the two traps
// of form variants: every form whose name begins with the asked-for name competes (so "Map" is
// fought over by "MapSettings"), and among variants of equal size the tree's shape decides.
//
// The list of names, one a line ('#' starts a comment):
//   form NAME
//   control FORM NAME
//   kind NAME
// Forms that a skin names itself through "DropdownForm" and "FormTemplate" are asked for too, and
// the kinds named by the kind keys of the widgets ("ButtonKind", "KindGrid" ...) must exist.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "tools/skinc/SkinModel.h"

namespace skinc {

struct NameList {
  std::vector<std::wstring> forms;
  std::vector<std::pair<std::wstring, std::wstring>> controls;  // (form, control)
  std::vector<std::wstring> kinds;
};

struct LintOptions {
  // The screens to check; empty: the skin's own resolution table.
  std::vector<platform::gfx::Size> screens;
  // The device kinds to check: false = Pocket PC, true = Smartphone.
  std::vector<bool> devices = {false, true};
};

bool parse_name_list(std::string_view text, const std::string& file, NameList& out, Diagnostics& diagnostics);

// The work area of a screen on a device kind, as the program and skin-view place forms in it.
platform::gfx::Size work_area(platform::gfx::Size screen, bool smartphone);

void lint_skin(const std::vector<std::uint8_t>& image, const std::string& file, const NameList& names,
               const LintOptions& options, Diagnostics& diagnostics);

}  // namespace skinc
