/*
 * Builds the list of storage cards afresh on each call from two sources. The mount table is read
 * whole, cut into lines and filtered by the user's name; the folders of the environment variable
 * are then appended. The last path component becomes the card's name, and the first card to claim
 * a name keeps it. Looking up a root by name walks the same list, so both views agree on which
 * card wins.
 */
#include "platform/fs/StorageCards.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text/Text.h"

namespace platform::fs {
namespace {

// The mount table writes space, tab, newline and backslash as three octal digits after '\'.
std::string decode_mount_field(std::string_view field) {
  const auto is_octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // All three digits must lie inside the field; otherwise the backslash is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) && is_octal(field[i + 2]) &&
        is_octal(field[i + 3])) {
      // For "\040" this gives 0 | 4 << 3 | 0 = 32, a space.
      out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::string user_name() {
  if (const char* user = std::getenv("USER"); user && *user) return user;
  std::string buffer(16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  // A missing entry also returns 0, but leaves `found` null. The name points into `buffer`, so it
  // is copied out on return.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
    return found->pw_name;
  }
  return {};
}

bool is_folder(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string read_mount_table() {
  std::ifstream in("/proc/self/mounts");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<std::string> removable_mount_points(std::string_view mounts, std::string_view user) {
  std::vector<std::string> points;
  // An empty name or one with '/' would turn the bases below into prefixes of other folders.
  if (user.empty() || user.find('/') != std::string_view::npos) return points;
  const std::string bases[] = {"/media/" + std::string(user) + "/", "/run/media/" + std::string(user) + "/"};
  while (!mounts.empty()) {
    const auto end = mounts.find('\n');
    std::string_view line = mounts.substr(0, end);
    mounts = end == std::string_view::npos ? std::string_view() : mounts.substr(end + 1);
    // Fields: device, mount point, type, options, dump, pass.
    const auto first_space = line.find(' ');
    if (first_space == std::string_view::npos) continue;
    std::string_view rest = line.substr(first_space + 1);
    // Decoded only after the split, since a decoded space would look like the end of the field.
    const std::string point = decode_mount_field(rest.substr(0, rest.find(' ')));
    for (const std::string& base : bases) {
      if (point.size() <= base.size() || !point.starts_with(base)) continue;
      const std::string_view name = std::string_view(point).substr(base.size());
      // For user "ann", "/media/ann/CARD" passes, while "/media/ann/CARD/sub" lies too deep.
      if (name.find('/') != std::string_view::npos) continue;
      if (std::find(points.begin(), points.end(), point) == points.end()) points.push_back(point);
    }
  }
  return points;
}

std::vector<StorageCard> storage_cards() {
  std::vector<std::string> roots = removable_mount_points(read_mount_table(), user_name());
  if (const char* listed = std::getenv(storage_cards_variable)) {
    std::string_view list(listed);
    while (true) {
      const auto colon = list.find(':');
      std::string entry(list.substr(0, colon));
      while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
      // The length test also drops "/", which would give a card without a name.
      if (entry.size() > 1 && entry[0] == '/' && is_folder(entry)) roots.push_back(entry);
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  std::vector<StorageCard> cards;
  for (const std::string& root : roots) {
    StorageCard card{text::from_utf8(root.substr(root.find_last_of('/') + 1)), text::from_utf8(root)};
    // "/media/ann/CARD" and a listed "/tmp/CARD" are both named "CARD"; the mounted one comes
    // first and stays.
    const bool taken = std::any_of(cards.begin(), cards.end(), [&](const StorageCard& c) { return c.name == card.name; });
    if (!taken) cards.push_back(std::move(card));
  }
  return cards;
}

std::wstring storage_card_root(std::wstring_view name) {
  for (StorageCard& card : storage_cards()) {
    if (card.name == name) return std::move(card.root);
  }
  return {};
}

}  // namespace platform::fs
