// Runs the lookups a program makes on a loaded skin, over every name the skin holds: the variant
// choice of each form, every value of each chosen variant, of its controls and of every kind
// through the typed lookups, absent keys, and the child queries. Only names the skin holds are
// asked for, because a missing form, control or kind ends the program by design. Used to show
// that damaged skins that pass the loader's check are safe to use.
#pragma once

#include <string>
#include <vector>

#include "ui/Properties.h"

namespace montaro::testing {

inline std::vector<std::wstring> value_keys(const skinner::CompiledSkin& image, skinner::Offset node) {
  std::vector<std::wstring> keys{L"Absent"};
  for (skinner::format::ValueType t : skinner::format::all_value_types)
    image.walk(image.value_root(node, t), [&](skinner::Offset v) { keys.push_back(image.node_name(v)); });
  return keys;
}

inline void read_every_type(const skinner::Properties& skin, const std::wstring& kind, const std::wstring& control,
                            const std::wstring& form, const std::vector<std::wstring>& keys) {
  for (const std::wstring& key : keys) {
    (void)skin.get_int(kind, control, form, key, 1);
    (void)skin.get_int_raw(kind, control, form, key, 1);
    (void)skin.get_point(kind, control, form, key, {1, 2});
    (void)skin.get_string(kind, control, form, key, L"default");
    (void)skin.get_color(kind, control, form, key, {});
    (void)skin.find_image_text(kind, control, form, key);
    (void)skin.find_font_text(kind, control, form, key);
  }
}

inline void exercise_skin(const skinner::Properties& skin) {
  const skinner::CompiledSkin* image = skin.impl().image();
  if (image == nullptr) return;
  std::vector<std::wstring> forms;
  image->walk(image->forms_root(), [&](skinner::Offset at) { forms.push_back(image->node_name(at)); });
  for (const std::wstring& form : forms) {
    const skinner::Offset variant = skin.impl().choose_variant(form);
    if (variant == 0) continue;
    (void)skin.get_kind(form, form);
    read_every_type(skin, L"", form, form, value_keys(*image, variant));
    const std::int32_t count = skin.child_count(form);
    for (std::int32_t i = 0; i < count; ++i) {
      const skinner::Properties::ChildEntry child = skin.child_entry(form, i);
      const std::wstring kind = skin.get_kind(form, child.name);
      read_every_type(skin, kind, child.name, form, value_keys(*image, image->control_at(variant, i)));
    }
  }
  image->walk(image->kinds_root(), [&](skinner::Offset at) {
    read_every_type(skin, image->node_name(at), L"", L"", value_keys(*image, at));
  });
}

}  // namespace montaro::testing
