// The line walk of a track: which of its points are worth drawing for a view, delivered as the
// segments between them, never more than a budget.
//
// The walk starts at the finest level (no finer than the view's scale asks for) from which one step
// finer would take it over the budget, keeps the points whose segments are visible, and refines to
// the level below while the points kept stay under three quarters of the budget (and of the track).
// A refinement reads again only the stretches of the level below that lie under the visible
// segments; a stretch under invisible segments is passed over whole, and no segment is drawn across
// it. So a window that sees a small part of a long trip refines as far as one that sees a short
// trip over the same ground, and each pass costs what the window shows, not what the trip holds.
// (A walk that refined everything refined only while nine tenths of the points stayed visible, and
// drew a window on a long trip with a handful of segments.)
//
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

}  // namespace

// One walk: its window and levels, the passes from the starting level down, then thinning and
// delivery of what the last pass kept.
class Track::LineWalk {
 public:
  LineWalk(Track& track, const LineView& view, std::int32_t limit) : m_track(track), m_limit(limit) {
    for (int i = 0; i < levels; ++i) m_counts[i] = track.level_count(i);
    m_window.mode = view.mode;
    m_window.first_index = view.first_index;
    m_window.last_index = view.last_index;
    m_window.reference = LinePoint(view.point, 0);
    if (view.mode == 1) {
      const double cos_lat = std::cos(view.point.latitude * 0.017453292519943295);
      m_window.half_longitude = held_u32(view.extent * 11930464.0 / (cos_lat * 111321.37777777777));
      m_window.half_latitude = held_u32(view.extent * 107.35122967465703);
      while (m_finest < levels - 1 && threshold(m_finest + 1) <= view.scale) ++m_finest;
    }
  }

  // The passes, from the starting level down as far as refining goes. False when nothing is
  // visible (or the track has too few points to walk).
  bool refine() {
    if (m_counts[0] < 2) return false;
    unsigned char record[point_record_size];
    if (!m_track.read_record(m_counts[0] - 1, record)) return false;
    m_end = LinePoint(get32(record), get32(record + 4), m_counts[0] - 1);

    // The finest level, not below the finest the view asks for, from which one step finer would
    // exceed the budget; its first pass reads the whole level and the end point.
    int level = levels - 1;
    while (level > m_finest && m_counts[level - 1] <= m_limit) --level;
    m_work.clear();
    for (std::int32_t p = 0; p <= m_counts[level]; ++p) m_work.push_back({p, false});

    for (;;) {
      pass(level);
      if (m_kept.empty()) return false;
      const auto m = static_cast<std::int64_t>(m_kept.size());
      if (m > 3 * static_cast<std::int64_t>(m_limit) / 4 || m > 3 * static_cast<std::int64_t>(m_counts[0]) / 4 ||
          level == m_finest)
        return true;
      next_work(level - 1);
      --level;
    }
  }

  // Delivers the segments of the runs kept, thinned to the budget, and returns how many.
  std::int32_t deliver(LineProcessor& processor) const {
    const int step = thinning_step();
    // Even one segment per run can exceed the budget when the starting level holds more visible
    // points than that; the budget is kept all the same.
    std::int32_t delivered = 0;
    walk_runs(step, [&](const Element& a, const Element& b) {
      processor.process(a.point, b.point);
      return ++delivered < m_limit;
    });
    return delivered;
  }

 private:
  struct Element {
    std::int32_t position = 0;  // in the level below (where the next pass reads)
    int kind = 1;               // 2: the segment from the element before it is visible
    LinePoint point;
  };
  // Where one run of the next pass starts reading; `alone`: only that record, because the segments
  // after it were not visible, so the stretch up to the next entry is not read again.
  struct Entry {
    std::int32_t from = 0;
    bool alone = false;
  };

  // Reads the records of one level forward, in blocks: a pass reads its stretches in increasing
  // order, so one read of the file serves a whole stretch (the walk's cost is mostly the number of
  // reads it makes). `expect` tells how far the stretch being read goes, so that a block reads
  // nothing beyond it.
  class Reader {
   public:
    // `block` is the walk's, kept from one pass to the next.
    Reader(correct_appending_file* file, std::size_t record_size, std::int32_t count, std::vector<unsigned char>& block)
        : m_file(file), m_size(record_size), m_count(count), m_block(block) {}
    void expect(std::int64_t end) { m_stop = std::min<std::int64_t>(end, m_count); }
    // Record p, or null when it cannot be read.
    const unsigned char* record(std::int32_t p) {
      if (p < m_first || p >= m_first + m_held) fill(p);
      return p >= m_first && p < m_first + m_held ? m_block.data() + static_cast<std::size_t>(p - m_first) * m_size
                                                  : nullptr;
    }

   private:
    static constexpr std::int64_t block_records = 2048;
    void fill(std::int32_t p) {
      m_first = p;
      m_held = 0;
      const std::int64_t n = std::min(block_records, std::max<std::int64_t>(m_stop - p, 1));
      if (!m_file || p < 0 || p + n > m_count) return;
      const auto octets = static_cast<std::size_t>(n) * m_size;
      if (m_block.size() < octets) m_block.resize(octets);
      if (!m_file->seek(static_cast<std::uint64_t>(p) * m_size)) return;
      m_held = static_cast<std::int32_t>(m_file->read(m_block.data(), octets) / m_size);
    }

    correct_appending_file* m_file;
    std::size_t m_size;
    std::int32_t m_count;
    std::int64_t m_stop = 0;
    std::int32_t m_first = 0;
    std::int32_t m_held = 0;
    std::vector<unsigned char>& m_block;
  };

  // The point of position p at `level`; position counts[level] stands for the end point.
  bool point_at(int level, std::int32_t p, Reader& reader, Element& out) {
    if (p == m_counts[level]) {
      out.point = m_end;
      out.position = level >= 2 ? m_counts[level - 1] : m_counts[0];
      return true;
    }
    const unsigned char* record = reader.record(p);
    if (!record) return false;
    // Level 0: the point record (longitude, latitude first); above: the index record.
    out.point = LinePoint(get32(record), get32(record + 4), level == 0 ? p : get32(record + 8));
    out.position = level == 0 ? p : get32(record + 12);
    return true;
  }

  // One pass at `level` over the work list: keeps the points of the visible segments, one run per
  // entry. The previous point carries over from one entry to the next, except past a stretch that
  // is not read again: no segment crosses it.
  void pass(int level) {
    // A pass keeps each point it reads at most once.
    std::int64_t reads = 0;
    for (std::size_t k = 0; k < m_work.size(); ++k) reads += std::max<std::int64_t>(reach(level, k) - m_work[k].from, 0);
    m_kept.resize(static_cast<std::size_t>(reads));
    std::size_t kept = 0;
    m_run_starts.clear();
    m_run_starts.reserve(m_work.size() + 1);
    Reader reader(m_track.level_file(level), level == 0 ? point_record_size : index_record_size, m_counts[level], m_block);
    std::int64_t stretch_end = -1;
    bool has_previous = false;
    bool previous_kept = false;
    Element previous;
    for (std::size_t k = 0; k < m_work.size(); ++k) {
      m_run_starts.push_back(kept);
      if (k > 0 && m_work[k - 1].alone) has_previous = false;
      const std::int64_t from = m_work[k].from;
      if (from >= stretch_end) {
        // A stretch read without a break: up to the end of the first entry that reads alone.
        std::size_t j = k;
        while (j + 1 < m_work.size() && !m_work[j].alone) ++j;
        stretch_end = reach(level, j);
        reader.expect(stretch_end);
      }
      for (std::int64_t p = from, to = reach(level, k); p < to; ++p) {
        Element e;
        if (!point_at(level, static_cast<std::int32_t>(p), reader, e)) continue;
        if (has_previous && visible(m_window, previous.point, e.point)) {
          if (!previous_kept) m_kept[kept++] = previous;
          e.kind = 2;
          m_kept[kept++] = e;
          previous_kept = true;
        } else {
          e.kind = 1;
          has_previous = true;
          previous_kept = false;
        }
        previous = e;
      }
    }
    m_kept.resize(kept);
    m_run_starts.push_back(kept);
  }

  // Where entry k of the pass at `level` stops reading (exclusive): at the next entry, or after its
  // own record when it reads alone; the last entry reads up to and including the end point.
  std::int64_t reach(int level, std::size_t k) const {
    const std::int64_t from = m_work[k].from;
    const std::int64_t next = k + 1 < m_work.size() ? m_work[k + 1].from : std::int64_t{m_counts[level]} + 1;
    return m_work[k].alone ? std::min(from + 1, next) : next;
  }

  // The work list of the pass at `below` from the points kept: each reads from its own record down
  // there up to the next one's, or only its own when the segment after it was not visible (the last
  // one's too: what follows it up to the end was not visible). Positions are held within the level
  // and never go back.
  void next_work(int below) {
    const std::int32_t count = m_counts[below];
    m_work.clear();
    std::int32_t floor = 0;
    for (std::size_t j = 0; j < m_kept.size(); ++j) {
      floor = std::clamp(m_kept[j].position, floor, count);
      const bool alone = j + 1 == m_kept.size() || m_kept[j + 1].kind == 1;
      m_work.push_back({floor, alone});
    }
  }

  // Walks the runs (all but the last) with thinning step k (0: none) and hands every counted
  // segment to `take`, which returns false to stop.
  template <class Take>
  void walk_runs(int k, Take&& take) const {
    const std::size_t last = m_kept.size() - 1;
    for (std::size_t r = 0; r + 2 < m_run_starts.size(); ++r) {
      const std::size_t s = m_run_starts[r];
      const std::size_t e = m_run_starts[r + 1];
      for (std::size_t q = s; q < e; ++q) {
        const bool thin_here = k > 0 && q - s + 1 >= static_cast<std::size_t>(k);
        const std::size_t t = std::min(thin_here ? e : q + 1, last);
        if (m_kept[t].kind == 2 && !take(m_kept[q], m_kept[t])) return;
        if (thin_here) break;
      }
    }
  }

  std::int64_t segments(int k) const {
    std::int64_t total = 0;
    walk_runs(k, [&](const Element&, const Element&) {
      ++total;
      return true;
    });
    return total;
  }

  // 0 (no thinning) when every segment fits the budget, else the largest k from 5 down whose runs
  // fit it, else 1.
  int thinning_step() const {
    if (segments(0) <= m_limit) return 0;
    for (int k = 5; k > 1; --k) {
      if (segments(k) <= m_limit) return k;
    }
    return 1;
  }

  Track& m_track;
  const std::int32_t m_limit;
  std::int32_t m_counts[levels] = {};
  Window m_window;
  int m_finest = 0;
  LinePoint m_end;
  std::vector<Entry> m_work;
  std::vector<Element> m_kept;
  std::vector<std::size_t> m_run_starts;
  std::vector<unsigned char> m_block;
};

std::int32_t Track::for_each_line(const LineView& view, std::int32_t limit, LineProcessor* processor) {
  if (limit <= 0 || !processor) return 0;
  LineWalk walk(*this, view, limit);
  if (!walk.refine()) return 0;
  return walk.deliver(*processor);
}

}  // namespace gps
