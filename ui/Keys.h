// The framework's own key codes, which widgets compare against instead of the window system's
// virtual keys, and the state of the modifier keys.
#pragma once

#include <cstdint>

namespace skinner {

using KeyCode = std::int32_t;

namespace key {
inline constexpr KeyCode none = 0;
inline constexpr KeyCode shift = 1;
inline constexpr KeyCode control = 2;
inline constexpr KeyCode alt = 3;
inline constexpr KeyCode left = 4;
inline constexpr KeyCode right = 5;
inline constexpr KeyCode up = 6;
inline constexpr KeyCode down = 7;
inline constexpr KeyCode escape = 8;
inline constexpr KeyCode enter = 9;
inline constexpr KeyCode space = 10;
inline constexpr KeyCode backspace = 11;
inline constexpr KeyCode del = 12;
inline constexpr KeyCode insert = 13;
inline constexpr KeyCode home = 14;
inline constexpr KeyCode end = 15;
inline constexpr KeyCode page_down = 16;
inline constexpr KeyCode page_up = 17;
inline constexpr KeyCode tab = 18;
inline constexpr KeyCode apps = 19;
inline constexpr KeyCode letter_a = 20;  // 'A'..'Z' are 20..45
inline constexpr KeyCode digit_0 = 46;   // '0'..'9' are 46..55
}  // namespace key

// The code of a virtual key; keys outside the table give key::none.
KeyCode translate_key(unsigned virtual_key);
// The code of a typed character that came without a key press (input panel, composition) and that
// the focused control did not take: control characters 8, 9, 13 and 27 are their keys, space,
// letters of either case and digits their keys, anything else key::none. Punctuation thus never
// turns into a cursor or edit key.
KeyCode translate_typed_char(wchar_t c);
KeyCode key_enter();
// 1 Shift, 2 Control, 3 Alt: whether that key is held now; any other value false.
bool is_modifier_down(int modifier);

}  // namespace skinner
