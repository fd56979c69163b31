// What a skinned widget looks like in one state: a picture, a font and a text colour read from one
// skin key, and the four looks of a button-like widget. Also the name tables of the skin's
// alignment words.
#pragma once

#include <string>
#include <string_view>

#include "ui/Alignment.h"
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/NameTable.h"
#include "ui/SkinImage.h"

namespace skinner {

class Control;

// One visual state of a widget.
struct Look {
  Look() : font(1.0) {}
  // Picture, font and colour of one skin key of the control; each missing one is the default's,
  // or without a default an empty picture, an empty font of scale 1.0 and black. A picture that
  // fails to load is reported to the form.
  Look(const Control& control, std::wstring_view key, const Look* fallback);

  ImageRef picture;
  FontRef font;
  Color colour;
};

struct ButtonLooks {
  ButtonLooks() = default;
  // Normal, then Pressed, Highlighted and Disabled with Normal as their default, under the prefix.
  ButtonLooks(const Control& control, const std::wstring& prefix);

  Look normal;
  Look pressed;
  Look highlighted;
  Look disabled;
};

// "LEFT", "CENTER", "RIGHT" and "TOP", "VCENTER", "BOTTOM" (HAlignment, VAlignment).
extern const NameEntry halignment_names[];
extern const NameEntry valignment_names[];

// The control's skin "HAlignment" or "VAlignment" word; `fallback` when the key is missing or the
// word is not in its table.
HAlignment read_horizontal_alignment(const Control& control, HAlignment fallback);
VAlignment read_vertical_alignment(const Control& control, VAlignment fallback);

}  // namespace skinner
