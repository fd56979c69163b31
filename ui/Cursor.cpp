/*
 * Turns the cursor words of a skin into the window system's standard cursors through one fixed
 * table, and shows a cursor with the arrow standing in for none.
 */
#include "ui/Cursor.h"

namespace skinner {
namespace {

using SystemCursor = platform::window::Cursor;

struct Named {
  SystemCursor cursor;
  const wchar_t* name;
};

// "ARROW" gives a set cursor, which differs from none in comparisons although apply shows the same
// shape for both.
constexpr Named names[] = {
    {SystemCursor::arrow, L"ARROW"},       {SystemCursor::hand, L"HAND"},         {SystemCursor::ibeam, L"IBEAM"},
    {SystemCursor::size_nesw, L"SIZENESW"}, {SystemCursor::size_ns, L"SIZENS"},   {SystemCursor::size_nwse, L"SIZENWSE"},
    {SystemCursor::size_we, L"SIZEWE"},    {SystemCursor::wait, L"WAIT"},         {SystemCursor::size_all, L"SIZEALL"},
    {SystemCursor::no, L"NO"},             {SystemCursor::help, L"HELP"},         {SystemCursor::app_starting, L"APPSTARTING"},
};

}  // namespace

void Cursor::apply() const { platform::window::set_cursor(m_cursor.value_or(SystemCursor::arrow)); }

Cursor cursor_from_name(std::wstring_view name) {
  for (const Named& n : names)
    if (name == n.name) return Cursor(n.cursor);
  return Cursor();
}

std::optional<ParsedCursor> parse_cursor(std::wstring_view text) {
  const Cursor c = cursor_from_name(text);
  // None can only mean an unknown word here, because each table row yields a set cursor.
  if (c.is_none()) return std::nullopt;
  return ParsedCursor{c, text.size()};
}

}  // namespace skinner
