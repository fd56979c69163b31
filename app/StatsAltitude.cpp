/*
 * Shows one trip's height or speed profile and lets the user move through it. The page holds
 * almost no state: the current point, the visible window and the follow mode live in the document,
 * input handlers change them there, and update() copies the result into the graph, labels and
 * range bar. A selected point of -1 stands for following throughout. Held arrow keys are the
 * exception, kept in m_repeat and replayed by the timer through step().
 */
#include "app/StatsAltitude.h"

#include "base/Path.h"
#include "document/Statistic.h"
#include "ui/Device.h"
#include "ui/Properties.h"

namespace app {

namespace {

// Both kinds use the skin name "Track" and are handled through the altitude class, so the rest of
// the page needs no case for the graph's type.
std::unique_ptr<ControlAltitudeTrack> make_graph(skinner::Container& owner, bool speed) {
  if (speed) return std::make_unique<ControlSpeedTrack>(owner, L"Track", skinner::Control::from_skin);
  return std::make_unique<ControlAltitudeTrack>(owner, L"Track", skinner::Control::from_skin);
}

bool is_arrow(skinner::KeyCode key) {
  return key == skinner::key::left || key == skinner::key::right || key == skinner::key::up ||
         key == skinner::key::down;
}

}  // namespace

// The graph is chosen from the parameter, not from m_speed, which is declared last and is not yet
// set when m_graph is made.
StatsAltitude::StatsAltitude(skinner::Container& owner, bool speed)
    : ControlPanel(owner, L"panStatsAltitude", from_skin),
      m_zoom_out(inner(), L"menuMinus", L"", 100, skinner::placement_ok),
      m_zoom_in(inner(), L"menuPlus", L"", 101, skinner::placement_ok),
      m_range(inner(), L"Range", from_skin),
      m_scale(inner(), L"Scale", from_skin),
      m_graph(make_graph(inner(), speed)),
      m_info(inner()),
      m_gps(inner(), L"GPS", from_skin),
      m_gps_text(inner(), L"GPSText", from_skin),
      m_scale_min(inner(), L"frmScaleMin", from_skin),
      m_scale_max(inner(), L"frmScaleMax", from_skin),
      m_scale_average(inner(), L"frmScaleAverage", from_skin),
      m_units(inner(), L"frmUnits", from_skin),
      m_title(inner(), L"ViewTitle", from_skin),
      m_speed(speed) {
  m_zoom_out.set_position(0);
  m_zoom_in.set_position(1);
  if (!skinner::uses_toolbar_menu()) {
    const skinner::Properties& props = get_properties();
    m_zoom_out.set_caption(props.translate_text(L"menuZoomOut"));
    m_zoom_in.set_caption(props.translate_text(L"menuZoomIn"));
  }
  // The timer runs for the page's whole life, not just while a key is down; step() returns at once
  // when no arrow is held.
  start_timer(0.1);
}

StatsAltitude::~StatsAltitude() { stop_timer(); }

void StatsAltitude::update(const Hint& hint) {
  Document& document = *Document::instance();
  const skinner::Properties& props = get_properties();
  if (hint.statistic) {
    const std::wstring title = props.translate_text(m_speed ? L"SpeedViewTitle" : L"AltitudeViewTitle");
    if (Statistic* trip = document.current_statistic()) {
      m_title.set_text(title + L" - " + liba::get_base_name(trip->file_name()));
      // The track is handed over only when it differs from the one shown, so a hint about the same
      // trip does not set it again.
      if (m_graph->track() != &trip->track()) m_graph->set_track(&trip->track());
    } else {
      m_title.set_text(title);
      m_graph->set_track(nullptr);
    }
  }
  if (hint.window) m_graph->rebuild();
  // The cursor moves with the current point, which the graph's own view does not watch.
  m_graph->invalidate();

  // Read after the track and window steps above, so that the labels match the graph as it now
  // stands. The "average" label is the middle of the axis, not the trip's mean: bounds of 100 and
  // 300 give 200.
  const double lower = m_graph->lower_bound(), upper = m_graph->upper_bound();
  const auto format = [&](double v) {
    return m_speed ? document.format_speed(v, 1) : document.format_short_distance(v, 1);
  };
  m_units.set_text(m_speed ? document.speed_units(props) : document.short_distance_units(props));
  m_scale_min.set_text(format(lower));
  m_scale_max.set_text(format(upper));
  m_scale_average.set_text(format((lower + upper) / 2));

  gps::Track* track = m_graph->track();
  GPSPoint point;
  if (track && track->read_point(document.current_point(), point)) {
    // A double, so that the divisions below keep their fractions: a window from 50 to 150 in 200
    // points gives the bar 0.25 to 0.75.
    const double count = track->level_count(0);
    m_range.set_range(document.window_first() / count, document.window_last() / count);
    m_info.show_point(point);
  } else {
    m_info.clear();
    // Without a track or a readable current point, the bar shows the whole range.
    m_range.set_range(0, 1);
  }
}

void StatsAltitude::on_command(const std::wstring& command) {
  Document& document = *Document::instance();
  if (command == L"menuPlus") {
    document.zoom_in();
  } else if (command == L"menuMinus") {
    document.zoom_out();
  } else if (command == L"menuFollowTrack") {
    // Toggles: a picked point means that following is off, so it is turned on; -1 means that it is
    // on, so it is turned off.
    document.set_follow(document.selected_point() != -1);
  }
}

void StatsAltitude::on_menu_popup(skinner::MenuItem* menu, std::int32_t) {
  if (!menu || menu->command != L"menuMenu") return;
  skinner::MenuItem item(L"menuFollowTrack", get_properties().translate_text(L"menuFollowTrack"));
  // The same -1 test as in the command, so the check mark agrees with what choosing the entry will
  // switch.
  item.check_mark = Document::instance()->selected_point() == -1 ? 1 : 0;
  item.separator_after = 1;
  menu->children.push_back(item);
}

void StatsAltitude::on_click(skinner::Control* sender, const skinner::ClickInfo& info) {
  if (sender != m_graph.get()) return;
  // Only the horizontal position counts, so a tap above or below the curve also picks a point. An
  // answer of -1 leaves the selection as it was.
  const std::int32_t index = m_graph->point_at(info.point.x);
  if (index != -1) Document::instance()->select_point(index);
}

bool StatsAltitude::on_key_down(skinner::KeyCode key) {
  if (is_arrow(key)) {
    m_repeat = key;
    // Following has to end before the step, because step() does nothing while the selected point
    // is -1. The first move is made at once and the timer makes the later ones.
    Document::instance()->set_follow(false);
    step();
    return true;
  }
  if (key == skinner::key::enter) {
    on_command(L"menuFollowTrack");
    return true;
  }
  return ControlPanel::on_key_down(key);
}

bool StatsAltitude::on_key_up(skinner::KeyCode key) {
  if (is_arrow(key)) {
    // The release of any arrow ends the repeat, whichever arrow began it.
    m_repeat = skinner::key::none;
    return true;
  }
  return ControlPanel::on_key_up(key);
}

void StatsAltitude::on_timer(std::uintptr_t id) {
  if (id == timer_id()) step();
  ControlPanel::on_timer(id);
}

void StatsAltitude::step() {
  Document& document = *Document::instance();
  // Also halts a held key if following is turned on meanwhile, so the timer does not pull the view
  // off the newest point.
  if (document.selected_point() == -1 || m_repeat == skinner::key::none) return;
  const std::int32_t current = document.current_point();
  std::int32_t index = -1;
  if (m_repeat == skinner::key::left || m_repeat == skinner::key::down) index = m_graph->previous_point(current);
  if (m_repeat == skinner::key::right || m_repeat == skinner::key::up) index = m_graph->next_point(current);
  // An index of -1 means that the graph gave no vertex on that side, and the current point stays.
  if (index != -1) document.select_point(index);
}

}  // namespace app
