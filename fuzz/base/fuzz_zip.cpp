// Feeds arbitrary octets to the zip entry reader as an archive and checks what it promises: the
// walk ends, no entry is larger than the archive, an entry reads exactly its size and no more, and
// no seek leaves the entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/ZipFile.h"
#include "fuzz/support/Fuzzing.h"

using montaro::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view octets(reinterpret_cast<const char*>(data), size);
  liba::ZipFile zip(std::make_unique<montaro::fuzzing::MemoryReader>(octets));
  std::wstring first;
  // Every entry takes at least its 30-octet header, so the walk has fewer entries than that.
  for (std::size_t entries = 0;; ++entries) {
    const std::wstring name = zip.next_entry();
    if (name.empty()) break;
    check(entries < size / 30 + 1);
    if (first.empty()) first = name;
    const std::uint64_t entry_size = zip.size();
    check(entry_size <= size);
    char buffer[4096];
    std::uint64_t total = 0;
    while (const std::size_t n = zip.read(buffer, sizeof buffer)) total += n;
    check(total == entry_size && zip.tell() == entry_size);
    check(!zip.seek(entry_size + 1) && zip.tell() == entry_size);
    check(zip.seek(entry_size / 2) && zip.skip(static_cast<std::int64_t>(entry_size)) ==
                                          static_cast<std::int64_t>(entry_size - entry_size / 2));
  }
  if (!first.empty()) check(zip.find(first) && zip.tell() == 0);
  return 0;
}
