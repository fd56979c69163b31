// The device's SMS message store, kept in files: every store is a folder
// "$XDG_DATA_HOME/montaro/messages/<store>/" (else "~/.local/share/montaro/messages/<store>/")
// with one folder per message folder ("Inbox", "Outbox", ...) and one file per message. A modem
// back end (or a test) drops received messages into Inbox and sends what appears in Outbox.
//
// A message file is named "<anything>.msg" and holds UTF-8 text: header lines "Name: value" (LF or
// CRLF), an empty line, then the message text, every remaining octet of the file:
//   From: +491701234567          sender (received messages)
//   To: +491707654321            recipient (messages to send)
//   Date: 2024-05-01 12:34:56    local time
// Unknown headers are passed over. Files are written to a hidden temporary file in the same folder
// and renamed into place, so a reader never sees half a message. Message files come from outside:
// every read is size-capped, and a message id only ever names a file inside its folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock/Clock.h"

namespace platform::messaging {

struct Message {
  std::wstring sender;
  std::wstring recipient;
  std::optional<LocalTime> time;
  std::wstring text;
};

// Larger message files are not read: an SMS text, even a long concatenated one, is far smaller.
inline constexpr std::size_t max_message_file_octets = 64 * 1024;

// The folder that holds every store; nullopt when neither XDG_DATA_HOME nor a home folder is known.
std::optional<std::filesystem::path> messages_root();

std::string format_message(const Message& message);
// nullopt when the octets are not a message file (no empty line after the headers, a header line
// without ':'). An unreadable Date leaves the time empty.
std::optional<Message> parse_message(std::string_view octets);

class Folder {
 public:
  // Opens the folder of a store, creating what is missing with mode 0700 (messages are private).
  // Store and folder names must be plain file names. nullopt when the folder is not usable.
  [[nodiscard]] static std::optional<Folder> open(std::wstring_view store, std::wstring_view folder);

  const std::filesystem::path& path() const { return m_path; }

  // The ids (file names) of the messages, in name order: regular files named "*.msg", not hidden.
  std::vector<std::string> list() const;
  // False when `id` is not a message id of this folder, the file is missing, larger than
  // max_message_file_octets or not a message file.
  [[nodiscard]] bool read(std::string_view id, Message& out) const;
  bool remove(std::string_view id);
  // Writes a new message file and returns its id; nullopt when a header value holds a line break or
  // another control character (it would break the file's form) or writing fails.
  std::optional<std::string> add(const Message& message);

 private:
  explicit Folder(std::filesystem::path path) : m_path(std::move(path)) {}
  std::filesystem::path m_path;
};

}  // namespace platform::messaging
