// A skin can be installed as one zip archive instead of a folder of files. ZipFile opens such an
// archive and presents one of its entries at a time as an octet stream, so the skin reader and
// the picture loader read an entry exactly as they read a plain file. Only entries stored without
// compression are read; the reader walks the local headers from the start of the archive and never
// looks at the central directory.
//
// Local file header (a published format; all numbers little-endian):
//   offset  size  field
//        0     4  signature 0x04034b50
//        4     2  version needed
//        6     2  flags: bit 0 encrypted, bit 3 sizes (also) in a data descriptor after the data,
//                 bit 11 the name is UTF-8
//        8     2  method: 0 stored
//       10     8  time, date, CRC-32 (not used)
//       18     4  compressed size
//       22     4  uncompressed size
//       26     2  name length n
//       28     2  extra length m
//       30     n  name, Windows-1252 (UTF-8 with flag bit 11)
//   30 + n     m  extra field
//   30+n+m  size  the data
// An entry is read when it is stored (method 0), not encrypted, its two sizes agree and are not
// the Zip64 marker 0xFFFFFFFF, and all its data lie inside the archive. The first entry that is not
// ends the walk and hides every entry after it, as on the device; the sizes a header gives are never
// taken on trust. Archives written to a pipe carry a data descriptor (16 octets with its signature
// 0x08074b50, else 12) after each entry's data; with the sizes also in the header, the walk steps
// over it. The CRC-32 is not checked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Nocopy.h"
#include "base/Stream.h"

namespace liba {

class ZipFile final : public ResourceReaderWriterBase, private Nocopy {
 public:
  // Opens the archive for reading (path macros allowed). A missing archive gives an object on which
  // every search fails; its file keeps the error "can't open file".
  explicit ZipFile(const std::wstring& archive_path);
  // Reads the archive from `archive` (an archive held in memory, for example).
  explicit ZipFile(std::unique_ptr<StreamReader> archive);
  ~ZipFile() override;

  // The name of the next entry, which becomes current; empty when there is none (the walk ended).
  // A failure leaves the current entry as it was.
  std::wstring next_entry();
  // True when an entry of that name exists, compared as paths ('/' and '\' alike, case ignored,
  // one trailing separator ignored); it becomes current with position 0. Every search starts again
  // from the start of the archive.
  bool find(const std::wstring& name);

  // At most the octets left in the entry.
  std::size_t read(void* buffer, std::size_t n) override;
  // Forward inside the entry by at most the octets left; the distance moved.
  std::int64_t skip(std::int64_t distance) override;
  // The current entry's size (0 before any entry) and the position in it.
  std::uint64_t size() override;
  std::uint64_t tell() override;
  // Moves inside the entry; a position beyond its end is refused (false, nothing moves), so no read
  // ever reaches the octets of the entries after it.
  bool seek(std::uint64_t position) override;
  // An entry is never written.
  std::size_t write(const void*, std::size_t) override { return 0; }

 private:
  std::unique_ptr<StreamReader> m_archive;
  std::uint64_t m_next_header = 0;
  std::uint64_t m_position = 0;
  std::uint64_t m_data_start = 0;
  std::uint64_t m_size = 0;
};

}  // namespace liba
