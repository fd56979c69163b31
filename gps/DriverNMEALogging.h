// The NMEA driver with an optional raw log: every chunk of received bytes written to a file before
// it is framed, to record a receiver's output as it arrived. The program itself sets none.
#pragma once

#include <memory>

#include "base/File.h"
#include "gps/DriverNMEA.h"

namespace gps {

class DriverNMEALogging : public DriverNMEA {
 public:
  // The file that takes the received bytes from now on; nullptr: none.
  void set_raw_log(std::unique_ptr<os::File> file);

 protected:
  void write_raw_log(const char* bytes, std::size_t count) override;

 private:
  std::unique_ptr<os::File> m_raw_log;
};

}  // namespace gps
