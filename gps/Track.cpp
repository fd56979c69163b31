// The track store: opening and closing the twenty level files, appending, reading, the consistency
// check and its repair, the bounding box, moving and deleting. The line walk is in TrackLineWalk.cpp.
#include "gps/Track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/Path.h"
#include "base/Text.h"
#include "gps/TrackInternal.h"
#include "platform/clock/Clock.h"
#include "platform/fs/FileSystem.h"

namespace gps {

using track_internal::get32;
using track_internal::write_log;

namespace {

std::wstring wide(long long value) { return liba::to_wide(std::to_string(value)); }

// Blocks of `block` octets that `octets` take.
std::uint64_t blocks(std::uint64_t octets, std::uint64_t block) { return (octets + block - 1) / block; }

std::wstring level_name(int level) {
  wchar_t name[4] = {static_cast<wchar_t>(L'0' + level / 10), static_cast<wchar_t>(L'0' + level % 10), 0, 0};
  return name;
}

}  // namespace

Track::LinePoint::LinePoint(const GPSPoint& point, std::int32_t index_)
    : longitude(to_angle_units(point.longitude)), latitude(to_angle_units(point.latitude)), index(index_) {}

Track::Track(std::wstring path, Access access) : m_path(std::move(path)), m_access(access) {
  write_log(L"Track::Track {" + m_path + L"}\n");
}

void Track::load() {
  if (m_loaded) return;
  // Set first: the cuts below count and read through the public calls, which come back here.
  m_loaded = true;
  open_levels();
  if (m_access == Access::write && levels_open()) cut_crash_leftovers();
}

Track::~Track() {
  write_log(L"Track::~Track {" + m_path + L"}\n");
  close_levels();
}

std::wstring Track::level_path(const std::wstring& base, int level) const { return base + L"." + level_name(level); }

std::wstring Track::unusable_level(const std::wstring& base, std::array<bool, levels>& found) const {
  found.fill(false);
  for (int i = 0; i < levels; ++i) {
    const std::wstring name = level_path(base, i);
    platform::fs::EntryInfo info;
    if (platform::fs::entry_info(liba::expand_path(name), info)) continue;  // missing: made or empty
    found[static_cast<std::size_t>(i)] = true;
    if (info.is_link) return name + L" is a symbolic link; track files are never opened through a link";
    if (info.kind != platform::fs::EntryKind::file) return name + L" is not a regular file";
  }
  return std::wstring();
}

void Track::open_levels() {
  m_busy = false;
  m_last = {};
  // Every level is looked at before any is opened, so a bad one refuses the track before anything
  // is created or cut. (The opening itself refuses a link or a special file that appears meanwhile.)
  std::array<bool, levels> found{};
  m_refusal = unusable_level(m_path, found);
  if (!m_refusal.empty()) {
    write_log(L"Track::Track: " + m_refusal + L"\n");
    return;
  }
  const bool writable = m_access == Access::write;
  for (int i = 0; i < levels; ++i) {
    const std::wstring name = level_path(m_path, i);
    // Reading creates nothing: a missing level is an empty one.
    if (!writable && !found[static_cast<std::size_t>(i)]) continue;
    m_levels[static_cast<std::size_t>(i)] = std::make_unique<correct_appending_file>(name, buffer_capacity(i), writable);
    if (!level_file(i)->is_open()) write_log(L"Track::Track: can't open {" + name + L"}\n");
    if (i > 0 || !writable) continue;
    // The writer's lock, on level 0, taken before any other level is opened.
    if (!level_file(0)->is_open() || !level_file(0)->try_lock()) {
      m_busy = level_file(0)->is_open();
      m_refusal = m_busy ? m_path + L" is open for writing elsewhere" : L"can't open " + name;
      write_log(L"Track::Track: " + m_refusal + L"\n");
      m_levels[0].reset();
      return;
    }
  }
}

bool Track::is_open() {
  load();
  return levels_open();
}

bool Track::is_busy() {
  load();
  return m_busy;
}

const std::wstring& Track::refusal() {
  load();
  return m_refusal;
}

bool Track::levels_open() const {
  if (!m_loaded || !m_refusal.empty()) return false;
  return std::all_of(m_levels.begin(), m_levels.end(),
                     [this](const auto& f) { return f ? f->is_open() : m_access == Access::read; });
}

void Track::close_levels() {
  if (m_access == Access::write && levels_open()) write_out_or_cut_back();
  for (auto& level : m_levels) level.reset();
}

void Track::write_out_or_cut_back() {
  // Points kept: those whose records reach the disk in every level they belong to.
  std::int32_t keep = level_count(0);
  correct_appending_file* zero = level_file(0);
  if (!zero->flush()) {
    const std::uint64_t on_disk = zero->physical_size();
    keep = static_cast<std::int32_t>(on_disk / point_record_size);
  }
  for (int level = 1; level < levels; ++level) {
    correct_appending_file* file = level_file(level);
    // A level whose records all reached the file loses none, even when the medium did not confirm.
    if (file->flush() || file->buffered() == 0) continue;
    // The first record that stays in the buffer names the first point this level loses.
    IndexRecord r;
    const auto first_lost = static_cast<std::int32_t>(file->physical_size() / index_record_size);
    if (read_index(level, first_lost, r) && r.index >= 0) keep = std::min(keep, r.index);
    else keep = 0;
    (void)file->truncate(static_cast<std::uint64_t>(first_lost) * index_record_size);
  }
  const std::int32_t count = level_count(0);
  if (keep >= count) return;
  // The disk keeps refusing: cut every level to the points kept, so the files agree.
  (void)zero->truncate(static_cast<std::uint64_t>(keep) * point_record_size);
  write_log(L"Track: " + wide(count - keep) + L" points of {" + m_path + L"} could not be written out and are lost\n");
  cut_dangling_index_records();
  for (auto& level : m_levels) (void)level->flush();
}

void Track::cut_crash_leftovers() {
  for (int i = 0; i < levels; ++i) {
    correct_appending_file* file = level_file(i);
    if (!file || !file->is_open()) continue;
    const std::size_t record = i == 0 ? point_record_size : index_record_size;
    const std::uint64_t size = file->logical_size();
    if (size % record != 0) {
      write_log(L"Track: cut a torn record off {" + level_path(m_path, i) + L"}\n");
      (void)file->truncate(size - size % record);
    }
  }
  // Zero-filled blocks at the end of level 0.
  const std::int32_t zeros = zero_filled_tail();
  if (zeros > 0) {
    write_log(L"Track: cut " + wide(zeros) + L" zero-filled records off {" + level_path(m_path, 0) + L"}\n");
    (void)level_file(0)->truncate(static_cast<std::uint64_t>(level_count(0) - zeros) * point_record_size);
  }
  cut_dangling_index_records();
}

std::int32_t Track::zero_filled_tail() {
  const std::int32_t count = level_count(0);
  std::int32_t keep = count;
  unsigned char record[point_record_size];
  while (keep > 0 && read_record(keep - 1, record) &&
         std::all_of(std::begin(record), std::end(record), [](unsigned char c) { return c == 0; }))
    --keep;
  return count - keep;
}

void Track::cut_dangling_index_records() {
  const std::int32_t points = level_count(0);
  for (int level = 1; level < levels; ++level) {
    const std::int32_t below = level_count(level - 1);
    const std::int32_t count = level_count(level);
    std::int32_t keep = count;
    IndexRecord r;
    while (keep > 0 && !(read_index(level, keep - 1, r) && r.index >= 0 && r.index < points && r.parent >= 0 &&
                         r.parent < below))
      --keep;
    if (keep < count) {
      write_log(L"Track: cut " + wide(count - keep) + L" records that point beyond the points kept off {" +
               level_path(m_path, level) + L"}\n");
      (void)level_file(level)->truncate(static_cast<std::uint64_t>(keep) * index_record_size);
    }
  }
}

std::int32_t Track::level_count(int level) {
  load();
  if (level < 0 || level >= levels) return 0;
  const correct_appending_file* file = level_file(level);
  if (!file) return 0;
  const std::uint64_t records = file->logical_size() / (level == 0 ? point_record_size : index_record_size);
  return static_cast<std::int32_t>(std::min<std::uint64_t>(records, std::numeric_limits<std::int32_t>::max()));
}

bool Track::read_record(std::int32_t i, unsigned char (&out)[point_record_size]) {
  load();
  correct_appending_file* file = level_file(0);
  if (!file || i < 0 || i >= level_count(0)) return false;
  return file->seek(static_cast<std::uint64_t>(i) * point_record_size) && file->read(out, point_record_size) == point_record_size;
}

bool Track::read_point(std::int32_t i, GPSPoint& out) {
  unsigned char record[point_record_size];
  if (!read_record(i, record)) return false;
  out.from_record(record);
  return true;
}

bool Track::read_index(int level, std::int32_t i, IndexRecord& out) {
  load();
  correct_appending_file* file = level_file(level);
  if (!file || level < 1 || i < 0 || i >= level_count(level)) return false;
  return file->seek(static_cast<std::uint64_t>(i) * index_record_size) && read_index_record(*file, out);
}

std::uint64_t Track::held_blocks(std::uint64_t block) const {
  std::uint64_t held = 0;
  for (int i = 0; i < levels; ++i)
    if (const correct_appending_file* file = level_file(i)) held += blocks(file->physical_size(), block);
  return held;
}

// The volume is asked once and then again only after space_recheck_ms, or when the estimate comes
// within space_margin_blocks of what the point needs: a statfs per fix is battery on a handheld. A
// disk filled from outside meanwhile is met by the short write, cut back to whole records.
bool Track::has_room() const {
  constexpr std::uint64_t space_recheck_ms = 5000;
  constexpr std::uint64_t space_margin_blocks = 64;
  // What the buffers hold must reach the disk too before this point's records do, and files take
  // room in whole blocks: count the blocks each level may still need.
  const auto needed_blocks = [this](std::uint64_t block) {
    std::uint64_t needed = 0;
    for (int i = 0; i < levels; ++i) {
      const correct_appending_file* file = level_file(i);
      if (!file) continue;
      const std::uint64_t after = file->logical_size() + (i == 0 ? point_record_size : index_record_size);
      needed += blocks(after, block) - blocks(file->physical_size(), block);
    }
    return needed;
  };
  const std::uint64_t now = platform::monotonic_ms();
  if (m_space.known && now >= m_space.asked_ms && now - m_space.asked_ms < space_recheck_ms) {
    // First a bound from the octet sums alone: a level holds at most one block more than its
    // octets on the disk fill, and needs at most one more than its buffer and the new record fill.
    // Room by the bound is room by the count below, which costs two divisions per level.
    std::uint64_t on_disk = 0, waiting = max_octets_per_point;
    for (int i = 0; i < levels; ++i) {
      if (const correct_appending_file* file = level_file(i)) {
        on_disk += file->physical_size();
        waiting += file->buffered();
      }
    }
    const std::uint64_t most_held = on_disk / m_space.block + levels;
    const std::uint64_t most_grown = most_held > m_space.held_blocks ? most_held - m_space.held_blocks : 0;
    const std::uint64_t asked_blocks = m_space.free / m_space.block;
    const std::uint64_t least_free = asked_blocks > most_grown ? asked_blocks - most_grown : 0;
    if (least_free >= waiting / m_space.block + levels + space_margin_blocks) return true;

    const std::uint64_t held = held_blocks(m_space.block);
    const std::uint64_t grown = held > m_space.held_blocks ? held - m_space.held_blocks : 0;
    const std::uint64_t asked = m_space.free / m_space.block;
    const std::uint64_t free = asked > grown ? asked - grown : 0;
    if (free >= needed_blocks(m_space.block) + space_margin_blocks) return true;
  }
  std::wstring folder = liba::get_folder(m_path);
  if (folder.empty()) folder = L".";
  std::uint64_t free = 0, block = 1;
  m_space.known = false;
  if (!os::volume_space(folder, free, block)) return false;
  if (block == 0) block = 1;
  m_space = SpaceEstimate{true, free, block, now, held_blocks(block)};
  return free / block >= needed_blocks(block);
}

bool Track::append_fix(GPSState state, const GPSPoint& point) {
  if (state != POSITION) return true;
  load();
  unsigned char record[point_record_size];
  point.to_record(record);
  const bool stored = append_point(record, level_count(0), 0);
  const correct_appending_file* zero = level_file(0);
  if (!zero || zero->buffered() == 0)
    m_buffered_since.reset();  // a full buffer was just written out
  else if (!m_buffered_since)
    m_buffered_since = platform::monotonic_ms();
  // A refused write-out keeps the points buffered (they are stored all the same) and is tried
  // again at the next call; the trip's save reports a medium that keeps refusing.
  (void)write_behind();
  return stored;
}

bool Track::write_behind() {
  correct_appending_file* zero = level_file(0);
  if (!zero || m_access != Access::write || zero->buffered() == 0) {
    m_buffered_since.reset();
    return true;
  }
  if (!m_buffered_since) m_buffered_since = platform::monotonic_ms();
  const std::uint64_t now = platform::monotonic_ms();
  if (now >= *m_buffered_since && now - *m_buffered_since < write_behind_ms) return true;
  bool ok = true;
  for (auto& level : m_levels)
    if (level && !level->write_out_unsynced()) ok = false;
  if (ok) m_buffered_since.reset();
  return ok;
}

bool Track::append_point(const unsigned char (&record)[point_record_size], std::int32_t index, int start) {
  if (start < 0 || !levels_open() || m_access != Access::write || !has_room()) return false;
  // The distance tests compare the point as it is stored, so that a rebuild from level 0 takes the
  // same decisions as the appends did.
  GPSPoint stored;
  stored.position_from_record(record);
  const Cartesian at = cartesian(stored);
  // A level that refuses the point takes it back from the levels below too: a point is stored in
  // all the levels it climbs to or in none.
  std::int32_t before[levels] = {};
  int taken = start;
  const auto take_back = [&] {
    for (int j = start; j < taken; ++j)
      (void)level_file(j)->truncate(static_cast<std::uint64_t>(before[j]) * (j == 0 ? point_record_size : index_record_size));
    return false;
  };
  for (int i = start; i < levels; ++i) {
    if (!accepts(at, i)) return true;
    correct_appending_file* file = level_file(i);
    const std::int32_t n = level_count(i);
    before[i] = n;
    const std::uint64_t offset = static_cast<std::uint64_t>(n) * (i == 0 ? point_record_size : index_record_size);
    // A level whose cut-back failed may end inside a record; the new one must start on a boundary.
    if (file->logical_size() != offset && !file->truncate(offset)) return take_back();
    if (!file->seek(offset)) return take_back();
    bool written = false;
    if (i == 0) {
      written = file->write(record, point_record_size) == point_record_size;
    } else {
      // The point's record one level down: the last one there, as it was just appended, except in
      // level 0, which a rebuild does not append to, so the point's own index is its position.
      const std::int32_t parent = i == 1 ? index : std::max(level_count(i - 1) - 1, 0);
      written = write_index_record(IndexRecord{get32(record), get32(record + 4), index, parent}, *file);
    }
    if (!written) {
      (void)file->truncate(offset);
      return take_back();
    }
    keep_last(i, index, at);
    taken = i + 1;
  }
  return true;
}

bool Track::accepts_point(const GPSPoint& point, int level) {
  load();
  return accepts(cartesian(point), level);
}

bool Track::accepts(const Cartesian& point, int level) {
  const std::int32_t points = level_count(0);
  const std::int32_t count = level_count(level);
  if (points == 0 || count == 0) return true;
  const LastPoint& kept = m_last[static_cast<std::size_t>(level)];
  const correct_appending_file* file = level_file(level);
  if (kept.known && kept.level_size == file->logical_size() && kept.level_cuts == file->cuts() &&
      kept.zero_cuts == level_file(0)->cuts() && kept.index < points)
    return chord(point, kept.at) >= threshold(level);
  std::int32_t k = points - 1;
  if (level > 0) {
    IndexRecord r;
    if (!read_index(level, count - 1, r)) return true;
    k = r.index;
    if (k < 0 || k >= points) return true;
  }
  GPSPoint last;
  if (!read_point(k, last)) return true;
  const Cartesian at = cartesian(last);
  keep_last(level, k, at);
  return chord(point, at) >= threshold(level);
}

void Track::keep_last(int level, std::int32_t index, const Cartesian& at) {
  const correct_appending_file* file = level_file(level);
  m_last[static_cast<std::size_t>(level)] =
      LastPoint{true, file->logical_size(), file->cuts(), level_file(0)->cuts(), index, at};
}

bool Track::check_consistency(std::wstring* problem) {
  auto fail = [&](std::wstring text) {
    if (problem) *problem = std::move(text);
    return false;
  };
  load();
  // What a crash left and opening for writing cuts off (a track opened for reading keeps it).
  for (int i = 0; i < levels; ++i) {
    const correct_appending_file* file = level_file(i);
    const std::uint64_t torn = file ? file->logical_size() % (i == 0 ? point_record_size : index_record_size) : 0;
    if (torn != 0)
      return fail(L"level " + level_name(i) + L" ends in a torn record of " + wide(static_cast<long long>(torn)) +
                  L" octets");
  }
  if (const std::int32_t zeros = zero_filled_tail(); zeros > 0)
    return fail(L"level 00 ends in " + wide(zeros) + L" zero-filled records");
  std::int32_t counts[levels];
  for (int i = 0; i < levels; ++i) counts[i] = level_count(i);
  for (int i = 1; i < levels; ++i)
    if (counts[i] > counts[0])
      return fail(L"level " + level_name(i) + L" holds " + wide(counts[i]) + L" records, more than the " +
                  wide(counts[0]) + L" points of level 00");
  if (counts[0] == 0) return true;

  GPSPoint last;
  if (!read_point(counts[0] - 1, last)) {
    if (m_access == Access::write)
      (void)level_file(0)->truncate(static_cast<std::uint64_t>(counts[0] - 1) * point_record_size);
    return fail(L"the last point of level 00 cannot be read");
  }
  for (int j = 1; j < levels; ++j) {
    if (counts[j] == 0) return fail(L"level " + level_name(j) + L" is empty");
    IndexRecord r;
    if (!read_index(j, counts[j] - 1, r)) return fail(L"the last record of level " + level_name(j) + L" cannot be read");
    if (r.index < 0 || r.index >= counts[0])
      return fail(L"the last record of level " + level_name(j) + L" points to point " + wide(r.index) +
                  L", beyond the " + wide(counts[0]) + L" points of level 00");
    if (r.parent < 0 || r.parent >= counts[j - 1])
      return fail(L"the last record of level " + level_name(j) + L" has the parent " + wide(r.parent) +
                  L", beyond the " + wide(counts[j - 1]) + L" records of level " + level_name(j - 1));
    GPSPoint q;
    if (!read_point(r.index, q)) return fail(L"point " + wide(r.index) + L" of level 00 cannot be read");
    const double d = GPSPoint::distance(last, q);
    if (d > 2 * threshold(j)) {
      char metres[64];
      std::snprintf(metres, sizeof metres, "%.1f", d);
      return fail(L"the last point of level " + level_name(j) + L" lies " + liba::to_wide(metres) +
                  L" m from the last point of the track, more than " + wide(static_cast<long long>(2 * threshold(j))) +
                  L" m");
    }
  }
  return true;
}

template <typename Take>
bool Track::climb_levels(Take take) {
  // The same decisions as appending each point from level 1 up (append_point and accepts_point),
  // with the last point of every level kept at hand instead of read back.
  const std::int32_t points = level_count(0);
  std::array<GPSPoint, levels> last;
  std::array<std::int32_t, levels> count{};
  unsigned char record[point_record_size];
  for (std::int32_t i = 0; i < points; ++i) {
    if (!read_record(i, record)) return false;
    GPSPoint point;
    point.from_record(record);
    for (int j = 1; j < levels; ++j) {
      const auto at = static_cast<std::size_t>(j);
      if (count[at] > 0 && GPSPoint::distance(point, last[at]) < threshold(j)) break;
      const IndexRecord r{get32(record), get32(record + 4), i, j == 1 ? i : count[at - 1] - 1};
      if (!take(j, r)) return false;
      last[at] = point;
      ++count[at];
    }
  }
  return true;
}

bool Track::rebuild_levels(std::wstring* problem) {
  auto fail = [&](std::wstring text) {
    write_log(L"Track::rebuild_levels: {" + m_path + L"}: " + text + L"\n");
    if (problem) *problem = std::move(text);
    return false;
  };
  if (!is_open() || m_access != Access::write) return fail(L"the track is not open for writing");
  // First what the rebuilt levels take, so that a disk without room for them is known before
  // anything is cut.
  std::uint64_t sizes[levels] = {};
  if (!climb_levels([&sizes](int level, const IndexRecord&) {
        sizes[level] += index_record_size;
        return true;
      }))
    return fail(L"a point of level 00 cannot be read");
  std::wstring folder = liba::get_folder(m_path);
  if (folder.empty()) folder = L".";
  std::uint64_t free = 0, block = 1;
  (void)os::volume_space(folder, free, block);
  std::uint64_t needed = 0, freed = 0;
  for (int j = 1; j < levels; ++j) {
    needed += blocks(sizes[j], block);
    freed += blocks(level_file(j)->physical_size(), block);
  }
  if (needed > freed + free / block)
    return fail(L"not enough room on the disk: the rebuilt levels need " + wide(static_cast<long long>(needed * block)) +
                L" octets, " + wide(static_cast<long long>(freed * block + free)) + L" are free");

  for (int j = 1; j < levels; ++j)
    if (!level_file(j)->truncate(0)) return fail(L"level " + level_name(j) + L" cannot be cut");
  // The buffers go out as they fill, and reach the medium once, at the end.
  for (int j = 1; j < levels; ++j) level_file(j)->defer_sync(true);
  const bool written =
      climb_levels([this](int level, const IndexRecord& r) { return write_index_record(r, *level_file(level)); });
  for (int j = 1; j < levels; ++j) level_file(j)->defer_sync(false);
  if (!written) return fail(L"the disk did not take the rebuilt levels");
  if (!flush()) return fail(L"the rebuilt levels could not be written out");
  return true;
}

bool Track::bounding_box(GPSPoint& centre, double& radius, std::int32_t max_points) {
  if (max_points < 1) return false;
  load();
  int level = levels - 1;
  for (int i = 0; i < levels; ++i) {
    if (level_count(i) <= max_points) {
      level = i;
      break;
    }
  }
  const std::int32_t count = level_count(level);
  bool any = false, any_east = false, any_other = false;
  double lat_min = 0, lat_max = 0, east_min = 0, east_max = 0, other_min = 0, other_max = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    double lat = 0, lon = 0;
    if (level == 0) {
      GPSPoint p;
      if (!read_point(i, p)) continue;
      lat = p.latitude;
      lon = p.longitude;
    } else {
      IndexRecord r;
      if (!read_index(level, i, r)) continue;
      lat = from_angle_units(r.latitude);
      lon = from_angle_units(r.longitude);
    }
    lat_min = any ? std::min(lat_min, lat) : lat;
    lat_max = any ? std::max(lat_max, lat) : lat;
    any = true;
    if (lon > 0) {
      east_min = any_east ? std::min(east_min, lon) : lon;
      east_max = any_east ? std::max(east_max, lon) : lon;
      any_east = true;
    } else {
      other_min = any_other ? std::min(other_min, lon) : lon;
      other_max = any_other ? std::max(other_max, lon) : lon;
      any_other = true;
    }
  }
  if (!any) return false;

  double west = 0, east = 0;
  if (!any_other) {
    west = east_min;
    east = east_max;
  } else if (!any_east) {
    west = other_min;
    east = other_max;
  } else {
    const double gap0 = east_min - other_max;
    const double gap180 = other_min + 360 - east_max;
    if (gap0 < gap180) {  // across the 0 meridian
      west = other_min;
      east = east_max;
    } else {  // across the 180 meridian
      west = east_min;
      east = other_max + 360;
    }
  }
  double lon = (west + east) * 0.5;
  if (lon > 180) lon -= 360;
  if (lon < -180) lon += 360;
  centre.longitude = lon;
  centre.latitude = (lat_min + lat_max) * 0.5;
  const double half_width = (east - west) * 0.5 * std::cos(centre.latitude * 0.017453292519943295) * 111321.37777777777;
  const double half_height = (lat_max - lat_min) * 0.5 * 111134.86111111111;
  radius = std::max(half_width, half_height) + threshold(level) * 0.5;
  return true;
}

bool Track::reopen(std::wstring new_path) {
  if (liba::expand_path(new_path) == liba::expand_path(m_path)) return true;
  if (!is_open() || !flush()) {
    write_log(L"Track::reopen: {" + m_path + L"} cannot be written out; it stays where it is\n");
    return false;
  }
  for (auto& level : m_levels) level.reset();
  int moved = 0;
  for (; moved < levels; ++moved) {
    os::FileInfo file(level_path(m_path, moved));
    if (!file.move_to(level_path(new_path, moved))) break;
  }
  if (moved < levels) {
    write_log(L"Track::reopen: can't move {" + level_path(m_path, moved) + L"} to {" + level_path(new_path, moved) +
             L"}; the track stays at {" + m_path + L"}\n");
    for (int i = 0; i < moved; ++i) {
      os::FileInfo back(level_path(new_path, i));
      if (!back.move_to(level_path(m_path, i)))
        write_log(L"Track::reopen: can't move {" + back.path + L"} back to {" + level_path(m_path, i) + L"}\n");
    }
    open_levels();
    return false;
  }
  m_path = std::move(new_path);
  open_levels();
  return true;
}

bool Track::delete_files() {
  // Another writer's files are not this track's to delete: the lock is taken first (files not
  // opened yet are opened for it).
  load();
  if (m_busy) return false;
  bool deleted = true;
  m_last = {};
  for (int i = 0; i < levels; ++i) {
    m_levels[static_cast<std::size_t>(i)].reset();
    os::FileInfo file(level_path(m_path, i));
    if (file.attributes != os::FileInfo::not_found && !file.remove()) deleted = false;
  }
  return deleted;
}

bool Track::flush() {
  bool ok = true;
  for (auto& level : m_levels)
    if (level && !level->flush()) ok = false;
  return ok;
}

}  // namespace gps
