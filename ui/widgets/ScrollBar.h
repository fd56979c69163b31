// The skinned scroll bar: a panel of five skinned button parts (the two end buttons, the two page
// areas beside the thumb, and the thumb) laid out along one axis from an integer range, a page and
// a position. An end button steps by one and a page area by a page, both repeating while held;
// dragging the thumb sets the position proportionally. Every change of position raises on_scroll
// with the bar as sender.
//
// Decisions kept here:
// - The layout clamps the position fraction to 0 … 1 and the page fraction to 0 … 1 − that, so a
//   range or page read from the skin and not yet re-limited never lays the thumb outside the bar.
// - A change of position lays the parts out again at once, so the thumb follows a drag or a step
//   without waiting for the owner's next layout.
#pragma once

#include <cstdint>
#include <string>

#include "ui/widgets/Button.h"
#include "ui/widgets/Panel.h"

namespace skinner {

class ControlScrollBar : public ControlPanel {
 public:
  // One of the five parts: a button of the bar's inner container that steps the bar.
  class Button : public ControlButton {
   public:
    Button(ControlScrollBar& bar, const std::wstring& kind_path);

    void on_pointer_move(Point p) override;
    void on_pointer_down(Point p, bool double_click) override;
    void on_pointer_up(Point p, bool double_click) override;
    void on_timer(std::uintptr_t id) override;
    // The parts raise no on_click.
    void click(const ClickInfo& info) override { (void)info; }

    Point grab_offset() const { return m_grab_offset; }

   private:
    ControlScrollBar* m_bar;
    Point m_grab_offset;
    double m_repeat_period = 0.1;
    std::int32_t m_repeat_countdown = 0;
  };

  ControlScrollBar(Container& owner, const std::wstring& name, Kind kind);
  ~ControlScrollBar() override;

  // Repairs the range, limits p to min … max − page; on a change raises on_scroll and repaints.
  void set_position(std::int32_t p);
  void set_range(std::int32_t min, std::int32_t max);
  void set_page(std::int32_t page);
  std::int32_t get_page() const { return m_page; }
  void step_by(const Button& part);
  // Only for the thumb: the position the thumb's top-left corner at `target` stands for.
  void drag_thumb(const Button& part, Point target);

  bool set_bounds(Point position, Point size) override;
  void load() override;

  std::int32_t position_value() const { return m_position; }
  std::int32_t min() const { return m_min; }
  std::int32_t max() const { return m_max; }
  bool vertical() const { return m_vertical; }
  void set_vertical(bool flag) { m_vertical = flag; }
  Point min_button_size() const { return m_min_button_size; }
  Point max_button_size() const { return m_max_button_size; }
  Button& min_part() { return m_min_part; }
  Button& max_part() { return m_max_part; }
  Button& space_before() { return m_space_before; }
  Button& space_after() { return m_space_after; }
  Button& thumb() { return m_thumb; }

 private:
  void layout_parts();
  std::int32_t thumb_border() const;

  Point m_min_button_size;
  Point m_max_button_size;
  Point m_thumb_size;
  Button m_min_part;
  Button m_max_part;
  Button m_space_before;
  Button m_space_after;
  Button m_thumb;
  std::int32_t m_min = 0;
  std::int32_t m_max = 0;
  std::int32_t m_page = 1;
  std::int32_t m_line_step = 1;
  std::int32_t m_position = 0;
  bool m_vertical = false;
};

}  // namespace skinner
