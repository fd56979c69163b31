// Feeds arbitrary octets to the path operations, the wildcard matcher, the mount-table reader and
// the whole-text reader, and checks what they promise: the parts of a path put it back together,
// a path is never inside itself, every name matches "*", and a text read as UTF-16 had an even
// length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Finder.h"
#include "base/Path.h"
#include "base/Stream.h"
#include "fuzz/support/Fuzzing.h"
#include "platform/fs/StorageCards.h"
#include "platform/text/Text.h"

using montaro::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view octets(reinterpret_cast<const char*>(data), size);
  const std::wstring path = platform::text::from_utf8(octets);

  // Parts of a path.
  check(liba::get_folder(path) + liba::get_file_name(path) == path);
  const std::ptrdiff_t dot = liba::find_extension_dot(path);
  check(dot >= -1 && dot < static_cast<std::ptrdiff_t>(path.size()));
  if (dot >= 0) check(liba::remove_extension(path) + L"." + liba::get_extension(path) == path);
  check(liba::get_base_name(path).size() <= liba::get_file_name(path).size());
  check(liba::get_parent_folder(path).size() <= path.size());

  // Expansion never leaves a '\' in what it copies; comparing forms agree with themselves.
  const std::wstring expanded = liba::expand_path_macros(path);
  if (!path.starts_with(L"%")) check(expanded.find(L'\\') == std::wstring::npos);
  check(liba::is_same_path(path, expanded));
  check(!liba::is_inside_folder(path, path));
  check(!liba::is_inside_folder(path, liba::join_path(path, L"x")));

  // Wildcards: the first half of the text as a mask over the second half.
  const std::wstring name = path.substr(path.size() / 2);
  check(os::matches_mask(name, L"*"));
  check(os::matches_mask(name, name.find_first_of(L"*?") == std::wstring::npos ? name : L"*"));
  (void)os::matches_mask(name, path.substr(0, path.size() / 2));

  // The mount table reader: every point it gives lies directly under the user's media folders.
  for (const std::string& point : platform::fs::removable_mount_points(octets, "u")) {
    check(point.starts_with("/media/u/") || point.starts_with("/run/media/u/"));
  }

  // Whole texts, from the start and from a position past the end.
  montaro::fuzzing::MemoryReader reader(octets);
  std::string narrow;
  std::wstring wide;
  if (liba::Stream::read_raw_text(reader, narrow, wide, liba::Stream::whole)) {
    check(size % 2 == 0 && size >= 2);
  } else {
    check(narrow == octets);
  }
  reader.seek(size + 7);
  narrow.clear();
  check(!liba::Stream::read_raw_text(reader, narrow, wide, liba::Stream::whole) && narrow.empty());
  return 0;
}
