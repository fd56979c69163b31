// The map-set folder: the map-set files ("*.mgm") found below "%app_path%/terrum/" and in the map
// folders of storage cards, each kept open for reading with its header read. Nothing reads the
// body of a map-set file or draws the map view; the map widget only keeps a pointer to the view.
//
// Map-set file header, little-endian, at the start of the file:
//   0    4      magic 0x7FABEC01
//   4    256    a block, kept unchanged
//   260  1      w, the width in octets of each following integer (0 to 4)
//   261  6 × w  six integers: 0 for w = 0, an octet, unsigned 16 or 24 bits, or signed 32 bits
// A file that does not start with the magic is no map set: it stays in the lists with its header
// unread. A file that starts with it but is shorter than its header, or has a width above 4, is
// broken: it is logged and left out, and never read past its end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "maps/OctetStream.h"
#include "ui/SkinImage.h"

namespace atlas::engine {

class MapSetFile {
 public:
  static constexpr std::uint32_t magic = 0x7FABEC01;
  static constexpr std::size_t block_size = 256;
  static constexpr int integer_count = 6;
  // Octets before the six integers: the magic, the block and the width.
  static constexpr std::uint64_t fixed_header_size = 4 + block_size + 1;

  // Reads the header from the start of `stream`, which must outlive the file. Null when the stream
  // starts with the magic but cannot hold the header it announces.
  [[nodiscard]] static std::unique_ptr<MapSetFile> read(OctetStream& stream);

  // True when the magic matched and the header fields were read.
  bool is_map_set() const { return m_is_map_set; }
  const std::array<unsigned char, block_size>& block() const { return m_block; }
  const std::array<std::int32_t, integer_count>& integers() const { return m_integers; }
  OctetStream& stream() const { return *m_stream; }

 private:
  explicit MapSetFile(OctetStream& stream) : m_stream(&stream) {}

  std::array<unsigned char, block_size> m_block{};
  std::array<std::int32_t, integer_count> m_integers{};
  OctetStream* m_stream;
  bool m_is_map_set = false;
};

// The view the map widget points at. It lists the map-set files and holds the picture "sorry"
// (from the stored zip "%app_path%/fun", else from the program folder; it may be missing), which
// would stand in for missing map imagery. It draws nothing.
class MapView {
 public:
  static constexpr const wchar_t* sorry_skin_path = L"%app_path%/fun";

  MapView() : m_sorry(sorry_skin_path, L"sorry", true) {}

  const skinner::ImageRef& sorry() const { return m_sorry; }
  void add_map(MapSetFile* map) { m_maps.push_back(map); }
  void remove_map(const MapSetFile* map) { std::erase(m_maps, map); }
  const std::vector<MapSetFile*>& maps() const { return m_maps; }

 private:
  skinner::ImageRef m_sorry;
  std::vector<MapSetFile*> m_maps;  // not owned
};

class TerrumFolder {
 public:
  TerrumFolder();
  ~TerrumFolder();
  TerrumFolder(const TerrumFolder&) = delete;
  TerrumFolder& operator=(const TerrumFolder&) = delete;

  // Adds every "*.mgm" file below `folder` (path macros allowed), to any depth, in the order the
  // search finds them. A missing folder adds nothing.
  void add_folder(const std::wstring& folder);
  // Opens the file and reads its header; a file that cannot be opened or whose header is broken
  // is logged and left out.
  void add_file(const std::wstring& path);

  const std::vector<std::unique_ptr<MapSetFile>>& maps() const { return m_maps; }
  MapView& view() { return *m_view; }
  const MapView& view() const { return *m_view; }

 private:
  std::vector<std::unique_ptr<OctetStreamFile>> m_streams;
  std::vector<std::unique_ptr<MapSetFile>> m_maps;
  std::unique_ptr<MapView> m_view;
};

}  // namespace atlas::engine
