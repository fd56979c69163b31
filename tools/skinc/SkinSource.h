// The readable source form of a skin: one XML file (UTF-8) with the skin's name, its design
// resolutions, its kinds and its forms with their controls, every value written with its type:
//
//   <skin name="Outdoor">
//     <resolution width="240" height="320"/>
//     <kind name="Button" base="Base">
//       <image key="Normal">0 0 4 4 12 12 16 16 stretch button</image>
//     </kind>
//     <form name="Main" kind="Form">
//       <pair key="Size" x="240" y="294"/>
//       <control name="btnOk" type="Button" kind="Button">
//         <string key="Text">OK</string>
//       </control>
//     </form>
//   </skin>
//
// Value elements: int, bool (true/false/1/0, stored as an int), pair (x, y), string, image, font
// (their text is the element's text, kept exactly as written) and color (r, g, b).
#pragma once

#include <string>
#include <string_view>

#include "tools/skinc/SkinModel.h"

namespace skinc {

// Reads a source held in memory; `file` names it in messages. Errors (with the line) go to
// `diagnostics`. Every part with a name is kept despite errors in its values, so that the checks
// after reading report their errors in the same run. False only when the text is not XML with a
// <skin> root, which leaves nothing to check.
bool read_source(std::string_view xml, const std::string& file, Skin& out, Diagnostics& diagnostics);

// The source text of a model, in the layout the dumper prints.
std::string write_source(const Skin& skin);

}  // namespace skinc
