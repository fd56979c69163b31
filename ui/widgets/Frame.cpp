// Text frames: loading, line breaking with word wrap, the text block size, and painting.
#include "ui/widgets/Frame.h"

#include <algorithm>
#include <memory>

#include "ui/Container.h"
#include "ui/Properties.h"
#include "ui/widgets/Look.h"

namespace skinner {
namespace {

// Breaks one text into lines at a wrap width; see ControlFrame::break_lines.
class LineBreaker {
 public:
  LineBreaker(const FontRef& font, std::wstring_view text, int width, std::vector<std::wstring>& lines)
      : m_font(font), m_text(text), m_width(width), m_lines(lines) {}

  // A break at p: true when a line was cut off before p, so that p is to be examined again.
  // `resume` is where the next line starts after a forced break (past the separator for it).
  bool at(std::size_t p, bool forced, std::size_t resume) {
    const std::wstring_view candidate = m_text.substr(m_start, p - m_start);
    if (m_width > 0 && !candidate.empty() && m_font.text_extent(candidate).x > m_width) {
      if (m_has_blank) {
        m_lines.emplace_back(m_text.substr(m_start, m_last_blank - m_start));
        restart(m_last_blank + 1);  // the blank itself is dropped
      } else {
        // One word wider than the line: cut it after the last character that fits.
        const std::size_t n = fitting_prefix(candidate);
        m_lines.emplace_back(candidate.substr(0, n));
        restart(m_start + n);
      }
      m_just_cut = true;
      return true;
    }
    if (forced) {
      // A line cut to the width right before a forced break has already ended there.
      if (!(candidate.empty() && m_just_cut)) m_lines.emplace_back(candidate);
      restart(resume);
      m_just_cut = false;
    }
    return false;
  }
  void blank_at(std::size_t i) {
    m_last_blank = i;
    m_has_blank = true;
  }

 private:
  void restart(std::size_t start) {
    m_start = start;
    m_last_blank = start;
    m_has_blank = false;
  }
  // The longest prefix, ending on a character boundary, that fits the width; at least one
  // character so that breaking always moves on.
  std::size_t fitting_prefix(std::wstring_view word) const {
    std::size_t lo = 0;  // fits
    std::size_t hi = word.size();  // does not fit
    while (hi - lo > 1) {
      const std::size_t mid = (lo + hi) / 2;
      if (m_font.text_extent(word.substr(0, mid)).x > m_width) hi = mid;
      else lo = mid;
    }
    while (lo > 0 && lo < word.size() && is_combining(word[lo])) --lo;
    if (lo == 0) {
      lo = 1;
      while (lo < word.size() && is_combining(word[lo])) ++lo;
    }
    return lo;
  }

  const FontRef& m_font;
  std::wstring_view m_text;
  int m_width;
  std::vector<std::wstring>& m_lines;
  std::size_t m_start = 0;
  std::size_t m_last_blank = 0;
  bool m_has_blank = false;
  bool m_just_cut = false;
};

}  // namespace

ControlFrame::ControlFrame(Container& owner, const std::wstring& name, Kind kind) : Control(owner, name, kind) {
  set_want_focus(false);
}

ControlFrame::~ControlFrame() = default;

void ControlFrame::load() {
  Control::load();
  m_border_min = get_point(L"BorderMin", Point{});
  m_border_max = get_point(L"BorderMax", m_border_min);
  m_halign = read_horizontal_alignment(*this, HAlignment::CENTER);
  m_valign = read_vertical_alignment(*this, VAlignment::VCENTER);
  if (get_properties().find_image_text(kind_path(), name(), owner().name(), L"Normal"))
    m_picture = get_image(L"Normal", L"");
  // Without a font in the skin the frame's font stays empty: its text measures (0, 0).
  if (get_properties().find_font_text(kind_path(), name(), owner().name(), L"Normal"))
    m_font = get_font(L"Normal", L"");
  else
    m_font = FontRef(get_properties().scale());
  m_colour = get_color(L"Normal", m_colour);
  m_text = get_string(L"Text", m_text);
  m_wrap = get_int(L"Wrap", 0) != 0;
  m_auto_size = get_int(L"AutoSize", 0) != 0;
  m_ellipsis = get_int(L"Ellipsis", 0) != 0;
  break_lines(m_text);
}

void ControlFrame::break_lines(const std::wstring& text) {
  m_lines.clear();
  if (!m_wrap) {
    m_lines.push_back(text);
  } else {
    const int width = design_size().x - m_border_min.x - m_border_max.x;
    LineBreaker breaker(m_font, text, width, m_lines);
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
      const wchar_t c = text[i];
      if (c == L'\n') {
        if (!breaker.at(i, true, i + 1)) ++i;
      } else if (c == L'\\' && i + 1 < n && text[i + 1] == L'n') {
        if (!breaker.at(i, true, i + 2)) i += 2;
      } else if (static_cast<std::uint32_t>(c) <= 32) {
        if (!breaker.at(i, false, i)) breaker.blank_at(i), ++i;
      } else {
        ++i;
      }
    }
    while (breaker.at(n, false, n)) {
    }
    while (breaker.at(n, true, n)) {
    }
  }
  m_block_size = Point{};
  if (m_auto_size) {
    for (const std::wstring& line : m_lines) {
      const Point e = m_font.text_extent(line);
      m_block_size.x = std::max(m_block_size.x, e.x);
      m_block_size.y += e.y;
    }
  }
  m_block_size = m_block_size + m_border_min + m_border_max;
}

void ControlFrame::set_text(const std::wstring& text) {
  if (text == m_text) return;
  m_text = text;
  break_lines(m_text);
  invalidate();
}

void ControlFrame::set_image(const ImageRef& image) {
  m_picture = image;
  invalidate();
}

Point ControlFrame::preferred_size() const {
  const Point own = Control::preferred_size();
  return Point{std::max(m_block_size.x, own.x), std::max(m_block_size.y, own.y)};
}

void ControlFrame::paint(Canvas& canvas, Point area_position, Point area_size) {
  m_picture.draw(canvas, position(), size());
  int total = 0;
  for (const std::wstring& line : m_lines) total += m_font.text_extent(line).y;
  const Point at = position();
  const Point s = size();
  Point current;
  if (m_valign == VAlignment::TOP) {
    current = Point{at.x + m_border_min.x, at.y + m_border_min.y};
  } else if (m_valign == VAlignment::BOTTOM) {
    current = Point{at.x, at.y + s.y - m_border_max.y - total};
  } else {
    const int c = (s.y - total) / 2;
    current = Point{at.x + m_border_min.x, at.y + m_border_min.y + std::max(0, c)};
  }
  for (const std::wstring& line : m_lines) {
    const Point e = m_font.text_extent(line);
    const Point box{s.x - m_border_max.x, e.y - m_border_max.y};
    if (m_ellipsis) m_font.draw_text_ellipsis(canvas, m_colour, line, current, box, m_halign, VAlignment::VCENTER);
    else m_font.draw_text(canvas, m_colour, line, current, box, m_halign, VAlignment::VCENTER);
    current.y += e.y;
  }
  Control::paint(canvas, area_position, area_size);
}

void register_frame_control() {
  register_skin_control_type(L"Frame", [](Container& owner, const std::wstring& name) -> std::unique_ptr<Control> {
    return std::make_unique<ControlFrame>(owner, name, Control::from_skin);
  });
}

}  // namespace skinner
