// The second start's command-line hand-off: a later copy of the program connects to the running
// copy's AF_UNIX socket "<runtime folder>/<name>.sock" and gives it one message, which the running
// copy passes to a callback (the window system turns it into the copy-data message on the UI
// thread). The receiver takes messages only from peers of its own user id (SO_PEERCRED), caps
// their size and drops a peer that stalls, so no other process can feed or freeze it.
//
// Wire format, all integers little-endian:
//   request: u32 tag, u32 size, then `size` data octets (size <= max_hand_off_octets)
//   reply:   one octet 0x01, sent after the callback returned
// A refused or broken request is closed without a reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::instance {

struct HandOff {
  std::uint32_t tag = 0;
  std::string data;  // octets; the program's command line is UTF-16LE without a terminator
};

inline constexpr std::size_t max_hand_off_octets = 64 * 1024;

enum class SendResult {
  delivered,    // the receiver took the message
  no_receiver,  // nothing listens (no socket, or a stale one left by a crashed copy)
  refused,      // a receiver closed the connection without taking the message
  failed,       // no runtime folder, an oversized message, a time-out, another error
};

// Connects to the receiver of `name` and sends `message`, waiting at most `timeout_ms` for each of
// connecting, sending and the reply. The default outlasts the receiving program's own wait for its
// UI thread (ten seconds), so a busy first copy is not taken for a missing one.
SendResult send_hand_off(std::wstring_view name, const HandOff& message, int timeout_ms = 30000);

class HandOffReceiver {
 public:
  // Runs on the receiver's own thread, one message at a time; it should only post the message on.
  using Callback = std::function<void(HandOff)>;

  // Binds the socket of `name` (mode 0600), replacing a stale socket file that nothing listens on,
  // and serves it on a thread of its own. A peer has `peer_timeout_ms` in all to send its request.
  // nullptr when the socket cannot be bound or another receiver of the name is alive.
  [[nodiscard]] static std::unique_ptr<HandOffReceiver> start(std::wstring_view name, Callback callback,
                                                              int peer_timeout_ms = 2000);
  // Stops the thread and removes the socket file, when it is still the one this receiver bound.
  ~HandOffReceiver();
  HandOffReceiver(const HandOffReceiver&) = delete;
  HandOffReceiver& operator=(const HandOffReceiver&) = delete;

  const std::filesystem::path& socket_path() const;

  struct State;

 private:
  explicit HandOffReceiver(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

}  // namespace platform::instance
