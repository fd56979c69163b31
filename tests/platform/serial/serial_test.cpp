#include "platform/serial/SerialPort.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "platform/registry/Registry.h"
#include "platform/serial/PseudoTerminal.h"
#include "tests/support/TempDir.h"

using namespace platform::serial;
using montaro::testing::TempDir;

namespace {

std::unique_ptr<PseudoTerminal> make_pty() {
  auto pty = PseudoTerminal::open();
  EXPECT_TRUE(pty) << "no pseudo-terminal";
  return pty;
}

// Reads until `want` octets came or the read stops otherwise.
std::string read_octets(Port& port, std::size_t want, Port::Status* last = nullptr) {
  std::string got;
  std::uint8_t buf[64];
  while (got.size() < want) {
    const Port::ReadResult r = port.read(buf);
    if (last) *last = r.status;
    if (r.status != Port::Status::data) break;
    got.append(reinterpret_cast<const char*>(buf), r.count);
  }
  return got;
}

termios line_of(const std::filesystem::path& device) {
  termios tio {};
  const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::tcgetattr(fd, &tio), 0);
  ::close(fd);
  return tio;
}

}  // namespace

TEST(SerialPort, SetsTheLineAsTheReceiverNeeds) {
  auto pty = make_pty();
  ASSERT_TRUE(pty);
  auto port = Port::open(pty->device());
  ASSERT_TRUE(port);
  // A pseudo-terminal always keeps 8 data bits, so only the receivers' 8 can be seen here.
  struct Case {
    LineSettings settings;
    speed_t speed;
  } cases[] = {
      {{4800, 8, 1}, B4800},   {{2400, 8, 1}, B2400},   {{9600, 8, 2}, B9600},
      {{19200, 8, 1}, B19200}, {{38400, 8, 2}, B38400}, {{57600, 8, 1}, B57600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.baud);
    ASSERT_TRUE(port->configure(c.settings));
    const termios tio = line_of(pty->device());
    EXPECT_EQ(::cfgetispeed(&tio), c.speed);
    EXPECT_EQ(::cfgetospeed(&tio), c.speed);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & PARENB, 0u);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.settings.stop_bits == 2);
    EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_NE(tio.c_cflag & CREAD, 0u);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    // Raw: no CR/LF translation, no line editing, echo or signals, no output processing.
    EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
    EXPECT_EQ(pty->port_baud(), c.settings.baud);
  }
  // What is not offered is refused and leaves the line as it was.
  for (LineSettings bad : {LineSettings{115200, 8, 1}, LineSettings{300, 8, 1}, LineSettings{0, 8, 1},
                           LineSettings{4800, 9, 1}, LineSettings{4800, 4, 1}, LineSettings{4800, 8, 0},
                           LineSettings{4800, 8, 3}}) {
    EXPECT_FALSE(port->configure(bad)) << bad.baud << " " << bad.data_bits << " " << bad.stop_bits;
    EXPECT_EQ(pty->port_baud(), 57600);
    EXPECT_EQ(line_of(pty->device()).c_cflag & CSTOPB, 0u);
  }
}

TEST(SerialPort, PassesEveryOctetUnchanged) {
  auto pty = make_pty();
  ASSERT_TRUE(pty);
  auto port = Port::open(pty->device());
  ASSERT_TRUE(port && port->configure({4800, 8, 1}));
  // CR, LF, ^C, ^S, ^Q, ^D, DEL and the upper half are all data on a receiver's line.
  std::string all = "$GPGGA,,,,,,0,00,99.99,,,,,,*48\r\n\r\r\n\n";
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  ASSERT_TRUE(pty->write(all));
  EXPECT_EQ(read_octets(*port, all.size()), all);
}

TEST(SerialPort, SettingTheLineDiscardsWhatWaitedInIt) {
  auto pty = make_pty();
  ASSERT_TRUE(pty);
  auto port = Port::open(pty->device());
  ASSERT_TRUE(port);
  // Sent before the port set the line: a new pseudo-terminal holds it for whoever opens it.
  ASSERT_TRUE(pty->write("$GPRMC,before*00\r\n"));
  ASSERT_TRUE(port->configure({4800, 8, 1}));
  ASSERT_TRUE(pty->write("$GPRMC,at 4800*00\r\n"));
  // Left unread when the line changes rate: it came at the old one.
  ASSERT_TRUE(port->configure({9600, 8, 1}));
  const std::string at_9600 = "$GPRMC,at 9600*00\r\n";
  ASSERT_TRUE(pty->write(at_9600));
  EXPECT_EQ(read_octets(*port, at_9600.size()), at_9600) << "only what came after the line was set";
  // Refused settings leave the line as it was, with what waits in it.
  const std::string kept = "$GPRMC,kept*00\r\n";
  ASSERT_TRUE(pty->write(kept));
  EXPECT_FALSE(port->configure({115200, 8, 1}));
  EXPECT_EQ(read_octets(*port, kept.size()), kept);
}

TEST(SerialPort, IsUsedByOneAtATime) {
  TempDir dir;
  auto pty = make_pty();
  ASSERT_TRUE(pty);
  OpenError error = OpenError::system;
  auto first = Port::open(pty->device(), &error);
  ASSERT_TRUE(first);
  EXPECT_EQ(error, OpenError::none);
  EXPECT_FALSE(Port::open(pty->device(), &error)) << "a second open must fail, even for root";
  EXPECT_EQ(error, OpenError::in_use);
  const auto link = dir / "gps-link";
  std::filesystem::create_symlink(pty->device(), link);
  EXPECT_FALSE(Port::open(link, &error)) << "another name of the same device";
  EXPECT_EQ(error, OpenError::in_use);
  first.reset();
  auto again = Port::open(pty->device(), &error);
  EXPECT_TRUE(again) << "closing must give the port back";
}

TEST(SerialPort, OpensNothingButTerminals) {
  TempDir dir;
  const auto file = dir / "not-a-port";
  std::ofstream(file) << "keep";
  struct Case {
    std::filesystem::path path;
    OpenError expected;
  } cases[] = {
      {file, OpenError::not_a_terminal},
      {"/dev/null", OpenError::not_a_terminal},  // a character device, but no tty
      {dir.path(), OpenError::system},           // a folder cannot be opened for writing
      {dir / "missing", OpenError::no_such_device},
  };
  for (const Case& c : cases) {
    OpenError error = OpenError::none;
    EXPECT_FALSE(Port::open(c.path, &error)) << c.path;
    EXPECT_EQ(error, c.expected) << c.path;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing")) << "a port name must not create files";
  std::ifstream in(file);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
}

TEST(SerialPort, NeverBecomesTheControllingTerminal) {
  auto pty = make_pty();
  ASSERT_TRUE(pty);
  // A child in a session of its own has no controlling terminal, like a program started from a
  // desktop launcher; opening the port must not give it one (its hang-up would end the program).
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setsid() < 0) ::_exit(2);
    auto port = Port::open(pty->device());
    if (!port) ::_exit(3);
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    ::_exit(tty < 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the port became the controlling terminal; 2, 3: setup failed";
}

TEST(SerialPort, StopEndsABlockedRead) {
  auto pty = make_pty();
  ASSERT_TRUE(pty);
  auto port = Port::open(pty->device());
  ASSERT_TRUE(port && port->configure({4800, 8, 1}));
  Port::Status status = Port::Status::data;
  std::thread reader([&] { read_octets(*port, 1, &status); });
  port->stop();
  reader.join();
  EXPECT_EQ(status, Port::Status::stopped);
  // Sticky: bytes that come later are not delivered any more.
  ASSERT_TRUE(pty->write("$GP"));
  std::uint8_t buf[8];
  EXPECT_EQ(port->read(buf).status, Port::Status::stopped);
}

TEST(SerialPort, AHangUpEndsAWaitingRead) {
  auto pty = make_pty();
  ASSERT_TRUE(pty);
  auto port = Port::open(pty->device());
  ASSERT_TRUE(port && port->configure({4800, 8, 1}));
  const std::string sentence = "$GPRMC,1*00\r\n";
  ASSERT_TRUE(pty->write(sentence));
  EXPECT_EQ(read_octets(*port, sentence.size()), sentence);
  Port::Status status = Port::Status::data;
  std::thread reader([&] { read_octets(*port, 1, &status); });
  pty->hang_up();
  reader.join();
  EXPECT_EQ(status, Port::Status::hung_up);
  std::uint8_t buf[8];
  EXPECT_EQ(port->read(buf).status, Port::Status::hung_up) << "a dead line stays ended";
  EXPECT_FALSE(pty->write("x")) << "nothing can be sent after the hang-up";
}

TEST(SerialPort, PortNamesResolveThroughTheListOfDrivers) {
  TempDir dir;
  platform::registry::Registry reg(dir / "registry.reg");
  auto pty = make_pty();
  ASSERT_TRUE(pty);
  EXPECT_FALSE(device_for_port(L"COM42:", reg));
  ASSERT_TRUE(register_port(reg, L"replay", L"COM42:", pty->device()));
  EXPECT_EQ(device_for_port(L"com42:", reg), pty->device());
  EXPECT_FALSE(device_for_port(L"COM4:", reg));
  EXPECT_FALSE(device_for_port(L"", reg));
  EXPECT_EQ(device_for_port(pty->device().wstring(), reg), pty->device());
  auto port = Port::open(*device_for_port(L"COM42:", reg));
  EXPECT_TRUE(port);
  port.reset();

  ASSERT_TRUE(unregister_port(reg, L"replay"));
  EXPECT_FALSE(device_for_port(L"COM42:", reg));

  // A replay that ends without unregistering leaves an entry whose device is gone: no port. (A file
  // stands in for the device: a closed pseudo-terminal's number may be taken again at once.)
  const auto stand_in = dir / "pts-stand-in";
  std::ofstream(stand_in) << "";
  ASSERT_TRUE(register_port(reg, L"ended", L"COM43:", stand_in));
  EXPECT_EQ(device_for_port(L"COM43:", reg), stand_in);
  std::filesystem::remove(stand_in);
  EXPECT_FALSE(device_for_port(L"COM43:", reg));
}

TEST(PseudoTerminal, AFullLineWaitsUntilReadOrCancelled) {
  auto pty = make_pty();
  ASSERT_TRUE(pty);
  // The port is set before anything is sent (setting it discards what waits in the line), but read
  // only later.
  auto port = Port::open(pty->device());
  ASSERT_TRUE(port && port->configure({4800, 8, 1}));
  // Far more than a line holds while no program reads it.
  const std::string lots(1 << 20, 'x');
  int asked = 0;
  EXPECT_FALSE(pty->write(lots, [&] { return ++asked == 3; })) << "cancelled while the line was full";
  EXPECT_EQ(asked, 3);

  // Without a cancel the write waits for the reader; the line holds what went out before the
  // cancel, then every octet of the next write, in order.
  std::string numbered;
  for (int i = 0; numbered.size() < (1 << 18); ++i) numbered += std::to_string(i) + "\n";
  bool sent = false;
  std::thread writer([&] { sent = pty->write(numbered); });
  std::string got;
  std::uint8_t buf[4096];
  while (got.size() < numbered.size() || got.compare(got.size() - numbered.size(), numbered.size(), numbered) != 0) {
    const Port::ReadResult r = port->read(buf);
    ASSERT_EQ(r.status, Port::Status::data);
    got.append(reinterpret_cast<const char*>(buf), r.count);
  }
  writer.join();
  EXPECT_TRUE(sent);
  const std::string before_cancel = got.substr(0, got.size() - numbered.size());
  EXPECT_FALSE(before_cancel.empty());
  EXPECT_EQ(before_cancel, lots.substr(0, before_cancel.size()));
}
