// The looks of skinned widgets and the skin's alignment words.
#include "ui/widgets/Look.h"

#include "ui/Container.h"
#include "ui/Control.h"
#include "ui/Properties.h"

namespace skinner {

// Reads from the skin what widgets draw with: a picture, font and colour for each state, and
// alignment words turned into enum values. A button's Normal look is read first, because the other
// three states borrow from it whatever their own keys leave out. The alignment readers search the
// two tables here, whose last row has a null name to mark the end, since no length is passed
// along.
const NameEntry halignment_names[] = {
    {static_cast<std::uint32_t>(HAlignment::LEFT), "LEFT", nullptr},
    {static_cast<std::uint32_t>(HAlignment::CENTER), "CENTER", nullptr},
    {static_cast<std::uint32_t>(HAlignment::RIGHT), "RIGHT", nullptr},
    {0, nullptr, nullptr},
};

const NameEntry valignment_names[] = {
    {static_cast<std::uint32_t>(VAlignment::TOP), "TOP", nullptr},
    {static_cast<std::uint32_t>(VAlignment::VCENTER), "VCENTER", nullptr},
    {static_cast<std::uint32_t>(VAlignment::BOTTOM), "BOTTOM", nullptr},
    {0, nullptr, nullptr},
};

Look::Look(const Control& control, std::wstring_view key, const Look* fallback) : font(1.0) {
  const Properties& props = control.get_properties();
  const std::wstring& owner = control.owner().name();
  // The default's picture is taken only when the skin has no entry for the key. An entry that is
  // present decides the picture, even if loading it fails.
  if (const auto text = props.find_image_text(control.kind_path(), control.name(), owner, key)) {
    picture = control.get_image(key, L"");
  } else if (fallback) {
    picture = fallback->picture;
  }
  if (props.find_font_text(control.kind_path(), control.name(), owner, key))
    font = control.get_font(key, L"");
  else if (fallback)
    font = fallback->font;
  colour = control.get_color(key, fallback ? fallback->colour : Color{});
}

// Members are initialised in the order the struct declares them, so normal must stay declared
// first: the other three read it through the pointer while they are being built.
ButtonLooks::ButtonLooks(const Control& control, const std::wstring& prefix)
    : normal(control, prefix + L"Normal", nullptr),
      pressed(control, prefix + L"Pressed", &normal),
      highlighted(control, prefix + L"Highlighted", &normal),
      disabled(control, prefix + L"Disabled", &normal) {}

HAlignment read_horizontal_alignment(const Control& control, HAlignment fallback) {
  const auto h = find_name(halignment_names, control.get_string(L"HAlignment", L""));
  // Presence is tested before the value is read, so a word whose enum value is 0 still counts as
  // found.
  return h ? static_cast<HAlignment>(*h) : fallback;
}

VAlignment read_vertical_alignment(const Control& control, VAlignment fallback) {
  const auto v = find_name(valignment_names, control.get_string(L"VAlignment", L""));
  return v ? static_cast<VAlignment>(*v) : fallback;
}

}  // namespace skinner
