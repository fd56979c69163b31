// Feeds arbitrary octets to the labels-file loader as a file from another device: loading either
// fails or gives labels on the earth with bounded texts and no two equal, which save and load back
// (the file's six decimals aside).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "maps/Labels.h"
#include "platform/text/Text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// One folder per fuzzing process, removed at exit.
struct Folder {
  Folder() {
    path = std::filesystem::temp_directory_path() / ("montaro-fuzz-labels-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::wstring file(const char* name) const { return platform::text::from_utf8((path / name).string()); }
  std::filesystem::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folder folder;
  const std::wstring input = folder.file("input.lbl");
  std::ofstream(platform::text::to_utf8(input), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  Labels labels(folder.file("store.lbl"));
  if (!labels.load(input)) {
    check(labels.size() == 0);
    return 0;
  }
  for (int i = 0; i < labels.size(); ++i) {
    const Label& l = labels[i];
    check(std::isfinite(l.point.latitude) && std::fabs(l.point.latitude) <= 90.0);
    check(std::isfinite(l.point.longitude) && std::fabs(l.point.longitude) <= 180.0);
    check(std::isfinite(l.point.height));
    check(l.name.size() <= Labels::max_text_length && l.icon.size() <= Labels::max_text_length &&
          l.comment.size() <= Labels::max_text_length);
    check(labels.find(l.name) <= i);
    for (int j = 0; j < i; ++j) check(!(labels[j] == l));
  }
  // The file keeps six decimals, so the first save may round numbers (and so make two labels
  // equal); from there on the store is a fixed point of saving and loading.
  const std::wstring saved = folder.file("saved.lbl");
  check(labels.save_file(saved, {}));
  Labels once(saved);
  check(once.size() <= labels.size() && (once.size() > 0) == (labels.size() > 0));
  check(once.save_file(saved, {}));
  Labels twice(saved);
  check(twice.size() == once.size());
  for (int i = 0; i < once.size(); ++i) {
    const Label& a = once[i];
    const Label& b = twice[i];
    check(a.name == b.name && a.icon == b.icon && a.comment == b.comment);
    check(a.point.latitude == b.point.latitude && a.point.longitude == b.point.longitude);
    check(std::fabs(a.point.height - b.point.height) <= 1e-12 * std::fmax(1.0, std::fabs(a.point.height)));
  }
  return 0;
}
