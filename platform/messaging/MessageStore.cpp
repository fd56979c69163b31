/*
 * Turns messages into small text files and back, one folder per mailbox. Folder::open checks the
 * names and creates the path; after that, list yields ids that read and remove accept, and both
 * check an id again before it becomes part of a path. add runs format_message, writes the result
 * under a hidden name and moves it to an id built from the time; read caps the size and hands the
 * octets to parse_message. No state is kept besides the path, so each call sees the folder as it
 * is then.
 */
#include "platform/messaging/MessageStore.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/FileSystem.h"
#include "platform/fs/SpecialFolders.h"
#include "platform/posix/PlainName.h"
#include "platform/posix/UniqueFd.h"
#include "platform/text/Text.h"

namespace platform::messaging {
namespace {

using posix::UniqueFd;

constexpr std::string_view id_suffix = ".msg";

// The size must exceed the suffix, so ".msg" alone is no id. The plain-name test bars '/' and a
// leading dot, which keeps joined paths inside the folder and hides the temporary files of add.
bool is_message_id(std::string_view id) {
  return id.size() > id_suffix.size() && id.substr(id.size() - id_suffix.size()) == id_suffix &&
         posix::is_plain_name(id);
}

// Besides the ASCII controls this covers DEL, 0x80 to 0x9F and the Unicode line and paragraph
// separators.
bool is_control(wchar_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029; }

bool fits_header(std::wstring_view value) { return std::none_of(value.begin(), value.end(), is_control); }

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; parse_time tests the month before it calls this.
int days_in_month(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

// 0 = Sunday, for the proleptic Gregorian calendar.
int day_of_week(int y, int m, int d) {
  // January and February count as part of the year before, so a leap day comes last in its year.
  // For 2024-05-01: 2024 + 506 - 20 + 5 + 0 + 1 = 2516, and 2516 % 7 = 3, a Wednesday.
  static constexpr int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + offsets[m - 1] + d) % 7;
}

std::string format_time(const LocalTime& t) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

std::optional<LocalTime> parse_time(std::string_view s) {
  // "YYYY-MM-DD hh:mm:ss"
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') {
    return std::nullopt;
  }
  // The digits are tested first because from_chars would accept a minus sign, as in "-123". This
  // is also why the range check below needs no lower bound for the time of day.
  auto field = [&](std::size_t at, std::size_t n, int& out) {
    for (std::size_t i = at; i < at + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
    }
    return std::from_chars(s.data() + at, s.data() + at + n, out).ec == std::errc();
  };
  LocalTime t;
  if (!field(0, 4, t.year) || !field(5, 2, t.month) || !field(8, 2, t.day) || !field(11, 2, t.hour) ||
      !field(14, 2, t.minute) || !field(17, 2, t.second)) {
    return std::nullopt;
  }
  if (t.year < 1601 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > days_in_month(t.year, t.month) ||
      t.hour > 23 || t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  t.day_of_week = day_of_week(t.year, t.month, t.day);
  return t;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Folds only A to Z, whatever the locale; octets of multi-byte UTF-8 characters must match
// exactly.
bool same_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return low(x) == low(y);
         });
}

// Creates every missing folder of `path` with mode 0700.
bool make_private_folders(const std::filesystem::path& path) {
  std::filesystem::path sofar;
  for (const std::filesystem::path& part : path) {
    sofar /= part;
    // EEXIST is expected for the leading parts, starting with "/". Folders that already exist keep
    // their mode.
    if (::mkdir(sofar.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // mkdir also reports EEXIST for a plain file, so the end of the path is checked to be a folder.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Flushes the directory entries, so that a file just moved into place keeps its name after a power
// loss.
bool sync_folder(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd && ::fsync(fd.get()) == 0;
}


}  // namespace

std::optional<std::filesystem::path> messages_root() {
  const std::wstring data = fs::special_folder(fs::SpecialFolder::windows);  // $XDG_DATA_HOME/montaro
  if (data.empty()) return std::nullopt;
  return std::filesystem::path(text::to_utf8(data)) / "messages";
}

std::string format_message(const Message& message) {
  std::string out;
  if (!message.sender.empty()) out += "From: " + text::to_utf8(message.sender) + "\n";
  if (!message.recipient.empty()) out += "To: " + text::to_utf8(message.recipient) + "\n";
  if (message.time) out += "Date: " + format_time(*message.time) + "\n";
  // Written even without headers, since parse_message needs the empty line to find where the text
  // starts.
  out += "\n";
  out += text::to_utf8(message.text);
  return out;
}

// Takes header lines off the front of octets until an empty one; what remains is the text, line
// breaks included. When a header is repeated the last one counts, so a later unreadable Date also
// clears an earlier good one.
std::optional<Message> parse_message(std::string_view octets) {
  Message message;
  for (;;) {
    const std::size_t end = octets.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // the headers never end
    std::string_view line = octets.substr(0, end);
    octets.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    // The first colon splits the line, so the colons inside a Date value stay in the value.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = trim(line.substr(0, colon));
    const std::string_view value = trim(line.substr(colon + 1));
    if (same_ascii_case(name, "From")) {
      message.sender = text::from_utf8(value);
    } else if (same_ascii_case(name, "To")) {
      message.recipient = text::from_utf8(value);
    } else if (same_ascii_case(name, "Date")) {
      message.time = parse_time(value);
    }
  }
  message.text = text::from_utf8(octets);
  return message;
}

std::optional<Folder> Folder::open(std::wstring_view store, std::wstring_view folder) {
  const std::string store_name = text::to_utf8(store);
  const std::string folder_name = text::to_utf8(folder);
  // Must come before the paths are joined: operator/ drops the left side when the right side is
  // absolute.
  if (!posix::is_plain_name(store_name) || !posix::is_plain_name(folder_name)) return std::nullopt;
  std::optional<std::filesystem::path> root = messages_root();
  if (!root) return std::nullopt;
  std::filesystem::path path = *root / store_name / folder_name;
  if (!make_private_folders(path)) return std::nullopt;
  return Folder(std::move(path));
}

std::vector<std::string> Folder::list() const {
  std::vector<std::string> ids;
  DIR* dir = ::opendir(m_path.c_str());
  // A folder that cannot be opened gives the same empty list as one without messages.
  if (!dir) return ids;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!is_message_id(name)) continue;
    unsigned char type = entry->d_type;
    // Some file systems do not report the type in readdir. The fallback does not follow links, so
    // a link is left out either way.
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_REG) ids.emplace_back(name);
  }
  ::closedir(dir);
  // Plain octet order; ids made by add have zero-padded fields, so for them this is also time
  // order.
  std::sort(ids.begin(), ids.end());
  return ids;
}

bool Folder::read(std::string_view id, Message& out) const {
  if (!is_message_id(id)) return false;
  // O_NONBLOCK: a FIFO planted under a message name must not hang the reader.
  UniqueFd fd(::open((m_path / std::string(id)).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  // Checks the opened file, not the name, so replacing the entry afterwards changes nothing. out
  // is untouched on every failure.
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<std::uint64_t>(st.st_size) > max_message_file_octets) return false;
  // The size is checked again while reading: the file may grow meanwhile.
  std::string octets(max_message_file_octets + 1, '\0');
  const std::size_t n = posix::read_full(fd.get(), octets.data(), octets.size());
  // The one spare octet shows an oversized file: 65536 octets pass, while 65537 fill the buffer
  // and are refused. In a short read, errno 0 from read_full means end of file and anything else
  // an error.
  if (n > max_message_file_octets || (n < octets.size() && errno != 0)) return false;
  octets.resize(n);
  std::optional<Message> message = parse_message(octets);
  if (!message) return false;
  out = std::move(*message);
  return true;
}

bool Folder::remove(std::string_view id) {
  if (!is_message_id(id)) return false;
  return ::unlink((m_path / std::string(id)).c_str()) == 0;
}

std::optional<std::string> Folder::add(const Message& message) {
  if (!fits_header(message.sender) || !fits_header(message.recipient)) return std::nullopt;
  // The leading dot hides the unfinished file from list, and the shared folder lets the move be a
  // rename on one file system.
  std::string temp = (m_path / ".tmp-XXXXXX").string();
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return std::nullopt;
  // The data is flushed before the file gets its final name, so a crash cannot leave a listed id
  // with missing contents.
  const bool written = ::fchmod(fd.get(), 0600) == 0 && posix::write_all(fd.get(), format_message(message)) &&
                       ::fsync(fd.get()) == 0;
  fd.reset();
  if (!written) {
    ::unlink(temp.c_str());
    return std::nullopt;
  }
  // Ids sort by time, then by a counter for messages of the same second.
  const LocalTime t = message.time ? *message.time : local_time();
  // file_exists means that the number is taken, so the next is tried: a second message at
  // 2024-05-01 12:34:56 becomes "20240501-123456-00002.msg". Other errors end the loop, and the
  // temporary file is removed.
  for (unsigned counter = 1; counter <= 99999; ++counter) {
    char id[80];
    std::snprintf(id, sizeof id, "%04d%02d%02d-%02d%02d%02d-%05u.msg", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, counter);
    const std::error_code moved =
        fs::move_entry(text::from_utf8(temp), text::from_utf8((m_path / id).string()));
    if (!moved) {
      sync_folder(m_path);
      return std::string(id);
    }
    if (moved != std::errc::file_exists) break;
  }
  ::unlink(temp.c_str());
  return std::nullopt;
}

}  // namespace platform::messaging
