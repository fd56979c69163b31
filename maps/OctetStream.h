// Little-endian octet streams of the map engine: the reader its map-set files are read through,
// over a file. The streams treat a caller asking for octets that are not there as a broken
// invariant (the fatal report); code reading outside files checks sizes before it asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/File.h"

namespace atlas {

class OctetStream {
 public:
  virtual ~OctetStream() = default;
  virtual bool good() = 0;
  virtual bool seek(std::uint64_t position) = 0;
  virtual std::uint64_t tell() = 0;
  virtual std::uint64_t size() = 0;
  // Moves by n octets; the distance moved.
  virtual std::int64_t skip(std::int64_t n) = 0;
  // Reads n octets into `destination`; the number read.
  virtual std::size_t read(void* destination, std::size_t n) = 0;
  // An integer of n (0 to 4) octets, as OctetStreamMemory::read assembles it.
  virtual std::int32_t read_int(unsigned n) = 0;
};

// A file opened for reading. A short skip or read, and an integer wider than 4 octets, are fatal.
class OctetStreamFile final : public OctetStream {
 public:
  explicit OctetStreamFile(const std::wstring& path);

  // True while the file holds no error (a file that did not open holds one).
  bool good() override { return !m_file.has_error(); }
  bool seek(std::uint64_t position) override { return m_file.seek(position); }
  std::uint64_t tell() override { return m_file.tell(); }
  std::uint64_t size() override { return m_file.size(); }
  std::int64_t skip(std::int64_t n) override;
  std::size_t read(void* destination, std::size_t n) override;
  std::int32_t read_int(unsigned n) override;

 private:
  os::File m_file;
};

struct OctetStreamMemory {
  // The integer of n octets, first octet lowest: 0 for n = 0, the octet for 1, unsigned 16 and 24
  // bits for 2 and 3, signed 32 bits for 4. n above 4 is fatal.
  static std::int32_t read(const unsigned char* octets, unsigned n);
};

}  // namespace atlas
