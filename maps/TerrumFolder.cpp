/*
 * Builds the list of map-set files, pairing each open stream with the header read from it, and
 * registers the result with the view. The view and the headers hold plain pointers, so the three
 * must be taken down in order.
 */
#include "maps/TerrumFolder.h"

#include "base/Finder.h"
#include "base/Log.h"
#include "base/Stopwatch.h"

namespace atlas::engine {

std::unique_ptr<MapSetFile> MapSetFile::read(OctetStream& stream) {
  std::unique_ptr<MapSetFile> file(new MapSetFile(stream));
  const std::uint64_t size = stream.size();
  // Too short for the magic is treated as no map set, not as broken, and returns before a read
  // that would be fatal.
  if (!stream.seek(0) || size < 4) return file;
  if (static_cast<std::uint32_t>(stream.read_int(4)) != magic) return file;
  if (size < fixed_header_size) return nullptr;
  stream.read(file->m_block.data(), file->m_block.size());
  const unsigned width = static_cast<unsigned>(stream.read_int(1));
  // Checked before the integers are read: a width of 4 needs 261 + 24 = 285 octets.
  if (width > 4 || size < fixed_header_size + integer_count * width) return nullptr;
  for (std::int32_t& value : file->m_integers) value = stream.read_int(width);
  file->m_is_map_set = true;
  return file;
}

TerrumFolder::TerrumFolder() {
  get_log() << seconds_since_startup() << L" WinMain: TerrumFolder::TerrumFolder 1\n";
  m_view = std::make_unique<MapView>();
  get_log() << seconds_since_startup() << L" WinMain: TerrumFolder::TerrumFolder 2\n";
}

TerrumFolder::~TerrumFolder() {
  // The maps leave the view before they go, the streams they read from after them.
  for (const std::unique_ptr<MapSetFile>& map : m_maps) m_view->remove_map(map.get());
  m_maps.clear();
  m_streams.clear();
  m_view.reset();
}

void TerrumFolder::add_folder(const std::wstring& folder) {
  os::FilesCollector collector;
  collector.search(folder, L"*.mgm", L"*", true);
  for (const std::wstring& path : collector.files()) add_file(path);
}

void TerrumFolder::add_file(const std::wstring& path) {
  auto stream = std::make_unique<OctetStreamFile>(path);
  if (!stream->good()) {
    get_log() << L"TerrumFolder: " + path + L" cannot be opened\n";
    return;
  }
  std::unique_ptr<MapSetFile> map = MapSetFile::read(*stream);
  if (!map) {
    get_log() << L"TerrumFolder: " + path + L" has a broken header; left out\n";
    return;
  }
  m_view->add_map(map.get());
  // Moving the pointer leaves the stream object where it is, so the reference the map took in read
  // stays valid.
  m_streams.push_back(std::move(stream));
  m_maps.push_back(std::move(map));
}

}  // namespace atlas::engine
