// The raw log of received bytes: see DriverNMEALogging.h.
#include "gps/DriverNMEALogging.h"

namespace gps {

void DriverNMEALogging::set_raw_log(std::unique_ptr<os::File> file) {
  Mutex::Lock lock(m_lock);
  m_raw_log = std::move(file);
}

void DriverNMEALogging::write_raw_log(const char* bytes, std::size_t count) {
  if (m_raw_log) m_raw_log->write(bytes, count);
}

}  // namespace gps
