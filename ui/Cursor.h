// The pointer cursor a control carries, named in the skin by its "Cursor" key: one of the window
// system's standard cursors, or none for the default arrow. Names are whole and case-sensitive.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/window/Window.h"

namespace skinner {

class Cursor {
 public:
  Cursor() = default;  // none: the standard arrow
  explicit Cursor(platform::window::Cursor c) : m_cursor(c) {}

  bool is_none() const { return !m_cursor; }
  std::optional<platform::window::Cursor> id() const { return m_cursor; }
  // Shows the cursor; none shows the standard arrow.
  void apply() const;

  friend bool operator==(const Cursor&, const Cursor&) = default;

 private:
  std::optional<platform::window::Cursor> m_cursor;
};

// The cursor of the table for "ARROW", "HAND", "IBEAM", "SIZENESW", "SIZENS", "SIZENWSE", "SIZEWE",
// "WAIT", "SIZEALL", "NO", "HELP", "APPSTARTING"; none for any other text.
Cursor cursor_from_name(std::wstring_view name);

struct ParsedCursor {
  Cursor cursor;
  std::size_t end = 0;
};
// The whole text is the name; a name not in the table fails (the control keeps none).
std::optional<ParsedCursor> parse_cursor(std::wstring_view text);

}  // namespace skinner
