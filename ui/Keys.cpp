// Virtual keys to the framework's key codes.
#include "ui/Keys.h"

#include "platform/window/Window.h"

namespace skinner {

namespace vk = platform::window::vk;

// Maps virtual keys and typed characters to the framework's key codes. Both translators try the
// named keys in a switch first, then the letter and digit ranges, and give key::none for the rest.
// They keep no state, so they can be called in any order; is_modifier_down asks the platform for
// the key state at each call.
KeyCode translate_key(unsigned v) {
  switch (v) {
    case vk::shift: return key::shift;
    case vk::control: return key::control;
    case vk::alt: return key::alt;
    case vk::left: return key::left;
    case vk::right: return key::right;
    case vk::up: return key::up;
    case vk::down: return key::down;
    case vk::escape: return key::escape;
    case vk::enter: return key::enter;
    case vk::space: return key::space;
    case vk::backspace: return key::backspace;
    case vk::del: return key::del;
    case vk::insert: return key::insert;
    case vk::home: return key::home;
    case vk::end: return key::end;
    case vk::page_down: return key::page_down;
    case vk::page_up: return key::page_up;
    case vk::tab: return key::tab;
    case vk::apps: return key::apps;
    default: break;
  }
  // Letters and digits map by their offset in a contiguous range: 'C' is 2 past 'A' and gives 20 +
  // 2 = 22.
  if (v >= 'A' && v <= 'Z') return key::letter_a + static_cast<KeyCode>(v - 'A');
  if (v >= '0' && v <= '9') return key::digit_0 + static_cast<KeyCode>(v - '0');
  return key::none;
}

KeyCode translate_typed_char(wchar_t c) {
  switch (c) {
    case 8: return key::backspace;
    case 9: return key::tab;
    case 13: return key::enter;
    case 27: return key::escape;
    case L' ': return key::space;
    default: break;
  }
  // Case is dropped: L'c' and L'C' both give 22, the same code translate_key gives for 'C'.
  if (c >= L'a' && c <= L'z') return key::letter_a + static_cast<KeyCode>(c - L'a');
  if (c >= L'A' && c <= L'Z') return key::letter_a + static_cast<KeyCode>(c - L'A');
  if (c >= L'0' && c <= L'9') return key::digit_0 + static_cast<KeyCode>(c - L'0');
  return key::none;
}

KeyCode key_enter() { return key::enter; }

bool is_modifier_down(int modifier) {
  switch (modifier) {
    case 1: return platform::window::is_key_down(vk::shift);
    case 2: return platform::window::is_key_down(vk::control);
    case 3: return platform::window::is_key_down(vk::alt);
    default: return false;
  }
}

}  // namespace skinner
