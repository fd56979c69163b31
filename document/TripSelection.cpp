// Trip and point selection and the point window: see TripSelection.h.
#include "document/TripSelection.h"

#include <algorithm>

#include "base/Log.h"

namespace document {

namespace {

Hint make_hint(bool window, bool statistic, bool point) {
  Hint hint;
  hint.window = window;
  hint.statistic = statistic;
  hint.point = point;
  return hint;
}

}  // namespace

TripSelection::TripSelection(Statistics& trips, std::function<void(const Hint&)> update)
    : m_trips(trips), m_update(std::move(update)) {}

Statistic* TripSelection::current_statistic() const {
  // Checked at every call because the list is shared and can change size without the selection
  // being told.
  if (m_current < 0 || static_cast<std::size_t>(m_current) >= m_trips.size()) return nullptr;
  return m_trips[static_cast<std::size_t>(m_current)].get();
}

std::int32_t TripSelection::point_count() const {
  const Statistic* trip = current_statistic();
  return trip ? std::max<std::int32_t>(trip->record_count(), 0) : 0;
}

std::int32_t TripSelection::current_point() const {
  if (!current_statistic()) return -1;
  return m_selected == -1 ? point_count() - 1 : m_selected;
}

void TripSelection::place(std::int32_t w, std::int32_t a) {
  // With 300 points, a width of 300 around point 299 would start at 149 and end at 449; the limit
  // 300 + 100 - 300 moves it to [100, 400).
  const std::int32_t start = a - w / 2;
  const std::int32_t first = start < 0 ? 0 : std::min(start, point_count() + overrun - w);
  m_first = std::max(first, 0);
  m_last = m_first + w;
}

bool TripSelection::point_outside() const {
  const std::int32_t a = current_point();
  if (!current_statistic() || a == -1) return false;
  return (a <= m_first && m_first > 0) || a >= m_last;
}

void TripSelection::select_statistic(std::int32_t index) {
  // An index that names no trip is no trip at all, so that a trip appended later at that index
  // does not become current unannounced.
  if (index < 0 || static_cast<std::size_t>(index) >= m_trips.size()) index = -1;
  // Compared after the index is settled, so two different invalid indexes in a row send one hint
  // at most.
  if (index == m_current) return;
  m_selected = -1;
  // Set before the window, since point_count() below reads the trip at m_current.
  m_current = index;
  m_first = 0;
  m_last = current_statistic() ? point_count() + overrun : 1;
  // The hint goes out last, so a view that reads the selection while handling it finds the new
  // trip, point and window.
  m_update(make_hint(true, true, true));
}

void TripSelection::select_point(std::int32_t index) {
  // On an empty track both bounds are -1, so any index becomes -1, which is follow.
  index = std::clamp(index, -1, point_count() - 1);
  if (index == m_selected) return;
  m_selected = index;
  if (point_outside()) {
    // The window keeps its width when it moves; only the zooms change it.
    place(std::max(m_last - m_first, 1), current_point());
    m_update(make_hint(true, false, true));
  } else {
    m_update(make_hint(false, false, true));
  }
}

void TripSelection::set_follow(bool on) {
  if (on == (m_selected == -1)) return;
  // With an empty track there is no point to pin: the index is -1 again and following stays on.
  select_point(on ? -1 : point_count() - 1);
}

void TripSelection::recentre() {
  const bool moved = point_outside();
  if (moved) place(std::max(m_last - m_first, 1), current_point());
  m_update(make_hint(moved, false, false));
}

void TripSelection::zoom_in() {
  if (!current_statistic()) return;
  // Halving rounds down, so a width of 5 goes to 2, then 1, and stays there.
  place(std::max((m_last - m_first) / 2, 1), current_point());
  m_update(make_hint(true, false, false));
}

void TripSelection::zoom_out() {
  if (!current_statistic()) return;
  // With 50 points a width of 120 becomes 150, not 240.
  place(std::min(2 * (m_last - m_first), point_count() + overrun), current_point());
  m_update(make_hint(true, false, false));
}

bool TripSelection::delete_statistic(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_trips.size()) return true;
  Statistic& trip = *m_trips[static_cast<std::size_t>(index)];
  // The files go first, so that a failure leaves the list and the selection untouched.
  if (!trip.delete_files()) {
    get_log() << L"Document::delete_statistic: {" << trip.file_name() << L"} could not be deleted; the trip stays\n";
    return false;
  }
  // Destroys the trip, so the reference above must not be used from here on.
  m_trips.erase(m_trips.begin() + index);
  // Copied because select_statistic(-1) overwrites m_current before the old index is needed.
  const std::int32_t current = m_current;
  if (index == current) {
    select_statistic(-1);
  } else if (index < current) {
    // If trip 1 is deleted while 3 is current, that trip has moved to 2 and is selected there,
    // after a hint for no trip. Deleting a trip behind the current one shifts nothing.
    select_statistic(-1);
    select_statistic(current - 1);
  }
  Hint hint;
  hint.statistics = true;
  m_update(hint);
  return true;
}

}  // namespace document
