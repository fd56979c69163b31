// The receiver widgets.
#include "maps/GPSWidgets.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "gps/Driver.h"
#include "ui/Canvas.h"
#include "ui/Container.h"
#include "ui/Point.h"

namespace skinner {

namespace {

constexpr double radians_per_degree = 0.017453292519943295;
constexpr std::int32_t satellite_pictures = 10;

// Gives the skin loader a factory for T under the given type name. T needs a constructor taking
// owner, name and kind; the kind passed is Control::from_skin, so the new control takes its place
// and looks from its skin entry.
template <class T>
void register_type(const wchar_t* type) {
  register_skin_control_type(type, [](Container& owner, const std::wstring& name) -> std::unique_ptr<Control> {
    return std::make_unique<T>(owner, name, Control::from_skin);
  });
}

}  // namespace

void ControlSpeedometer::load() {
  ControlArrow::load();
  // The current full scale becomes the default for the skin key. An infinite or not-a-number value
  // turns into 0 and the rest is clamped, because converting a double outside the 32-bit range to
  // an integer is undefined.
  const double current = std::isfinite(m_max_speed) ? std::trunc(m_max_speed) : 0.0;
  const double whole = std::clamp(current, -2147483648.0, 2147483647.0);
  m_max_speed = get_int(L"max_speed", static_cast<std::int32_t>(whole));
  m_start_angle = get_int(L"start_angle", 0) * radians_per_degree;
  m_stop_angle = get_int(L"stop_angle", 0) * radians_per_degree;
  update_angle();
}

void ControlSpeedometer::on_position(gps::Driver*, const GPSPoint& fix, const liba::DateTime&) {
  m_speed = fix.speed;
  update_angle();
}

void ControlSpeedometer::set_max_speed(double speed) {
  m_max_speed = speed;
  update_angle();
}

// Scales the speed linearly between the two angles. With a start of 0, a stop of 3 radians and a
// full scale of 60, a speed of 20 gives 3 / 60 * 20 = 1 radian. Speeds above the full scale stay
// at the stop angle, and a stop angle below the start turns the needle the other way.
void ControlSpeedometer::update_angle() {
  double angle = m_start_angle;
  // No full scale (0, negative or not a number): the needle rests at the start.
  if (m_max_speed > 0.0) {
    const double speed = m_speed > 0.0 ? std::min(m_speed, m_max_speed) : 0.0;
    angle = m_start_angle + (m_stop_angle - m_start_angle) / m_max_speed * speed;
  }
  set_angle(angle);
  invalidate();
}

void ControlSkyView::load() {
  Control::load();
  m_background = get_image(L"Background", L"");
  // Sized before the pictures are fetched, because paint takes exactly this size as the sign that
  // load has run.
  m_pictures.assign(satellite_pictures, ImageRef{});
  for (std::int32_t i = 0; i < satellite_pictures; ++i)
    m_pictures[static_cast<std::size_t>(i)] = get_image(L"satellite_" + std::to_wstring(i), L"");
}

// Clamping before the division keeps the result within 0 to 9, so paint can use it as an index
// unchecked: 47 gives 4, and 120 is held at 99 and gives 9.
std::int32_t ControlSkyView::picture_index(std::int32_t snr) { return std::clamp(snr, 0, 99) / 10; }

Point ControlSkyView::plot_offset(const Satellite& satellite, std::int32_t height) {
  // Pixels per degree of elevation, so that 90 degrees span 0.4 of the height. For a height of 225
  // it is 1: a satellite at elevation 30 and azimuth 90 lies 60 pixels right of the centre. The
  // cosine is negated below because y grows downwards on the canvas.
  const double k = height / 225.0;
  const double radius = (90.0 - satellite.elevation) * k;
  const double azimuth = satellite.azimuth * radians_per_degree;
  return Point{static_cast<std::int32_t>(std::trunc(radius * std::sin(azimuth))),
               static_cast<std::int32_t>(std::trunc(-radius * std::cos(azimuth)))};
}

void ControlSkyView::on_state_changed(gps::Driver* driver) {
  if (driver)
    m_satellites = driver->satellites();
  else
    m_satellites.clear();
  invalidate();
}

// The plot follows the background picture, drawn at its own size, and not the control's rectangle,
// so both the centre and the plotting height come from the picture. The clip keeps satellites near
// the edge inside the control and is lifted before the base class paints.
void ControlSkyView::paint(Canvas& canvas, Point area_position, Point area_size) {
  canvas.fill_rect(position(), size(), Color{255, 255, 255, 255});
  canvas.set_clip(position(), size());
  const Point background = m_background.size();
  m_background.draw(canvas, position(), background);
  const Point centre = position() + point_divide(background, 2);
  // Before the first load there are no pictures to choose from.
  if (m_pictures.size() == satellite_pictures) {
    for (const Satellite& satellite : m_satellites) {
      const ImageRef& picture = m_pictures[static_cast<std::size_t>(picture_index(satellite.snr))];
      const Point at = centre + plot_offset(satellite, background.y);
      picture.draw(canvas, at - point_divide(picture.size(), 2), picture.size());
    }
  }
  canvas.reset_clip();
  Control::paint(canvas, area_position, area_size);
}

void register_gps_controls() {
  register_type<ControlSpeedometer>(L"Speedometer");
  register_type<ControlGPSState>(L"GPSState");
  register_type<ControlGPSStateText>(L"GPSStateText");
  register_type<ControlSkyView>(L"SkyView");
}

}  // namespace skinner

namespace {

// The position in this list is the state number. ControlGPSState uses the same index for its
// pictures and these names as its picture keys, so the order and state_count must change together
// with the states.
constexpr const wchar_t* state_names[] = {L"NO_GPS", L"NO_DATA", L"NO_POSITION", L"POSITION"};
constexpr std::int32_t state_count = 4;

// Every occurrence of `what` in `text` replaced by `by`; the search goes on after each replacement,
// so a replacement holding `what` is kept as it is.
std::wstring replace_all(std::wstring text, const std::wstring& what, const std::wstring& by) {
  // An empty search text is found at every position, so the loop below would never end.
  if (what.empty()) return text;
  for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + by.size()))
    text.replace(at, what.size(), by);
  return text;
}

}  // namespace

std::wstring gps_state_name(std::int32_t state) {
  return state >= 0 && state < state_count ? state_names[state] : L"";
}

ControlGPSState::ControlGPSState(skinner::Container& owner, const std::wstring& name, Kind kind)
    : Control(owner, name, kind) {
  set_want_focus(false);
}

void ControlGPSState::load() {
  Control::load();
  for (std::int32_t i = 0; i < state_count; ++i) m_pictures[static_cast<std::size_t>(i)] = get_image(state_names[i], L"");
}

void ControlGPSState::paint(skinner::Canvas& canvas, skinner::Point area_position, skinner::Point area_size) {
  if (m_state >= 0 && m_state < state_count) m_pictures[static_cast<std::size_t>(m_state)].draw(canvas, position(), size());
  Control::paint(canvas, area_position, area_size);
}

void ControlGPSState::on_state_changed(gps::Driver* driver) {
  m_state = driver ? driver->state() : NO_GPS;
  invalidate();
}

void ControlGPSStateText::on_state_changed(gps::Driver* driver) { show(driver); }

void ControlGPSStateText::on_position(gps::Driver* driver, const GPSPoint&, const liba::DateTime&) {
  // Without a driver nothing is compared and the text is simply made again.
  if (driver && driver->state() == m_shown_state && driver->satellites().size() == m_shown_count) return;
  show(driver);
}

void ControlGPSStateText::show(gps::Driver* driver) {
  const std::wstring name = driver ? gps_state_name(driver->state()) : L"NO_GPS";
  const std::wstring text = translate(L"ControlGPSStateText_" + name, L"");
  std::wstring count;
  // Remembers what the text is made from, for the comparison in on_position; -1 stands for no
  // driver. The count text stays empty at zero satellites, so the placeholder then vanishes
  // instead of showing 0. State 3 with 7 satellites takes the text of
  // "ControlGPSStateText_POSITION" and puts 7 in it.
  m_shown_state = driver ? driver->state() : -1;
  m_shown_count = 0;
  if (driver) {
    m_shown_count = driver->satellites().size();
    if (m_shown_count > 0) count = std::to_wstring(m_shown_count);
  }
  set_text(replace_all(text, L"%ControlGPSStateText_SATELITES%", count));
}
