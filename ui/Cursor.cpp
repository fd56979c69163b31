#include "ui/Cursor.h"

namespace skinner {
namespace {

using platform::gfx::SystemCursor;

struct Named {
  SystemCursor cursor;
  const wchar_t* name;
};

constexpr Named names[] = {
    {SystemCursor::Arrow, L"ARROW"},       {SystemCursor::Hand, L"HAND"},         {SystemCursor::IBeam, L"IBEAM"},
    {SystemCursor::SizeNESW, L"SIZENESW"}, {SystemCursor::SizeNS, L"SIZENS"},     {SystemCursor::SizeNWSE, L"SIZENWSE"},
    {SystemCursor::SizeWE, L"SIZEWE"},     {SystemCursor::Wait, L"WAIT"},         {SystemCursor::SizeAll, L"SIZEALL"},
    {SystemCursor::No, L"NO"},             {SystemCursor::Help, L"HELP"},         {SystemCursor::AppStarting, L"APPSTARTING"},
};

}  // namespace

void Cursor::apply() const { platform::gfx::show_cursor(m_cursor.value_or(SystemCursor::Arrow)); }

Cursor cursor_from_name(std::wstring_view name) {
  for (const Named& n : names)
    if (name == n.name) return Cursor(n.cursor);
  return Cursor();
}

std::optional<ParsedCursor> parse_cursor(std::wstring_view text) {
  const Cursor c = cursor_from_name(text);
  if (c.is_none()) return std::nullopt;
  return ParsedCursor{c, text.size()};
}

}  // namespace skinner
