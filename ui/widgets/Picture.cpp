// The picture control and the LCD text.
#include "ui/widgets/Picture.h"

#include <algorithm>

#include "ui/Canvas.h"

namespace skinner {

// Draws pictures unscaled, either one in the middle of a control or one per character of a text.
// The LCD keeps its text split into lines together with the measured width and height, which
// preferred_size reports and painting follows. These derived values depend on both the text and
// the glyphs, so measure has to run after either changes, as set_text and load do.
void ControlPicture::set_picture(const ImageRef& picture) {
  m_picture = picture;
  invalidate();
}

void ControlPicture::paint(Canvas& canvas, Point, Point) {
  const Point own = m_picture.size();
  // A picture larger than the control gets a negative offset and sticks out on both sides: 53
  // pixels in a width of 50 start at -1.
  m_picture.draw(canvas, position() + Point{(size().x - own.x) / 2, (size().y - own.y) / 2}, own);
}

void ControlLCD::set_text(const std::wstring& text) {
  if (text == m_text) return;
  m_text = text;
  measure();
  invalidate();
}

Point ControlLCD::preferred_size() const { return point_max(design_size(), Point{m_text_width, m_text_height}); }

// Null means that the character has no picture; the callers then skip it both in measuring and in
// drawing, so the two agree.
const ImageRef* ControlLCD::glyph(wchar_t c) const {
  const auto it = m_glyphs.find(c);
  return it == m_glyphs.end() ? nullptr : &it->second;
}

// The sum is kept in 64 bits and limited at the end, so a very long line cannot overflow.
std::int32_t ControlLCD::line_width(const std::wstring& line) const {
  std::int64_t w = 0;
  for (wchar_t c : line)
    if (const ImageRef* g = glyph(c)) w += g->size().x;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(w, INT32_MIN, INT32_MAX));
}

std::int32_t ControlLCD::line_height(const std::wstring& line) const {
  std::int32_t h = 0;
  for (wchar_t c : line)
    if (const ImageRef* g = glyph(c)) h = std::max(h, g->size().y);
  return h;
}

void ControlLCD::measure() {
  // There is at least one line, even for empty text, and a line break at the end adds an empty
  // last line. "12\n3" gives the lines "12" and "3".
  m_lines.assign(1, std::wstring());
  for (wchar_t c : m_text) {
    if (c == L'\n')
      m_lines.emplace_back();
    else
      m_lines.back().push_back(c);
  }
  m_text_width = 0;
  std::int64_t height = 0;
  for (const std::wstring& line : m_lines) {
    m_text_width = std::max(m_text_width, line_width(line));
    height += line_height(line);
  }
  m_text_height = static_cast<std::int32_t>(std::min<std::int64_t>(height, INT32_MAX));
}

void ControlLCD::paint(Canvas& canvas, Point area_position, Point area_size) {
  {
    // The clip cuts off text larger than the control. The inner block ends its scope before the
    // base control paints.
    const ClipScope clip(canvas, position(), size());
    std::int32_t y = position().y;
    for (const std::wstring& line : m_lines) {
      const std::int32_t lw = line_width(line);
      std::int32_t x = position().x;
      // A line wider than the control starts left of it when centred or right-aligned, and the
      // clip hides what sticks out.
      if (m_halign == HAlignment::CENTER) x += (size().x - lw) / 2;
      if (m_halign == HAlignment::RIGHT) x += size().x - lw;
      for (wchar_t c : line) {
        const ImageRef* g = glyph(c);
        if (!g) continue;
        g->draw(canvas, Point{x, y}, g->size());
        x += g->size().x;
      }
      y += line_height(line);
    }
  }
  Control::paint(canvas, area_position, area_size);
}

void ControlLCD::load() {
  Control::load();
  // The present alignment and text serve as defaults, so a skin without these keys keeps what was
  // set before.
  m_halign = read_horizontal_alignment(*this, m_halign);
  const std::wstring prefix = get_string(L"Symbol", L"");
  m_text = get_string(L"Text", m_text);
  m_glyphs.clear();
  auto read = [&](wchar_t c, const std::wstring& suffix) { m_glyphs[c] = get_image(prefix + suffix, L""); };
  for (wchar_t c = L'a'; c <= L'z'; ++c) read(c, std::wstring(1, c));
  for (wchar_t c = L'A'; c <= L'Z'; ++c) read(c, std::wstring(1, c));
  for (wchar_t c = L'0'; c <= L'9'; ++c) read(c, std::wstring(1, c));
  read(L',', L"Comma");
  read(L':', L"Colon");
  read(L'.', L"Dot");
  read(L'-', L"Dash");
  read(L' ', L"Space");
  // Glyph keys the skin does not name are no glyphs.
  std::erase_if(m_glyphs, [](const auto& entry) { return entry.second.empty(); });
  // This comes last because the line sizes are sums over the glyphs just read.
  measure();
}

}  // namespace skinner
