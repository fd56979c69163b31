// A control that hosts a whole container of its own, filled from the skin entry its "FormTemplate"
// names: pages, scroll bars, grids and drop-down lists are built this way out of smaller skinned
// controls. The panel passes pointer, key, timer, focus, enable and visibility changes down to the
// inner container and lays the inner children out inside its own rectangle. The auto-scroll panel
// adds a vertical and a horizontal scroll bar that appear when the content does not fit.
//
// Decisions kept here:
// - A template's "Background" wins over the panel's own.
// - A panel is hit only through its children or an opaque pixel of its background picture.
#pragma once

#include <memory>
#include <string>

#include "ui/Container.h"
#include "ui/Control.h"
#include "ui/SkinImage.h"

namespace skinner {

class ControlScrollBar;

class ControlPanel : public Control {
 public:
  ControlPanel(Container& owner, const std::wstring& name, Kind kind);
  ~ControlPanel() override;

  // An inner child took the focus: the panel takes it in its own owner.
  void on_focus_changed() override;
  void on_focus_gained() override;
  void on_focus_lost() override;
  void on_visible_changed(bool visible, bool visible_again) override;
  bool wants_gestures() const override;
  void on_enabled_changed(bool enabled, bool enabled_again) override;
  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  bool hit_test(Point p) const override;
  void on_pointer_move(Point p) override;
  void on_pointer_leave() override;
  void on_pointer_down(Point p, bool double_click) override;
  void on_pointer_up(Point p, bool double_click) override;
  void on_context_down(Point p, bool double_click) override;
  void on_context_up(Point p, bool double_click) override;
  void on_middle_down(Point p, bool double_click) override;
  void on_middle_up(Point p, bool double_click) override;
  bool on_wheel(Point p, int steps) override;
  bool on_char(const std::wstring& text) override;
  bool on_key_down(KeyCode key) override;
  bool on_key_up(KeyCode key) override;
  void dispatch_timer(std::uintptr_t id) override;
  bool set_bounds(Point position, Point size) override;
  Point preferred_size() const override;
  void load() override;
  Container* get_container() override { return &m_inner; }

  // The control's bounds and the inner container's rectangle, without laying the inner children
  // out: for controls that place their inner children themselves.
  bool set_bounds_no_layout(Point position, Point size);
  const ImageRef& background() const { return m_background; }
  Container& inner() { return m_inner; }

 private:
  Container m_inner;
  ImageRef m_background;
};

class ControlPanelAutoScroll : public ControlPanel {
 public:
  ControlPanelAutoScroll(Container& owner, const std::wstring& name, Kind kind);
  ~ControlPanelAutoScroll() override;

  void load() override;

  // Shrinks the client area for the bars the content of `size` needs, shows those bars and places
  // `content` inside the client area and its borders.
  void layout_scroll_bars(Control& content, Point size);
  // Places the shown bars beside the client area; after layout_scroll_bars.
  void place_scroll_bars();

  ControlScrollBar& vertical_bar() { return *m_vertical; }
  ControlScrollBar& horizontal_bar() { return *m_horizontal; }
  Point client_position() const { return m_client_position; }
  Point client_size() const { return m_client_size; }
  std::int32_t scroll_width() const { return m_scroll_width; }
  std::int32_t scroll_height() const { return m_scroll_height; }
  Point scroll_border_min() const { return m_scroll_border_min; }
  Point scroll_border_max() const { return m_scroll_border_max; }

 private:
  Point m_client_position;
  Point m_client_size;
  std::int32_t m_scroll_width = 0;
  std::int32_t m_scroll_height = 0;
  Point m_border_min;
  Point m_border_max;
  Point m_scroll_border_min;
  Point m_scroll_border_max;
  std::unique_ptr<ControlScrollBar> m_vertical;
  std::unique_ptr<ControlScrollBar> m_horizontal;
};

}  // namespace skinner
