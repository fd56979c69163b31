// The line walk of a track: which of its points are worth drawing for a view, delivered as the
// segments between them, never more than a budget.
//
// The walk starts at the finest level (no finer than the view's scale asks for) from which one step
// finer would take it over the budget, keeps the points whose segments are visible, and refines to
// the level below only while that pays: while the points kept stay under three quarters of the
// budget (and of the track) and number at least nine tenths of the points the pass started from.
// The points kept form runs, one per point of the previous pass; when the segments of all runs
// exceed the budget, each run is thinned to at most k segments (k = 5 down to 1), and with k = 1
// each run is one segment to the start of the next run. The last run, the end point's, is left
// out. Quirks that callers (map layer, profiles) live with: at level 0 the end point is the last
// point once more, so a walk may end with a segment of no length, and a walk whose last visible
// point is not the end ends with that point once more.
//
// Index records come from files and may be corrupt, so positions taken from them are held within
// the level and never go back: a pass reads each record of its level at most once. Window sums are
// 64-bit, so the half-widths (held at 2^32 - 1 near the poles or for world-wide views) cannot wrap.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gps/Track.h"
#include "gps/TrackInternal.h"

namespace gps {

using track_internal::get32;

namespace {

// A double as an unsigned 32-bit count, truncated, held within 0 .. 2^32 - 1 (not a number: 0).
std::uint64_t held_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint64_t>(v);
}

struct Window {
  std::int32_t mode = 0;
  std::int32_t first_index = 0;
  std::int32_t last_index = 0;
  Track::LinePoint reference;
  std::uint64_t half_longitude = 0;  // wl, integer angle units
  std::uint64_t half_latitude = 0;   // wa
};

// The distance of two integer angles compared as unsigned numbers: a segment across the 0 meridian
// or the equator gets a very large spread and so always counts as visible.
std::uint64_t spread(std::int32_t a, std::int32_t b) {
  const auto ua = static_cast<std::uint32_t>(a);
  const auto ub = static_cast<std::uint32_t>(b);
  return ua > ub ? ua - ub : ub - ua;
}

// Both ends on the same side of the reference, and both farther than `limit` from it. The
// wrap-around difference keeps the window whole across the 180 meridian.
bool beyond(std::int32_t a, std::int32_t b, std::int32_t reference, std::uint64_t limit) {
  const auto da = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(reference));
  const auto db = static_cast<std::int32_t>(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(reference));
  auto magnitude = [](std::int32_t d) { return static_cast<std::uint64_t>(d < 0 ? -static_cast<std::int64_t>(d) : d); };
  const bool same_side = (da < 0 && db < 0) || (da > 0 && db > 0);
  return same_side && magnitude(da) > limit && magnitude(db) > limit;
}

bool visible(const Window& w, const Track::LinePoint& a, const Track::LinePoint& b) {
  if (w.mode == 0) {
    return !((a.index <= w.first_index && b.index <= w.first_index) ||
             (a.index >= w.last_index && b.index >= w.last_index));
  }
  const std::uint64_t x = std::max(spread(a.longitude, b.longitude), spread(a.latitude, b.latitude));
  return !(beyond(a.longitude, b.longitude, w.reference.longitude, w.half_longitude + x) ||
           beyond(a.latitude, b.latitude, w.reference.latitude, w.half_latitude + x));
}

struct Element {
  std::int32_t position = 0;  // in the level below (where the next pass reads)
  int kind = 1;               // 2: the segment from the element before it is visible
  Track::LinePoint point;
};

}  // namespace

std::int32_t Track::for_each_line(const LineView& view, std::int32_t limit, LineProcessor* processor) {
  if (limit <= 0 || !processor) return 0;
  std::int32_t counts[levels];
  for (int i = 0; i < levels; ++i) counts[i] = level_count(i);
  if (counts[0] < 2) return 0;

  Window window;
  window.mode = view.mode;
  window.first_index = view.first_index;
  window.last_index = view.last_index;
  int finest = 0;
  if (view.mode == 1) {
    const double cos_lat = std::cos(view.point.latitude * 0.017453292519943295);
    window.half_longitude = held_u32(view.extent * 11930464.0 / (cos_lat * 111321.37777777777));
    window.half_latitude = held_u32(view.extent * 107.35122967465703);
    while (finest < levels - 1 && threshold(finest + 1) <= view.scale) ++finest;
  }
  window.reference = LinePoint(view.point, 0);

  unsigned char record[point_record_size];
  if (!read_record(counts[0] - 1, record)) return 0;
  const LinePoint end(get32(record), get32(record + 4), counts[0] - 1);

  // The point of position p at `level`; position counts[level] stands for the end point.
  auto point_at = [&](int level, std::int32_t p, Element& out) {
    if (p == counts[level]) {
      out.point = end;
      out.position = level >= 2 ? counts[level - 1] : counts[0];
      return true;
    }
    if (level == 0) {
      if (!read_record(p, record)) return false;
      out.point = LinePoint(get32(record), get32(record + 4), p);
      out.position = p;
      return true;
    }
    IndexRecord r;
    if (!read_index(level, p, r)) return false;
    out.point = LinePoint(r.longitude, r.latitude, r.index);
    out.position = r.parent;
    return true;
  };

  int level = levels - 1;
  while (level > finest && counts[level - 1] <= limit) --level;

  std::vector<std::int32_t> work(static_cast<std::size_t>(counts[level]) + 1);
  for (std::size_t k = 0; k < work.size(); ++k) work[k] = static_cast<std::int32_t>(k);
  std::vector<Element> kept;
  std::vector<std::size_t> run_starts;

  for (;;) {
    kept.clear();
    run_starts.clear();
    bool has_previous = false;
    Element previous;
    for (std::size_t k = 0; k < work.size(); ++k) {
      run_starts.push_back(kept.size());
      const std::int64_t from = work[k];
      // The last entry runs up to and including the end point.
      const std::int64_t to = k + 1 < work.size() ? work[k + 1] : std::int64_t{counts[level]} + 1;
      for (std::int64_t p = from; p < to; ++p) {
        Element e;
        if (!point_at(level, static_cast<std::int32_t>(p), e)) continue;
        if (!has_previous) {
          previous = e;
          previous.kind = 1;
          has_previous = true;
        } else if (visible(window, previous.point, e.point)) {
          if (previous.kind == 1) kept.push_back(previous);
          e.kind = 2;
          kept.push_back(e);
          previous = e;
        } else {
          previous = e;
          previous.kind = 1;
        }
      }
    }
    run_starts.push_back(kept.size());
    if (kept.empty()) return 0;

    const auto m = static_cast<std::int64_t>(kept.size());
    if (m > 3 * static_cast<std::int64_t>(limit) / 4 || m > 3 * static_cast<std::int64_t>(counts[0]) / 4 ||
        m < 9 * static_cast<std::int64_t>(work.size()) / 10)
      break;
    if (level == 0) break;
    // The next pass reads the level below from the positions of the points kept, held within that
    // level and never going back.
    const std::int32_t below = counts[level - 1];
    work.clear();
    std::int32_t floor = 0;
    for (const Element& e : kept) {
      floor = std::clamp(e.position, floor, below);
      work.push_back(floor);
    }
    --level;
    if (level < finest) break;
  }

  // Walks the runs (all but the last) with thinning step k (0: none) and hands every counted segment
  // to `take`, which returns false to stop.
  const std::size_t last = kept.size() - 1;
  auto walk = [&](int k, auto&& take) {
    for (std::size_t r = 0; r + 2 < run_starts.size(); ++r) {
      const std::size_t s = run_starts[r];
      const std::size_t e = run_starts[r + 1];
      for (std::size_t q = s; q < e; ++q) {
        const bool thin_here = k > 0 && q - s + 1 >= static_cast<std::size_t>(k);
        const std::size_t t = std::min(thin_here ? e : q + 1, last);
        if (kept[t].kind == 2 && !take(kept[q], kept[t])) return;
        if (thin_here) break;
      }
    }
  };
  auto count = [&](int k) {
    std::int64_t total = 0;
    walk(k, [&](const Element&, const Element&) {
      ++total;
      return true;
    });
    return total;
  };

  int step = 0;
  if (count(0) > limit) {
    step = 1;
    for (int k = 5; k >= 1; --k) {
      if (count(k) <= limit) {
        step = k;
        break;
      }
    }
  }
  // Even one segment per run can exceed the budget when the starting level holds more visible
  // points than that; the budget is kept all the same.
  std::int32_t delivered = 0;
  walk(step, [&](const Element& a, const Element& b) {
    processor->process(a.point, b.point);
    return ++delivered < limit;
  });
  return delivered;
}

}  // namespace gps
