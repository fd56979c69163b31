// The document's selection state: the current trip, the current point within it, and the visible
// window of point indexes [first, last) that the profile and map pages show. Every change ends in
// the document's update with a hint whose flags say what changed; which flags each operation sets:
//   select_statistic           window, statistic, point
//   select_point               window and point when the window moved, else point
//   recentre                   window when the window moved, else none (the views are still told)
//   zoom_in, zoom_out          window
//   delete_statistic           statistics (after the selections it makes)
// Selecting the current trip or the selected point again tells nobody.
//
// The window may reach 100 points past the end of the track: its upper bound is N + 100, N being
// the current trip's number of stored points. Placing a window of width w around point a starts it
// at a - w / 2, moved back so that it ends by N + 100, and never before 0 (a track that shrank
// would otherwise push it below 0). A selected point lies on the track: -1 (follow the newest
// point) up to N - 1.
#pragma once

#include <cstdint>
#include <functional>

#include "document/Hint.h"
#include "document/TripFinders.h"

namespace document {

class TripSelection {
 public:
  // How far the window may run past the end of the track.
  static constexpr std::int32_t overrun = 100;

  // `trips` is the document's list of trips; `update` is the document's update, called with every
  // hint. Both must outlive the selection.
  TripSelection(Statistics& trips, std::function<void(const Hint&)> update);

  // The trip at the current index; null when there is none.
  Statistic* current_statistic() const;
  std::int32_t current_statistic_index() const { return m_current; }
  // -1 without a current trip; the newest point (N - 1, -1 for an empty track) while following;
  // else the selected point.
  std::int32_t current_point() const;
  std::int32_t selected_point() const { return m_selected; }
  std::int32_t window_first() const { return m_first; }
  std::int32_t window_last() const { return m_last; }
  // N: the current trip's stored points, 0 without one.
  std::int32_t point_count() const;

  // Makes a trip current, following its newest point, with the window over the whole track and
  // its overrun ([0, 1) when the index names no trip: there is then no current trip).
  void select_statistic(std::int32_t index);
  // Makes a point current (-1 = follow; other indexes are brought onto the track) and moves the
  // window to it when it lies outside. A point equal to window first counts as outside unless
  // first is 0; a point equal to window last is outside.
  void select_point(std::int32_t index);
  // On: follow the newest point. Off: pin the newest point.
  void set_follow(bool on);
  // After each processed fix: moves the window when the current point has left it.
  void recentre();
  // Halve or double the window around the current point (at least 1, at most N + 100 wide).
  void zoom_in();
  void zoom_out();
  // Deletes a trip and its files; an index that names no trip does nothing. The current trip stays
  // current at its new index (with a fresh window, following). False, and logged, when the trip's
  // file could not be deleted: the trip then stays in the list, since the next search would only
  // find its file again.
  bool delete_statistic(std::int32_t index);

 private:
  // The window of width w placed around point a.
  void place(std::int32_t w, std::int32_t a);
  // Whether the current point lies outside the window (select point's test).
  bool point_outside() const;

  Statistics& m_trips;
  std::function<void(const Hint&)> m_update;
  std::int32_t m_current = -1;
  std::int32_t m_selected = -1;
  std::int32_t m_first = 0;
  std::int32_t m_last = 1;
};

}  // namespace document
