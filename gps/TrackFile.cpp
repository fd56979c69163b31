// The level file of a track (buffered appending with reads anywhere) and the 16-octet index
// record: see Track.h.
#include <algorithm>
#include <cstring>
#include <limits>

#include "base/Text.h"
#include "gps/Track.h"
#include "gps/TrackInternal.h"

namespace gps {

using track_internal::get32;
using track_internal::write_log;
using track_internal::put32;

using File = Track::correct_appending_file;

File::correct_appending_file(std::wstring_view path, std::size_t capacity, bool writable)
    : m_path(path),
      // Read and write, created when missing; or read only. Never through a link.
      m_file(path, writable ? 3 : os::File::mode_read_no_link),
      m_writable(writable),
      m_capacity(std::max<std::size_t>(capacity, 1)),
      m_buffer(new unsigned char[std::max<std::size_t>(capacity, 1)]) {
  m_open = !m_file.has_error();
  if (m_open) m_logical_size = m_file.size_at_open();
  else add_error(L"can't open file");
}

File::~correct_appending_file() {
  if (!m_open) return;
  if (!flush()) {
    write_log(L"Track: " + liba::to_wide(liba::format_int(static_cast<int>(m_buffered))) + L" octets of {" + m_path +
                  L"} could not be written out and are lost\n");
  }
}

std::size_t File::read(void* destination, std::size_t n) {
  if (!m_open || m_position >= m_logical_size || n == 0) return 0;
  auto* out = static_cast<unsigned char*>(destination);
  std::size_t done = 0;
  const std::uint64_t end = physical_end();
  if (m_position < end) {
    const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(end - m_position, n));
    const std::size_t got = m_file.read_at(out, k, m_position);
    m_position += got;
    done = got;
    if (got < k) return done;
  }
  if (done < n && m_position >= end && m_position < m_logical_size) {
    const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, m_logical_size - m_position));
    std::memcpy(out + done, m_buffer.get() + (m_position - end), k);
    m_position += k;
    done += k;
  }
  return done;
}

std::int64_t File::skip(std::int64_t n) {
  m_position = static_cast<std::uint64_t>(static_cast<std::int64_t>(m_position) + n);
  return n;
}

bool File::seek(std::uint64_t p) {
  if (p > m_logical_size) return false;
  m_position = p;
  return true;
}

std::size_t File::write(const void* source, std::size_t n) {
  if (!m_open || !m_writable || n == 0) return 0;
  if (m_refused && !write_out()) return 0;
  const auto* in = static_cast<const unsigned char*>(source);
  const std::uint64_t before = m_logical_size;
  std::size_t taken = 0;
  while (taken < n || m_buffered == m_capacity) {
    const std::size_t k = std::min(n - taken, m_capacity - m_buffered);
    std::memcpy(m_buffer.get() + m_buffered, in + taken, k);
    m_buffered += k;
    m_logical_size += k;
    taken += k;
    if (m_buffered == m_capacity && !write_out(!m_defer_sync)) {
      // The medium refused: take this call's octets back so that the data end on a whole record.
      (void)cut_to(before);
      m_position = m_logical_size;
      return 0;
    }
  }
  m_position = m_logical_size;
  return taken;
}

bool File::write_out(bool sync) {
  if (m_buffered > 0) {
    if (!m_file.seek(physical_end())) {
      m_refused = true;
      return false;
    }
    const std::size_t written = m_file.write(m_buffer.get(), m_buffered);
    // Whatever the platform took is part of the file now, flushed or not.
    if (written > 0) {
      std::memmove(m_buffer.get(), m_buffer.get() + written, m_buffered - written);
      m_unsynced = true;
    }
    m_buffered -= written;
  }
  // Only a file changed since its last flush waits for the medium.
  if (sync && m_unsynced && m_file.flush()) m_unsynced = false;
  m_refused = m_buffered > 0 || (sync && m_unsynced);
  return !m_refused;
}

bool File::flush() { return m_open && write_out(); }

bool File::cut_to(std::uint64_t n) {
  if (n > m_logical_size) return false;
  ++m_cuts;
  const std::uint64_t end = physical_end();
  if (n >= end) {
    m_buffered = static_cast<std::size_t>(n - end);
    m_logical_size = n;
    if (m_buffered == 0) m_refused = false;
    return true;
  }
  m_unsynced = true;
  if (!m_file.truncate(n)) {
    // The platform file keeps what it has; the data are what it holds.
    m_buffered = 0;
    m_logical_size = m_file.size();
    return false;
  }
  m_buffered = 0;
  m_refused = false;
  m_logical_size = n;
  return true;
}

bool File::truncate(std::uint64_t n) {
  if (!m_open || !m_writable || n > m_logical_size) return false;
  // Nothing needs writing out first: a cut in the buffered tail keeps the octets below n buffered,
  // one below the physical end drops the whole buffer. The next flush makes the cut durable.
  m_position = 0;
  return cut_to(n);
}

bool Track::read_index_record(liba::StreamReader& stream, IndexRecord& record) {
  unsigned char octets[index_record_size];
  if (stream.read(octets, sizeof octets) != sizeof octets) return false;
  record.longitude = get32(octets);
  record.latitude = get32(octets + 4);
  record.index = get32(octets + 8);
  record.parent = get32(octets + 12);
  return true;
}

bool Track::write_index_record(const IndexRecord& record, liba::StreamWriter& stream) {
  unsigned char octets[index_record_size];
  put32(octets, record.longitude);
  put32(octets + 4, record.latitude);
  put32(octets + 8, record.index);
  put32(octets + 12, record.parent);
  return stream.write(octets, sizeof octets) == sizeof octets;
}

}  // namespace gps
