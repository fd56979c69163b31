// A second process for the single-instance tests. It does one thing per run, chosen by its first
// argument, and reports on standard output line by line:
//   lock NAME              takes the start-up lock ("waiting", then "held"), releases it when a
//                          line arrives on standard input ("released")
//   send NAME DATA [UID]   sends DATA (tag 7), first dropping to user id UID when given; prints the
//                          result: delivered, no_receiver, refused or failed
//   stall NAME             connects and sends nothing ("connected") until standard input ends
//   oversize NAME          announces one octet more than a hand-off may hold; prints "refused"
//                          when the receiver closes without a reply
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <iostream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/instance/HandOff.h"
#include "platform/instance/RuntimeFolder.h"
#include "platform/instance/StartupLock.h"
#include "platform/posix/UniqueFd.h"
#include "platform/text/Text.h"

using namespace platform::instance;

namespace {

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

platform::posix::UniqueFd connect_raw(const std::wstring& name) {
  platform::posix::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const auto path = runtime_file(name, ".sock");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (!path || path->native().size() >= sizeof address.sun_path) return {};
  path->native().copy(address.sun_path, path->native().size());
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  return fd;
}

const char* result_name(SendResult r) {
  switch (r) {
    case SendResult::delivered: return "delivered";
    case SendResult::no_receiver: return "no_receiver";
    case SendResult::refused: return "refused";
    case SendResult::failed: return "failed";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string command = argv[1];
  const std::wstring name = platform::text::from_utf8(argv[2]);
  std::string line;

  if (command == "lock") {
    std::optional<StartupLock> lock = StartupLock::open(name);
    if (!lock) return 3;
    say("waiting");
    if (!lock->acquire()) return 4;
    say("held");
    std::getline(std::cin, line);
    lock->release();
    say("released");
    return 0;
  }
  if (command == "send" && argc >= 4) {
    if (argc >= 5) {
      const auto uid = static_cast<uid_t>(std::strtoul(argv[4], nullptr, 10));
      if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) return 5;
    }
    say(result_name(send_hand_off(name, HandOff{7, argv[3]})));
    return 0;
  }
  if (command == "stall") {
    platform::posix::UniqueFd fd = connect_raw(name);
    if (!fd) return 6;
    say("connected");
    while (std::getline(std::cin, line)) {
    }
    return 0;
  }
  if (command == "oversize") {
    platform::posix::UniqueFd fd = connect_raw(name);
    if (!fd) return 6;
    const std::uint32_t size = max_hand_off_octets + 1;
    std::string header(4, '\0');
    for (int i = 0; i < 4; ++i) header += static_cast<char>((size >> (8 * i)) & 0xFF);
    if (!platform::posix::write_all(fd.get(), header)) return 7;
    char reply = 0;
    say(platform::posix::read_full(fd.get(), &reply, 1) == 0 ? "refused" : "answered");
    return 0;
  }
  return 2;
}
