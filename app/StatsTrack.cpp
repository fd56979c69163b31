/*
 * Runs the map page: one shared view transformation (m_follow) is handed to the map and to the
 * overlays that draw over it, so moving its centre or scale moves them together. Changes arrive
 * through update(), which refreshes the overlays, takes over a new trip and then shows the current
 * point. Commands, keys, taps and drags mostly change m_free or the document's selected point and
 * let the document's update bring the page into line. A selected point of -1 means the map follows
 * the latest point; m_free overrides both tied states.
 */
#include "app/StatsTrack.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "base/Path.h"
#include "document/Statistic.h"
#include "maps/MapOverlays.h"
#include "ui/Device.h"
#include "ui/Properties.h"

namespace app {

namespace {

// With only the point flag set, update() skips the trip and label work and just refreshes the
// current point.
Hint point_hint() {
  Hint hint;
  hint.point = true;
  return hint;
}

SettingNode& navigation() { return Document::instance()->settings()[L"Navigation"]; }

}  // namespace

// --- the map widget

ControlMapToggleMode::ControlMapToggleMode(StatsTrack& page, skinner::Container& owner,
                                           atlas::engine::TransformationFollow* follow, atlas::engine::MapView* view)
    : ControlMap(owner, L"Map", from_skin, follow, view), m_page(&page) {
  set_drag_enabled(false);
}

ControlMapToggleMode::~ControlMapToggleMode() { m_page = nullptr; }

void ControlMapToggleMode::on_pointer_move(skinner::Point p) {
  if (is_dragging()) {
    const skinner::Point last = last_point();
    // Screen y grows downwards while pan() takes upward as positive, so the vertical difference is
    // reversed: a move from y 100 to y 90 pans by +10.
    follow().pan(static_cast<double>(p.x - last.x), static_cast<double>(last.y - p.y));
    // The next move is measured from here; without this the same distance would be panned again.
    set_last_point(p);
    m_page->map_dragged();
    invalidate();
  }
  ControlMap::on_pointer_move(p);
}

bool ControlMapToggleMode::set_bounds(skinner::Point position, skinner::Point size) {
  const bool changed = ControlMap::set_bounds(position, size);
  // The page is told on every call, changed or not; map_resized() returns at once when no fitting
  // scale is waiting.
  m_page->map_resized();
  return changed;
}

// --- the page

StatsTrack::StatsTrack(skinner::Container& owner)
    : ControlPanel(owner, L"panStatsTrack", from_skin),
      m_map(*this, inner(), &m_follow, &Document::instance()->map_sets().view()),
      m_grid(inner(), L"Track", from_skin),
      m_scale(inner(), L"Scale", from_skin, &m_follow, &Document::instance()->distance_format()),
      m_minus(inner(), L"menuMinus", L"", 100, skinner::placement_ok),
      m_plus(inner(), L"menuPlus", L"", 101, skinner::placement_ok),
      m_track(inner(), L"Track", from_skin, &m_follow),
      m_info(inner()),
      m_gps(inner(), L"GPS", from_skin),
      m_gps_text(inner(), L"GPSText", from_skin),
      m_target(inner(), L"Target", from_skin, &m_follow),
      m_labels(inner(), L"Labels", from_skin, &m_follow, &Document::instance()->labels()),
      m_destination(inner(), L"Destination", from_skin, &m_follow),
      m_compass(inner(), L"Compas", from_skin, &m_follow),
      m_title(inner(), L"ViewTitle", from_skin) {
  m_minus.set_position(0);
  m_plus.set_position(1);
  if (!skinner::uses_toolbar_menu()) {
    m_minus.set_caption(translate(L"menuZoomOut"));
    m_plus.set_caption(translate(L"menuZoomIn"));
  }
  m_destination.set_visible(false);
  start_timer(timer_seconds);
}

StatsTrack::~StatsTrack() {
  SettingNode& node = navigation();
  node[L"StartPositionLongitude"].set(m_follow.longitude());
  node[L"StartPositionLatitude"].set(m_follow.latitude());
  if (!Document::instance()->settings().save()) get_log() << L"StatsTrack: the settings cannot be saved\n";
  stop_timer();
}

// The flag must be set before the update, because update() reads it to choose between showing the
// current point and clearing the information panel.
void StatsTrack::set_free(bool free) {
  m_free = free;
  Document::instance()->update(point_hint());
}

void StatsTrack::map_dragged() {
  // A drag calls this for each pointer move; the test limits the document update to the first one.
  if (!m_free) set_free(true);
}

void StatsTrack::map_resized() {
  // The box's diameter over the map's shorter side, so that the trip fits a landscape map too.
  const std::int32_t side = std::min(m_map.size().x, m_map.size().y);
  // While the map has no size the radius stays stored, so a later layout can still use it.
  if (m_fit_radius < 0 || side <= 0) return;
  // The scale is metres per pixel: a radius of 1200 m on a 320 by 240 map gives 1200 * 2 / 240 =
  // 10, and the next step from 10 is set.
  m_follow.set_scale(skinner::next_scale_step(m_fit_radius * 2.0 / side));
  // The fit is used once, so a later resize keeps the zoom the user has chosen since.
  m_fit_radius = -1;
  m_map.invalidate();
}

void StatsTrack::centre_on_start_position() {
  const SettingNode& node = navigation();
  double longitude = 0;
  double latitude = 0;
  if (!node[L"StartPositionLongitude"].get(longitude)) longitude = 0;
  if (!node[L"StartPositionLatitude"].get(latitude)) latitude = 0;
  // The finite test is needed besides the ranges, because comparisons with NaN are false and would
  // let it through. Exactly 180 and 90 are accepted.
  if (!std::isfinite(longitude) || !std::isfinite(latitude) || std::fabs(longitude) > 180 ||
      std::fabs(latitude) > 90) {
    get_log() << L"StatsTrack: the stored start position is not a position; the default centre is shown\n";
    longitude = default_longitude;
    latitude = default_latitude;
  }
  m_follow.set_centre(longitude, latitude);
}

void StatsTrack::show_trip() {
  Document& document = *Document::instance();
  Statistic* trip = document.current_statistic();
  const std::wstring title = translate(L"TrackViewTitle");
  // Without a trip the track layer is emptied and a waiting fit is dropped, while the map keeps
  // its centre and scale.
  if (!trip) {
    m_title.set_text(title);
    m_fit_radius = -1;
    m_track.set_track(nullptr);
    return;
  }
  m_title.set_text(title + L" - " + liba::get_base_name(trip->file_name()));
  gps::Track* track = &trip->track();
  // For the track already shown only the title is refreshed, so a repeated hint does not undo the
  // user's panning and zooming.
  if (m_track.track() == track) return;
  GPSPoint centre;
  double radius = 0;
  // Drops a fit still waiting for the previous trip; it must not be applied to this one.
  m_fit_radius = -1;
  // A track without points or with an unusable box falls to the stored start position and leaves
  // the scale alone. A radius of 0, as for a single place, still counts as a box.
  if (track->level_count(0) > 0 && track->bounding_box(centre, radius, 500) && std::isfinite(radius) &&
      radius >= 0) {
    m_follow.set_centre(centre.longitude, centre.latitude);
    m_fit_radius = radius;
    map_resized();  // the scale now, or at the first layout
  } else {
    centre_on_start_position();
  }
  m_map.invalidate();
  m_track.set_track(track);
}

// Gives false without a track, for a negative index or when the read fails; callers must then not
// use the point.
bool StatsTrack::read_current_point(GPSPoint& point) {
  gps::Track* track = m_track.track();
  const std::int32_t index = Document::instance()->current_point();
  return track && index >= 0 && track->read_point(index, point);
}

// The order matters: show_trip() puts the new track into the layer before read_current_point()
// reads from that layer, and the information panel is filled last from the point found.
void StatsTrack::update(const Hint& hint) {
  show_overlay_settings();
  if (hint.labels) follow_destination();
  if (hint.statistic) show_trip();
  GPSPoint point;
  if (!m_free && read_current_point(point))
    show_point(point);
  else
    m_info.clear();
  m_map.invalidate();
  invalidate();
}

void StatsTrack::show_point(const GPSPoint& point) {
  m_target.set_point(point);
  const atlas::engine::ProjectedPoint at = m_follow.project(point.longitude, point.latitude);
  const skinner::Point size = m_map.size();
  // The comparisons are strict, so a point on the very edge counts as off screen: on a 240 pixel
  // wide map x may be 1 to 239 in whole pixels, but 0 or 240 centres the map.
  if (!(at.visible && at.x > 0 && at.x < size.x && at.y > 0 && at.y < size.y)) {
    m_follow.set_centre(point.longitude, point.latitude);
    m_map.invalidate();
  }
  m_info.show_point(point);
}

void StatsTrack::on_command(const std::wstring& command) {
  Document& document = *Document::instance();
  if (command == L"menuPlus") {
    // A smaller scale means fewer metres per pixel, so zooming in takes the previous step and
    // zooming out the next one.
    m_follow.set_scale(skinner::previous_scale_step(m_follow.scale()));
    invalidate();
  } else if (command == L"menuMinus") {
    m_follow.set_scale(skinner::next_scale_step(m_follow.scale()));
    invalidate();
  } else if (command == L"menuFollowTrack" || command == L"menuStayOnTrack") {
    const bool follow = command == L"menuFollowTrack";
    const bool following = document.selected_point() == -1;
    // From a free map either entry ties it again in the chosen mode. On a tied map the other entry
    // switches the mode, and the checked one frees the map.
    if (m_free) {
      m_free = false;
      document.set_follow(follow);
    } else if (following == follow) {
      m_free = true;  // the entry already checked: the map goes free
    } else {
      document.set_follow(follow);
    }
    document.update(point_hint());
    invalidate();
  } else if (command == L"menuSetPushpin") {
    set_pushpin();
  } else if (command == L"menuPushpins") {
    manage_pushpins();
  } else if (command == L"menuShowDirection") {
    show_direction();
  } else if (command == L"menuCancelShowDirection") {
    cancel_direction();
    invalidate();
  }
}

void StatsTrack::on_menu_popup(skinner::MenuItem* menu, std::int32_t) {
  if (!menu || menu->command != L"menuMenu") return;
  const bool following = Document::instance()->selected_point() == -1;
  const auto entry = [&](const wchar_t* name, bool checked) {
    skinner::MenuItem item(name, translate(name));
    item.check_mark = checked ? 1 : 0;
    menu->children.push_back(item);
  };
  // At most one of the two entries is checked, and neither while the map is free.
  entry(L"menuFollowTrack", !m_free && following);
  entry(L"menuStayOnTrack", !m_free && !following);
  menu->separate_last();
  entry(m_destination.own_visible() ? L"menuCancelShowDirection" : L"menuShowDirection", false);
  entry(L"menuSetPushpin", false);
  entry(L"menuPushpins", false);
  menu->separate_last();
}

void StatsTrack::on_click(skinner::Control* sender, const skinner::ClickInfo& info) {
  if (sender != &m_track) {
    ControlPanel::on_click(sender, info);
    return;
  }
  // The point under the stylus in the view the user tapped, before tying the map moves it.
  const std::int32_t index = m_track.point_index_at(info.point);
  Document& document = *Document::instance();
  const bool was_free = m_free;
  m_free = false;
  // A tap that hits no point (-1) or the point already selected still ties a free map, but then
  // needs its own update, as no selection change announces it.
  if (index != -1 && index != document.selected_point())
    document.select_point(index);  // tells every view, the tie included
  else if (was_free)
    document.update(point_hint());
}

bool StatsTrack::on_key_down(skinner::KeyCode key) {
  Document& document = *Document::instance();
  if (key == skinner::key::left || key == skinner::key::right || key == skinner::key::up ||
      key == skinner::key::down) {
    m_pressed = key;
    // An arrow key frees a map that follows the track. With a point selected the map stays tied,
    // and left and right step along the track instead.
    if (document.selected_point() == -1 && !m_free) set_free(true);
    // Takes the first step at once; the timer repeats it every 0.1 seconds while the key stays
    // down.
    on_timer(timer_id());
    return true;
  }
  if (key == skinner::key::enter) {
    // On a free map Enter only ties it, keeping the mode it had. On a tied one it switches between
    // following and staying at the selected point.
    if (m_free)
      set_free(false);
    else
      document.set_follow(document.selected_point() != -1);
    return true;
  }
  return ControlPanel::on_key_down(key);
}

bool StatsTrack::on_key_up(skinner::KeyCode key) {
  if (key == skinner::key::left || key == skinner::key::right || key == skinner::key::up ||
      key == skinner::key::down) {
    // The timer runs for the page's whole life, so clearing the key is what ends the repetition.
    m_pressed = skinner::key::none;
    return true;
  }
  return ControlPanel::on_key_up(key);
}

void StatsTrack::on_timer(std::uintptr_t) {
  if (m_pressed == skinner::key::none) return;
  if (m_free) {
    // Each tick pans a quarter of the map: 60 pixels sideways on a map 240 wide.
    const std::int32_t w = m_map.size().x / 4;
    const std::int32_t h = m_map.size().y / 4;
    double dx = 0;
    double dy = 0;
    if (m_pressed == skinner::key::left) dx = -w;
    if (m_pressed == skinner::key::right) dx = w;
    if (m_pressed == skinner::key::up) dy = h;
    if (m_pressed == skinner::key::down) dy = -h;
    m_follow.pan(dx, dy);
    m_map.invalidate();
    invalidate();
    return;
  }
  Document& document = *Document::instance();
  const std::int32_t current = document.current_point();
  if (document.selected_point() == -1) return;
  std::int32_t index = -1;
  if (m_pressed == skinner::key::left) index = m_track.previous_point_index(current);
  if (m_pressed == skinner::key::right) index = m_track.next_point_index(current);
  // Up and down leave the index at -1 on a tied map, as does a step with no neighbouring point,
  // and the selection then stays.
  if (index != -1) document.select_point(index);
}

}  // namespace app
