// The stored track of one trip: twenty level files so that a trip of any length can be appended to
// one fix at a time and drawn quickly at any zoom.
//
// Level 0 ("<base>.00") holds every stored point as the 32-octet record of GPSPoint. Level i, 1 to
// 19 ("<base>.01" to "<base>.19"), holds a thinned copy in which consecutive points lie at least
// 2^i metres apart, as 16-octet index records that point back to the point's record in level 0 and
// to its record one level down. Appending touches at most one record per level; the line walk
// starts at the coarsest level that fits a budget of segments and refines only where that pays.
//
// Every level file is a correct_appending_file: writes go to the end through a write-behind buffer
// (so the flash memory is not written a few octets at a time), reads run anywhere, the buffered
// tail included.
//
// What a crash or a full disk can do to the files, and what is done about it:
//   - a record cut short at the end of a file (a crash in the middle of a write) is cut off when
//     the track is opened, before anything is appended, and so are zero-filled records at the end
//     of level 0 (blocks that a file system made part of the file before their data arrived: every
//     point the program stores carries a date, so an all-zero record is never a point);
//   - index records that point beyond level 0 (their level-0 points were lost in the crash) are cut
//     off at open as well; what is left is exactly the state that appending the surviving level-0
//     points would have made, or, when a coarse level lost records of its own, a track that
//     check_consistency rejects and rebuild_levels mends from level 0;
//   - a record the disk does not take whole is taken back at once, so every level stays a whole
//     number of records, the append reports failure, and the points before it stay in the buffer;
//   - a point that one level does not take whole is taken back from the levels below as well, and
//     the free-space test counts whole blocks of the volume for every buffer and the record it may
//     add, so after a refused point every level still agrees with level 0;
//   - when the track is closed and the disk still refuses buffered points, the loss is logged and
//     the levels are cut back to the points that did reach the disk, so the files stay consistent.
//
// The level files are opened at the track's first use that needs them (a count, a read, an append,
// a check, a repair, a move or a deletion), not when the track is made: a program that lists many
// trips opens only those it draws or records into. Writing out and flushing a track whose files
// were never opened does nothing (nothing is buffered).
//
// Level files are never opened through a symbolic link, and a level that is not a regular file
// refuses the whole track before anything is created or cut. A track opened for writing holds an
// exclusive lock on its level-0 file from its opening to its end, taken before anything is created,
// cut or written: a second writer (another process, or a second track on the same files) is
// refused and touches none of the files. A track opened for reading changes nothing: what a crash
// left is reported by check_consistency instead of cut.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/File.h"
#include "base/Nocopy.h"
#include "base/Stream.h"
#include "gps/Driver.h"
#include "gps/GPSPoint.h"

namespace gps {

class Track : private liba::Nocopy {
 public:
  static constexpr int levels = 20;
  static constexpr std::size_t point_record_size = GPSPoint::record_size;  // level 0
  static constexpr std::size_t index_record_size = 16;                     // levels 1 to 19
  // The most one point adds: one point record and one index record in every other level.
  static constexpr std::uint64_t max_octets_per_point = point_record_size + (levels - 1) * index_record_size;

  // threshold(i) = 2^i metres: the least distance between consecutive points of level i.
  static constexpr double threshold(int level) { return static_cast<double>(std::uint64_t{1} << level); }
  // The write buffer of a level file: 200 point records for level 0, 190 index records for level 1
  // down to 10 for level 19.
  static constexpr std::size_t buffer_capacity(int level) {
    return level == 0 ? 6400 : static_cast<std::size_t>(3200 - 160 * level);
  }

  // One level file. Its octets are the platform file's followed by the buffered ones; the logical
  // size counts both, and the physical end (where the platform file ends) is the logical size minus
  // the buffered count. A file that fails to open is dead: its size is 0 and its reads and writes do
  // nothing. Sizes and positions are 64-bit (the device's were 32-bit).
  class correct_appending_file final : public liba::ResourceReaderWriterBase, private liba::Nocopy {
   public:
    // Opens the file for reading and writing, creating it when it is missing, or (not `writable`)
    // for reading only, when it exists; never through a symbolic link. A file opened for reading
    // takes no writes and no cuts.
    correct_appending_file(std::wstring_view path, std::size_t capacity, bool writable = true);
    // Writes the buffer out and closes the file. Octets the medium still refuses are lost: that is
    // logged (callers that must know call flush first).
    ~correct_appending_file() override;

    bool is_open() const { return m_open; }
    // The exclusive lock of the track's writer (platform flock); false when another holds it.
    bool try_lock() { return m_open && m_writable && m_file.try_lock(); }
    // While deferred, a buffer written out when it fills is not flushed to the medium; flush() does
    // that (for a rebuild, which writes many buffers and needs them on the medium only at its end).
    void defer_sync(bool deferred) { m_defer_sync = deferred; }

    // From the position; octets still in the buffer are read from it.
    std::size_t read(void* destination, std::size_t n) override;
    // Moves the position by n without any check; reads past the end then give nothing.
    std::int64_t skip(std::int64_t n) override;
    std::uint64_t size() override { return m_logical_size; }
    // Moves to p when 0 <= p <= the logical size; otherwise false and no change.
    bool seek(std::uint64_t p) override;
    std::uint64_t tell() override { return m_position; }

    // Appends at the end whatever the position; the position becomes the logical size. When the
    // buffer fills it is written out and the platform file flushed. Should the medium refuse part
    // of the buffer, the octets of this call are taken back (from the buffer, and cut from the
    // platform file when some reached it), the earlier ones stay buffered, and the result is 0: a
    // record is appended whole or not at all. Until the buffer has been written out again, every
    // write first tries that and takes nothing while the medium still refuses.
    std::size_t write(const void* source, std::size_t n) override;

    // Writes the buffered octets out and flushes the platform file (when it changed since its last
    // flush). True when nothing is left in the buffer; octets the medium refuses stay buffered (and
    // counted) for a later try.
    [[nodiscard]] bool flush();
    // Writes the buffered octets out without flushing the platform file: they are the system's
    // then, and a killed program loses none of them. False when the medium refused some (they stay
    // buffered).
    [[nodiscard]] bool write_out_unsynced() { return m_open && write_out(false); }
    // Ends the data at n octets: cuts the platform file or the buffered tail, whichever holds
    // octet n; the position becomes 0. A file never grows this way: n beyond the
    // logical size is refused (false).
    bool truncate(std::uint64_t n);

    std::uint64_t logical_size() const { return m_logical_size; }
    // How often the data were cut (truncate, or a refused write taken back): octets below the
    // logical size change only then.
    std::uint64_t cuts() const { return m_cuts; }
    std::size_t buffered() const { return m_buffered; }
    std::size_t capacity() const { return m_capacity; }
    // Where the platform file ends: the octets that reached it.
    std::uint64_t physical_size() const { return physical_end(); }

   private:
    // Writes the buffer at the physical end and flushes the platform file (unless `sync` is false);
    // false when the medium took fewer octets than buffered (those not taken stay at the front of
    // the buffer).
    bool write_out(bool sync = true);
    // Ends the data at n (at most the logical size) without writing anything out.
    bool cut_to(std::uint64_t n);
    std::uint64_t physical_end() const { return m_logical_size - m_buffered; }

    std::wstring m_path;
    os::File m_file;
    bool m_open = false;
    bool m_writable = true;
    bool m_defer_sync = false;
    bool m_refused = false;   // the last write-out fell short
    bool m_unsynced = false;  // the platform file changed since it was last flushed
    std::uint64_t m_logical_size = 0;
    std::uint64_t m_cuts = 0;
    std::uint64_t m_position = 0;
    std::size_t m_capacity = 0;
    std::size_t m_buffered = 0;
    std::unique_ptr<unsigned char[]> m_buffer;
  };

  // The 16-octet record of levels 1 to 19, every field little-endian and signed 32-bit.
  struct IndexRecord {
    std::int32_t longitude = 0;  // integer angle form (gps::to_angle_units)
    std::int32_t latitude = 0;
    std::int32_t index = 0;      // position of the point's record in level 0
    std::int32_t parent = 0;     // position of the point's record in the level below
  };
  // One record at the stream's position, in one transfer; true only when all 16 octets moved.
  // Neither adds to the stream's error list.
  static bool read_index_record(liba::StreamReader& stream, IndexRecord& record);
  static bool write_index_record(const IndexRecord& record, liba::StreamWriter& stream);

  // The vertex the line walk delivers: longitude and latitude in the integer angle form, and the
  // point's index in level 0.
  struct LinePoint {
    std::int32_t longitude = 0;
    std::int32_t latitude = 0;
    std::int32_t index = 0;

    LinePoint() = default;
    LinePoint(std::int32_t longitude_, std::int32_t latitude_, std::int32_t index_)
        : longitude(longitude_), latitude(latitude_), index(index_) {}
    LinePoint(const GPSPoint& point, std::int32_t index_);
  };

  // The receiver of the line walk.
  class LineProcessor {
   public:
    virtual void process(const LinePoint& from, const LinePoint& to) = 0;
    virtual ~LineProcessor() = default;
  };

  // The window of the line walk.
  struct LineView {
    std::int32_t mode = 0;        // 0: a window of level-0 indices (profiles); 1: geographic (map)
    GPSPoint point;               // mode 1: centre of the window (latitude and longitude only)
    double extent = 0;            // mode 1: half-width of the window in metres
    double scale = 0;             // mode 1: metres per screen pixel; chooses the finest level used
    std::int32_t first_index = 0; // mode 0: the window of level-0 indices
    std::int32_t last_index = 0;
  };

  enum class Access {
    write,  // the program and the tools that append or repair: locked, created, crash leftovers cut
    read,   // inspection: no lock, nothing created, cut or written
  };

  // The track of the twenty level files `path` + ".00" to ".19"; logs "Track::Track {path}". The
  // files are opened at the first use that needs them: for writing, that takes the lock, creates
  // what is missing and cuts off what a crash left (see the top of this file). A level that is a
  // link or not a regular file, or (for writing) a track that another writer holds, leaves the
  // track closed: refusal() tells why.
  explicit Track(std::wstring path, Access access = Access::write);
  // Logs "Track::~Track {path}" and closes the level files, level 0 first.
  ~Track();

  const std::wstring& path() const { return m_path; }
  // Whether the level files have been opened yet (or refused); nothing is opened by asking.
  bool is_loaded() const { return m_loaded; }
  // Opens the level files when they are not yet; every level file opened (for reading: every
  // level file that exists).
  bool is_open();
  // Another writer holds the track's lock (the files are opened to know).
  bool is_busy();
  // Why the track did not open, naming the file or the trip; empty when it opened (the files are
  // opened to know).
  const std::wstring& refusal();

  // Records in level i (a torn tail is not counted); 0 for a level without a file.
  std::int32_t level_count(int level);
  // Level-0 record i; false when i is beyond the end or the record cannot be read whole.
  bool read_point(std::int32_t i, GPSPoint& out);
  // Record i of level 1 to 19, as stored.
  bool read_index(int level, std::int32_t i, IndexRecord& out);

  // Stores a fix received in `state`: nothing, and true, unless the state is POSITION. The point
  // climbs from level 0 as far as its distances allow. False when the volume has too little room
  // for it or a level did not take its record (that level is left as it was).
  [[nodiscard]] bool append_fix(GPSState state, const GPSPoint& point);
  // The distance test of level i: true when level 0 or level i is empty, or when the point lies at
  // least threshold(i) from the last point of level i (also when that point cannot be read).
  bool accepts_point(const GPSPoint& point, int level);

  // True when the levels agree with level 0: no level longer than level 0, and the last record of
  // every level points into level 0, no farther than 2·threshold from the last point; for a track
  // opened for reading also no torn record and no zero-filled records at the ends. `problem`
  // (when given) receives what is wrong.
  bool check_consistency(std::wstring* problem = nullptr);
  // Rebuilds levels 1 to 19 from level 0, and flushes them to the medium once, at the end. A first
  // pass finds what the rebuilt levels need: without room for it on the volume nothing is cut and
  // the result is false. False also at the first point that cannot be read or stored. `problem`
  // (when given) receives what went wrong.
  [[nodiscard]] bool rebuild_levels(std::wstring* problem = nullptr);

  // Centre (latitude and longitude) and radius in metres of the whole track, from the finest level
  // with at most max_points records (level 19 when none has so few); the antimeridian is handled.
  bool bounding_box(GPSPoint& centre, double& radius, std::int32_t max_points);

  // Moves the level files to the new base path and reopens them there. Nothing is lost on failure:
  // the track is written out first, a level file is never moved onto an existing file, files that
  // were already moved go back, and the track stays at its old path (false).
  [[nodiscard]] bool reopen(std::wstring new_path);
  // Closes and deletes the level files; the track stays, without files, until it is destroyed.
  // False when a level file is left (one that is missing counts as deleted).
  [[nodiscard]] bool delete_files();

  // Writes every level's buffer out (level 0 first) and flushes the files: what a crash would lose
  // otherwise. False when the medium refused something (it stays buffered).
  [[nodiscard]] bool flush();

  // The longest a stored point waits in level 0's buffer, on the program's clock: a program killed
  // while recording loses at most the points of the last write_behind_ms.
  static constexpr std::uint64_t write_behind_ms = 5000;
  // When level 0 has held buffered points for write_behind_ms, writes every level's buffer out,
  // level 0 first, without flushing the files to the medium (the buffers spare the flash memory
  // small writes; the regular flush still comes with the trip's save). Appending calls it; a timer
  // calls it too, so that the last points go out when no fix follows them. False when the medium
  // refused something (it stays buffered and is tried again at the next call).
  [[nodiscard]] bool write_behind();

  // Calls processor->process once per delivered segment, in track order, never more than `limit`
  // times, and returns the number of segments delivered.
  std::int32_t for_each_line(const LineView& view, std::int32_t limit, LineProcessor* processor);

 private:
  class LineWalk;  // the steps of for_each_line

  correct_appending_file* level_file(int level) const { return m_levels[static_cast<std::size_t>(level)].get(); }
  std::wstring level_path(const std::wstring& base, int level) const;
  // The first use that needs the files opens them (open_levels, and for writing the cuts of what
  // a crash left); later calls do nothing.
  void load();
  // Every level file opened, without opening anything.
  bool levels_open() const;
  // Opens the level files for m_access; a refused track keeps no file open.
  void open_levels();
  // Whether a level file that exists is a symbolic link or not a regular file: the refusal, or empty.
  // `found` tells which levels exist.
  std::wstring unusable_level(const std::wstring& base, std::array<bool, levels>& found) const;
  // Closes the level files, written out first (write_out_or_cut_back).
  void close_levels();
  // Writes every level out, level 0 first; when the disk refuses some records, every level is cut
  // back to the points whose records all reached it, so the files agree.
  void write_out_or_cut_back();
  // Cuts every level to whole records, drops an all-zero tail of level 0, and drops index records
  // that point beyond the level below or beyond level 0.
  void cut_crash_leftovers();
  void cut_dangling_index_records();
  // The number of all-zero records at the end of level 0.
  std::int32_t zero_filled_tail();
  // For every level 1 to 19, the records a rebuild from level 0 makes, in order, given to `take`
  // (level, record); false when a point cannot be read or `take` refuses.
  template <typename Take>
  bool climb_levels(Take take);

  // The distance test of accepts_point for a point given by its Cartesian.
  bool accepts(const Cartesian& point, int level);
  // Keeps the last point of `level` (level-0 index `index`) for the distance tests.
  void keep_last(int level, std::int32_t index, const Cartesian& at);

  bool has_room() const;
  // The levels' records on the disk, in whole blocks of `block` octets.
  std::uint64_t held_blocks(std::uint64_t block) const;
  bool append_point(const unsigned char (&record)[point_record_size], std::int32_t index, int start);
  bool read_record(std::int32_t i, unsigned char (&out)[point_record_size]);

  std::wstring m_path;
  Access m_access = Access::write;
  bool m_loaded = false;
  bool m_busy = false;
  std::wstring m_refusal;
  std::array<std::unique_ptr<correct_appending_file>, levels> m_levels;
  // The volume's free space as it was last asked, when, and the blocks the levels held then: until
  // it is asked again, what the levels grew by since is taken off it (see has_room).
  struct SpaceEstimate {
    bool known = false;
    std::uint64_t free = 0;
    std::uint64_t block = 1;
    std::uint64_t asked_ms = 0;
    std::uint64_t held_blocks = 0;
  };
  mutable SpaceEstimate m_space;
  // The last point of each level as the distance test reads it back, kept when it is appended or
  // first read, so that a fix reads no record back. It holds while its level has the size it had
  // then and neither that level nor level 0 has been cut since.
  struct LastPoint {
    bool known = false;
    std::uint64_t level_size = 0;
    std::uint64_t level_cuts = 0;
    std::uint64_t zero_cuts = 0;
    std::int32_t index = 0;  // in level 0
    Cartesian at;
  };
  std::array<LastPoint, levels> m_last{};
  // Since when (program clock) level 0 holds points not written out; unset when it holds none.
  std::optional<std::uint64_t> m_buffered_since;
};

}  // namespace gps
