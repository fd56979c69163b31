// A fraction between 0 and 1 shown as a filled track with a thumb, in one of four directions, from
// skin pictures. It doubles as a slider: pressing or dragging proposes a value to the owner, which
// applies it by setting the value; setting a new value tells the owner that it changed.
//
// Decisions kept here:
// - Pointer input never changes the value itself, and a double click proposes nothing.
// - A thumb longer than the track gives empty strips, never negative sizes.
// - A value that is not a number is ignored, so the value always stays within 0 .. 1.
#pragma once

#include <cstdint>

#include "ui/Control.h"

namespace skinner {

class ControlProgressBase : public Control {
 public:
  ControlProgressBase(Container& owner, const std::wstring& name, Kind kind) : Control(owner, name, kind) {}

  void on_pointer_move(Point p) override;
  void on_pointer_down(Point p, bool double_click) override;
  void on_pointer_up(Point p, bool double_click) override;
  // "Background", "Track", "TrackDisabled".
  void load() override;

  virtual void notify_value_changing(double value) { on_value_changing(this, value); }
  virtual void notify_value_changed() { on_value_changed(this); }
  // The fraction the point stands for, within 0 .. 1.
  virtual double value_at(Point p) const = 0;

  // Clamped to 0 .. 1; a new value is announced and repainted.
  void set_value(double value);
  double get_value() const { return m_value; }
  bool is_dragging() const { return m_dragging; }

 protected:
  ImageRef m_background;
  ImageRef m_track;
  ImageRef m_track_disabled;

 private:
  double m_value = 0.0;
  bool m_dragging = false;
};

class ControlProgress : public ControlProgressBase {
 public:
  // The side at which the value is 0: top, right, bottom, left.
  enum Orientation : std::int32_t { top_down = 0, right_left = 1, bottom_up = 2, left_right = 3 };

  ControlProgress(Container& owner, const std::wstring& name, Kind kind) : ControlProgressBase(owner, name, kind) {}

  void paint(Canvas& canvas, Point area_position, Point area_size) override;
  // The base's keys, then "Orientation", "Progress" and "TrackSize".
  void load() override;
  double value_at(Point p) const override;

  std::int32_t orientation() const { return m_orientation; }
  std::int32_t track_size() const { return m_track_size; }

 private:
  ImageRef m_progress;
  std::int32_t m_orientation = left_right;
  std::int32_t m_track_size = 0;
};

}  // namespace skinner
