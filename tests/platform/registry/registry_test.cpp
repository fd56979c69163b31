/*
 * Drives a registry kept in a text file through its public calls and checks both the answers and
 * the bytes, modes and files left on disk. The tests work in a TempDir, mostly changing the file
 * behind a live Registry to see when it re-reads, keeps its last values or refuses to write.
 * Problem reports reach a counter shared by the file, so a test that counts them needs its
 * ProblemCounter before the Registry. The serial tests feed invented device folders to the scan,
 * number the result as COM ports, then look for those ports as keys under Drivers\Active.
 */
#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/clock/Clock.h"
#include "platform/registry/SerialDevices.h"
#include "platform/text/Text.h"
#include "tests/support/TempDir.h"

using namespace platform::registry;
using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;

namespace {

// Stored with this spelling; one lookup below uses SOFTWARE\kelvora instead, to show that key
// names match without regard to case.
const std::wstring kelvora = L"Software\\Kelvora";

// Reads in binary so that comparisons are octet for octet. A missing file gives an empty string
// just as an empty one does, so a check for existence has to be made separately.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes the file in place, as an editor that keeps the inode does.
void write_in_place(const std::filesystem::path& p, const std::string& text) {
  // Truncating keeps the inode, where a rename would bring a new one. The stream closes when the
  // function returns, so the text is in the file before the next registry call.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Yields a number only for a DWORD of exactly four bytes. A missing value, another type or another
// length gives nullopt, which compares unequal to any number, so the expectation fails without a
// bad access.
std::optional<std::uint32_t> dword_of(const std::optional<Value>& v) {
  if (!v || v->type != type_dword || v->data.size() != 4) return std::nullopt;
  // Lowest byte first: 01 00 00 00 gives 1. The top byte is widened to unsigned before its shift,
  // because as an int a byte of 0x80 or more would run into the sign bit.
  return v->data[0] | (v->data[1] << 8) | (v->data[2] << 16) | (static_cast<std::uint32_t>(v->data[3]) << 24);
}

// At file scope because count_problem is a plain function with no state of its own; atomic because
// the two-writers test uses registries from several threads at once.
std::atomic<int> g_problems{0};
void count_problem(std::wstring_view) { ++g_problems; }

// Counts reports for the length of a scope, starting from zero. Two must not overlap: the second
// would reset the count, and whichever ended first would remove the listener for both. Declared
// before the Registry, it is destroyed after it.
struct ProblemCounter {
  ProblemCounter() {
    g_problems = 0;
    set_problem_listener(&count_problem);
  }
  ~ProblemCounter() { set_problem_listener(nullptr); }
};

}  // namespace

TEST(Registry, KeepsValuesInItsFile) {
  TempDir dir;
  // Neither parent folder exists yet, so the first create_key below has to make both of them as
  // well as the file.
  const auto file = dir / "config" / "montaro" / "registry.reg";
  {
    Registry reg(file);
    EXPECT_FALSE(reg.key_exists(Root::current_user, kelvora));
    EXPECT_FALSE(reg.get_value(Root::current_user, kelvora, L"Log"));
    EXPECT_FALSE(std::filesystem::exists(file)) << "reading must not create the file";
    EXPECT_FALSE(reg.set_value(Root::current_user, kelvora, L"Log", Value::dword(1))) << "the key is missing";

    // Creates the missing parents on the way: Kelvora itself is never created by name, yet the
    // next line can set a value in it.
    ASSERT_TRUE(reg.create_key(Root::current_user, kelvora + L"\\GPS"));
    ASSERT_TRUE(reg.set_value(Root::current_user, kelvora, L"Log", Value::dword(1)));
    ASSERT_TRUE(reg.set_value(Root::current_user, kelvora + L"\\gps", L"port", Value::string(L"COM8:")));
    EXPECT_EQ(dword_of(reg.get_value(Root::current_user, L"SOFTWARE\\kelvora", L"log")), 1u);
    EXPECT_EQ(reg.subkeys(Root::current_user, L"Software"), (std::vector<std::wstring>{L"Kelvora"}));
    // A missing key gives no list at all, which is different from a key that has no subkeys.
    EXPECT_FALSE(reg.subkeys(Root::current_user, L"Missing"));
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: the owner alone may read and
  // write the file, or enter its folder.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Software has no values and gets no section of its own. The section keeps the spelling GPS from
  // create_key although the value was set through gps, and a DWORD is written as eight hex digits.
  EXPECT_EQ(read_file(file),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:00000001\n\n"
            "[HKEY_CURRENT_USER\\Software\\Kelvora\\GPS]\n\"port\"=\"COM8:\"\n");

  // A second object has no cache from the first, so what it returns must have come from the file.
  Registry again(file);
  EXPECT_EQ(again.get_value(Root::current_user, kelvora + L"\\GPS", L"port"), Value::string(L"COM8:"));
  // Removing Software takes the whole tree with it, Kelvora and GPS included, so only the header
  // line is left in the file.
  ASSERT_TRUE(again.remove_key(Root::current_user, L"Software"));
  EXPECT_FALSE(again.key_exists(Root::current_user, kelvora));
  EXPECT_FALSE(again.remove_key(Root::current_user, L"")) << "a root cannot go";
  EXPECT_EQ(read_file(file), "REGEDIT4\n");
}

TEST(Registry, SeesEditsMadeWhileItRuns) {
  TempDir dir;
  const auto file = dir / "registry.reg";
  const std::string on = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:00000001\n";
  const std::string off = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:00000000\n";
  Registry reg(file);
  // Read once while there is no file, so that the object must also notice a file appearing after
  // it has found none.
  EXPECT_FALSE(reg.get_value(Root::current_user, kelvora, L"Log"));
  // Same size, same inode, and most likely the same time stamp tick: only the content tells.
  for (int round = 0; round < 3; ++round) {
    write_in_place(file, on);
    EXPECT_EQ(dword_of(reg.get_value(Root::current_user, kelvora, L"Log")), 1u) << round;
    write_in_place(file, off);
    EXPECT_EQ(dword_of(reg.get_value(Root::current_user, kelvora, L"Log")), 0u) << round;
  }
  std::filesystem::remove(file);
  // A removed file reads as empty at once. The last values are kept for a file that is there but
  // unreadable, not for one that is gone.
  EXPECT_FALSE(reg.key_exists(Root::current_user, kelvora));
}

TEST(Registry, ABrokenFileReadsEmptyIsReportedOnceAndIsNeverOverwritten) {
  platform::FakeClock clock;
  ProblemCounter problems;
  TempDir dir;
  const auto file = dir / "registry.reg";
  // Only the port line is malformed, for want of its closing quote. The Log line before it is well
  // formed, yet it must not be returned: a file is taken whole or not at all.
  const std::string broken = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:1\n\"port\"=\"COM8:\n";
  write_in_place(file, broken);
  Registry reg(file);
  // Twelve refused calls on the same content must add up to one report.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(reg.get_value(Root::current_user, kelvora, L"Log"));
    EXPECT_FALSE(reg.create_key(Root::current_user, L"Other"));
    EXPECT_FALSE(reg.set_value(Root::current_user, L"", L"x", Value::dword(1)));
    EXPECT_FALSE(reg.remove_key(Root::current_user, L"Software"));
  }
  // Reported without the clock moving: this object has never had a good reading, so there are no
  // last values to fall back on while waiting.
  EXPECT_EQ(g_problems, 1);
  EXPECT_EQ(read_file(file), broken);

  // Mended by the user: read and written again.
  write_in_place(file, "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:1\n");
  // The short form dword:1 is accepted on reading, although the registry itself writes eight
  // digits.
  EXPECT_EQ(dword_of(reg.get_value(Root::current_user, kelvora, L"Log")), 1u);
  EXPECT_TRUE(reg.set_value(Root::current_user, kelvora, L"Flicker", Value::dword(0)));
  EXPECT_EQ(g_problems, 1);

  // Broken again: a new version, so a new report, once it has stayed broken past the time an
  // editor takes.
  write_in_place(file, "garbage\n");
  // Now there is a good reading to keep, so the key stays visible until the clock has moved far
  // enough. The next call after that finds out by itself; nothing runs in the background of this
  // test.
  EXPECT_TRUE(reg.key_exists(Root::current_user, kelvora));
  clock.advance(3000);
  EXPECT_FALSE(reg.key_exists(Root::current_user, kelvora));
  EXPECT_EQ(g_problems, 2);
}

TEST(Registry, AFileUnreadableForAMomentKeepsItsLastValues) {
  const std::string good = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:00000001\n";
  struct Case {
    const char* what;
    // A plain function pointer suffices because the lambdas capture nothing. An ASSERT that fails
    // inside one leaves only the lambda, not the test.
    void (*spoil)(const std::filesystem::path& file);
  } cases[] = {
      {"half written", [](const auto& f) { write_in_place(f, "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dwo"); }},
      {"not a regular file", [](const auto& f) {
         // The path must be free first, since mkfifo fails on a name that exists.
         std::filesystem::remove(f);
         ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
       }},
      {"too large", [](const auto& f) { write_in_place(f, std::string(max_file_size + 1, ';')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FakeClock clock;
    ProblemCounter problems;
    TempDir dir;
    const auto file = dir / "registry.reg";
    write_in_place(file, good);
    Registry reg(file);
    // This good reading has to come before the file is spoiled; without it there would be no last
    // values to keep.
    ASSERT_EQ(dword_of(reg.get_value(Root::current_user, kelvora, L"Log")), 1u);

    c.spoil(file);
    // Looks at 0, 900 and 1800 on the fake clock, so the wait must be longer than 1800; the single
    // step of 3000 further down must exceed it.
    for (int step = 0; step < 3; ++step) {
      EXPECT_EQ(dword_of(reg.get_value(Root::current_user, kelvora, L"Log")), 1u) << step;
      EXPECT_FALSE(reg.create_key(Root::current_user, L"Other")) << "never written over while unreadable";
      clock.advance(900);
    }
    EXPECT_EQ(g_problems, 0) << "not reported while it may be an editor at work";

    // Written again within the time: its new values, and nothing was reported.
    std::filesystem::remove(file);
    // The old path is removed first because in the FIFO case opening it for writing would block
    // until a reader came. The added line falls under the last section of the good text, so
    // Flicker belongs to Kelvora.
    write_in_place(file, good + "\"Flicker\"=dword:00000002\n");
    EXPECT_EQ(dword_of(reg.get_value(Root::current_user, kelvora, L"Flicker")), 2u);
    EXPECT_TRUE(reg.create_key(Root::current_user, L"Other"));

    // Still unreadable after the time: empty, reported once, and left as it is.
    c.spoil(file);
    EXPECT_TRUE(reg.key_exists(Root::current_user, kelvora));
    clock.advance(3000);
    EXPECT_FALSE(reg.key_exists(Root::current_user, kelvora));
    EXPECT_FALSE(reg.get_value(Root::current_user, kelvora, L"Log"));
    EXPECT_EQ(g_problems, 1);
  }
}

TEST(Registry, ReadingNeverCreatesTheFile) {
  TempDir dir;
  const auto file = dir / "montaro" / "registry.reg";
  Registry reg(file);
  // Unlike get_value, this call can create the key it looks in, as the end of the test shows, so
  // it is the one most likely to create a file by mistake.
  EXPECT_FALSE(reg.open_and_get_value(Root::current_user, kelvora, L"Log"));
  EXPECT_FALSE(reg.get_value(Root::current_user, kelvora, L"Log"));
  EXPECT_FALSE(reg.key_exists(Root::current_user, kelvora));
  EXPECT_FALSE(std::filesystem::exists(dir / "montaro")) << "neither the file, its lock nor its folder";
  // The made-up serial ports need no file either.
  EXPECT_TRUE(reg.key_exists(Root::local_machine, L"Drivers\\Active"));
  EXPECT_FALSE(std::filesystem::exists(dir / "montaro"));

  // Once the file exists, a read leaves the key behind, as the device's registry did.
  ASSERT_TRUE(reg.create_key(Root::current_user, L"Other"));
  // The value is still missing and the result still empty; the lasting effect is the key, which
  // the next line finds.
  EXPECT_FALSE(reg.open_and_get_value(Root::current_user, kelvora, L"Log"));
  EXPECT_TRUE(reg.key_exists(Root::current_user, kelvora));
}

TEST(Registry, AFileThatIsNotRegularIsNotReadNorReplaced) {
  ProblemCounter problems;
  TempDir dir;
  const auto fifo = dir / "fifo.reg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Registry reg(fifo);  // a blocking open of a FIFO would hang here
  EXPECT_FALSE(reg.key_exists(Root::current_user, L"Software"));
  EXPECT_FALSE(reg.create_key(Root::current_user, L"Software"));
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  // A write that put a new file in place by renaming would have turned the FIFO into a regular
  // file.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(g_problems, 1);
}

TEST(Registry, WritersInTwoPlacesKeepEachOthersValues) {
  ProblemCounter problems;
  TempDir dir;
  const auto file = dir / "registry.reg";
  // Two objects on one file stand for two processes: each has its own cache and its own lock file
  // descriptor, so only the file lock and the re-read under it keep their changes apart.
  Registry a(file), b(file), reader(file);
  // Made before the threads start, because set_value fails on a missing key and the reader expects
  // to see the key every time.
  ASSERT_TRUE(a.create_key(Root::current_user, kelvora));
  constexpr int writes = 60;
  std::atomic<bool> done{false};
  std::thread ta([&] {
    // The two writers use separate names, a0 to a59 and b0 to b59, so a change overwritten by the
    // other side shows up as a missing value.
    for (int i = 0; i < writes; ++i) EXPECT_TRUE(a.set_value(Root::current_user, kelvora, L"a" + std::to_wstring(i), Value::dword(i)));
  });
  std::thread tb([&] {
    for (int i = 0; i < writes; ++i) EXPECT_TRUE(b.set_value(Root::current_user, kelvora, L"b" + std::to_wstring(i), Value::dword(i)));
  });
  std::thread tr([&] {
    while (!done) EXPECT_TRUE(reader.key_exists(Root::current_user, kelvora)) << "saw a half-written file";
  });
  ta.join();
  tb.join();
  // Set only after both writers have finished, so the reader keeps looking during all of their
  // writes.
  done = true;
  tr.join();
  Registry check(file);
  for (int i = 0; i < writes; ++i) {
    EXPECT_EQ(dword_of(check.get_value(Root::current_user, kelvora, L"a" + std::to_wstring(i))), static_cast<std::uint32_t>(i));
    EXPECT_EQ(dword_of(check.get_value(Root::current_user, kelvora, L"b" + std::to_wstring(i))), static_cast<std::uint32_t>(i));
  }
  EXPECT_EQ(g_problems, 0);
  // Only the registry and its lock file may remain; a temporary file left by a write would be
  // found here.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "registry.reg" || name == "registry.reg.lock") << "left behind: " << name;
  }
}

TEST(Registry, RejectsNamesTheFileCannotHold) {
  TempDir dir;
  Registry reg(dir / "registry.reg");
  // Two backslashes in a row, which would mean a key with an empty name between a and b.
  EXPECT_FALSE(reg.create_key(Root::current_user, L"a\\\\b"));
  EXPECT_FALSE(reg.create_key(Root::current_user, std::wstring(256, L'k')));
  ASSERT_TRUE(reg.create_key(Root::current_user, L"a"));
  // The file holds one value per line, so a line break inside a name would split its entry.
  EXPECT_FALSE(reg.set_value(Root::current_user, L"a", L"line\nbreak", Value::dword(1)));
  // The limit from both sides: 16384 characters are refused, 16383 accepted.
  EXPECT_FALSE(reg.set_value(Root::current_user, L"a", std::wstring(16384, L'v'), Value::dword(1)));
  EXPECT_TRUE(reg.set_value(Root::current_user, L"a", std::wstring(16383, L'v'), Value::dword(1)));
}

TEST(Registry, TheUserRegistryFollowsTheConfigFolder) {
  TempDir dir;
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "xdg").string());
    EXPECT_EQ(default_registry_file(), dir / "xdg" / "montaro" / "registry.reg");
    // The variable is looked up again on later calls: once the environment changes, the same
    // function returns a registry on another file.
    ASSERT_TRUE(user_registry().create_key(Root::current_user, kelvora));
    EXPECT_TRUE(std::filesystem::exists(dir / "xdg" / "montaro" / "registry.reg"));
  }
  ScopedEnv xdg("XDG_CONFIG_HOME", "relative/is/ignored");
  ScopedEnv home("HOME", (dir / "home").string());
  EXPECT_EQ(default_registry_file(), dir / "home" / ".config" / "montaro" / "registry.reg");
  EXPECT_EQ(user_registry().file(), default_registry_file());
  EXPECT_FALSE(user_registry().key_exists(Root::current_user, kelvora)) << "another file, another registry";
}

TEST(SerialDevices, NumbersTheDevicesPresentInAStableOrder) {
  TempDir dir;
  const auto dev = dir / "dev";
  const auto sys = dir / "sys";
  std::filesystem::create_directories(dev);
  // The last four must be ignored: tty0 and console are not serial ports, and ttyUSB and ttyUSBx
  // lack a number. Empty files are enough here, as the scan does not need real devices.
  for (const char* name : {"rfcomm0", "ttyUSB10", "ttyS1", "ttyACM0", "ttyUSB2", "ttyS0", "ttyS2", "tty0", "ttyUSB",
                           "ttyUSBx", "console"}) {
    std::ofstream(dev / name) << "";
  }
  // ttyS0 has a 16550A (type 4), ttyS1 answers as no UART (type 0), ttyS2 has no type at all.
  std::filesystem::create_directories(sys / "ttyS0");
  std::filesystem::create_directories(sys / "ttyS1");
  std::ofstream(sys / "ttyS0" / "type") << "4\n";
  std::ofstream(sys / "ttyS1" / "type") << "0\n";
  // Ordered by kind, then by number: ttyUSB2 comes before ttyUSB10, which sorting as text would
  // reverse.
  const std::vector<std::filesystem::path> expected = {dev / "ttyS0", dev / "ttyUSB2", dev / "ttyUSB10",
                                                       dev / "ttyACM0", dev / "rfcomm0"};
  EXPECT_EQ(scan_serial_devices(dev, sys), expected);

  auto names = [](const std::vector<Key>& keys) {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    for (const Key& k : keys) {
      const Value* v = k.find_value(port_name_value);
      // The data is UTF-16LE with a closing null, so the last two bytes are cut off before
      // decoding.
      out.emplace_back(k.name, v ? platform::text::from_utf16le(std::string(v->data.begin(), v->data.end() - 2)) : L"");
    }
    return out;
  };
  using Names = std::vector<std::pair<std::wstring, std::wstring>>;
  EXPECT_EQ(names(made_up_port_keys(expected, nullptr)),
            (Names{{L"ttyS0", L"COM1:"}, {L"ttyUSB2", L"COM2:"}, {L"ttyUSB10", L"COM3:"}, {L"ttyACM0", L"COM4:"},
                   {L"rfcomm0", L"COM5:"}}));

  // A stored entry pins COM2: to ttyACM0, so that device gets no made-up key and the numbering skips COM2:;
  // one that names a device that is gone is not in the way.
  Key active;
  Key pinned{L"gps", {}, {}};
  // Lower case on purpose: it must still reserve COM2: against the made-up names.
  pinned.set_value(port_name_value, Value::string(L"com2:"));
  pinned.set_value(port_device_value, Value::string(platform::text::from_utf8((dev / "ttyACM0").string())));
  Key stale{L"old-replay", {}, {}};
  stale.set_value(port_name_value, Value::string(L"COM3:"));
  stale.set_value(port_device_value, Value::string(platform::text::from_utf8((dev / "gone").string())));
  EXPECT_TRUE(stored_port_key_present(pinned));
  EXPECT_FALSE(stored_port_key_present(stale));
  active.subkeys = {pinned, stale};
  // ttyS0 takes COM1:, COM2: is reserved, so ttyUSB2 takes COM3: despite the stale entry, ttyUSB10
  // takes COM4:, and rfcomm0 follows with COM5: because ttyACM0 is skipped.
  EXPECT_EQ(names(made_up_port_keys(expected, &active)),
            (Names{{L"ttyS0", L"COM1:"}, {L"ttyUSB2", L"COM3:"}, {L"ttyUSB10", L"COM4:"}, {L"rfcomm0", L"COM5:"}}));
}

TEST(SerialDevices, TheKernelConsoleIsNoPort) {
  TempDir dir;
  const auto dev = dir / "dev";
  const auto sys = dir / "sys";
  std::filesystem::create_directories(dev);
  for (const char* name : {"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB1"}) {
    std::ofstream(dev / name) << "";
    std::filesystem::create_directories(sys / name);
    // Each port reports a real UART type, so only the console list can be the reason for leaving
    // one out.
    std::ofstream(sys / name / "type") << "4\n";
  }
  // A virtual machine's serial console, and a console on a USB adapter beside the virtual terminal.
  std::filesystem::create_directories(sys / "console");
  std::ofstream(sys / "console" / "active") << "tty0 ttyS0 ttyUSB1\n";
  EXPECT_EQ(scan_serial_devices(dev, sys), (std::vector<std::filesystem::path>{dev / "ttyS1", dev / "ttyUSB0"}));
}

TEST(Registry, ListsSerialPortsAsLoadedDrivers) {
  TempDir dir;
  const auto file = dir / "registry.reg";
  const auto device = dir / "pts-stand-in";
  std::ofstream(device) << "";
  const std::wstring device_text = platform::text::from_utf8(device.string());
  Registry reg(file);

  // The list and its parent exist without being stored.
  EXPECT_TRUE(reg.key_exists(Root::local_machine, L"Drivers\\Active"));
  auto roots = reg.subkeys(Root::local_machine, L"");
  ASSERT_TRUE(roots);
  EXPECT_EQ(std::count(roots->begin(), roots->end(), L"Drivers"), 1);
  EXPECT_EQ(reg.subkeys(Root::local_machine, L"Drivers"), (std::vector<std::wstring>{L"Active"}));
  EXPECT_TRUE(reg.create_key(Root::local_machine, L"Drivers\\Active"));
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing to store for keys that are made up";

  // Scans the machine the test runs on, so the number of ports varies, possibly down to none. The
  // expectations below are worked out from this list, not fixed.
  const auto made_up = made_up_port_keys(scan_serial_devices(), nullptr);
  ASSERT_TRUE(reg.create_key(Root::local_machine, L"Drivers\\Active\\replay"));
  ASSERT_TRUE(reg.set_value(Root::local_machine, L"Drivers\\Active\\replay", port_name_value, Value::string(L"COM90:")));
  ASSERT_TRUE(reg.set_value(Root::local_machine, L"Drivers\\Active\\replay", port_device_value, Value::string(device_text)));
  ASSERT_TRUE(reg.create_key(Root::local_machine, L"Drivers\\Active\\ended"));
  ASSERT_TRUE(reg.set_value(Root::local_machine, L"Drivers\\Active\\ended", port_device_value,
                            Value::string(device_text + L".gone")));

  auto list = reg.subkeys(Root::local_machine, L"Drivers\\Active");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), made_up.size() + 1) << "the ended replay is left out";
  // Stored entries come after the made-up ones, which is why the loop below can compare by index
  // from the front.
  EXPECT_EQ(list->back(), L"replay");
  EXPECT_EQ(reg.get_value(Root::local_machine, L"Drivers\\Active\\replay", port_name_value), Value::string(L"COM90:"));
  for (std::size_t i = 0; i < made_up.size(); ++i) {
    // The machine's own ports: readable, never written, never stored.
    const std::wstring path = L"Drivers\\Active\\" + made_up[i].name;
    EXPECT_EQ((*list)[i], made_up[i].name);
    EXPECT_EQ(reg.get_value(Root::local_machine, path, port_name_value), *made_up[i].find_value(port_name_value));
    // Creating a port key that is already there succeeds without storing it, while changing it,
    // adding below it or removing it fails.
    EXPECT_TRUE(reg.create_key(Root::local_machine, path));
    EXPECT_FALSE(reg.set_value(Root::local_machine, path, L"x", Value::dword(1)));
    EXPECT_FALSE(reg.create_key(Root::local_machine, path + L"\\below"));
    EXPECT_FALSE(reg.remove_key(Root::local_machine, path));
  }
  // The closing bracket makes this match the Active section alone, not the sections of the keys
  // below it.
  EXPECT_EQ(read_file(file).find("[HKEY_LOCAL_MACHINE\\Drivers\\Active]"), std::string::npos);
  EXPECT_NE(read_file(file).find("[HKEY_LOCAL_MACHINE\\Drivers\\Active\\replay]"), std::string::npos);
}

TEST(Registry, AFileEmptiedByAnEditorKeepsItsValuesUntilTheEditorWrites) {
  TempDir dir;
  const auto file = dir / "registry.reg";
  write_in_place(file, "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:00000001\n");
  Registry reg(file);
  EXPECT_EQ(dword_of(reg.get_value(Root::current_user, kelvora, L"Log")), 1u);

  // Truncated, as an editor that writes in place does first: neither lost nor written over.
  write_in_place(file, "");
  EXPECT_EQ(dword_of(reg.get_value(Root::current_user, kelvora, L"Log")), 1u);
  EXPECT_FALSE(reg.create_key(Root::current_user, L"Other"));
  EXPECT_EQ(read_file(file), "");
  write_in_place(file, "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:00000002\n");
  EXPECT_EQ(dword_of(reg.get_value(Root::current_user, kelvora, L"Log")), 2u);

  // Empty for longer than a time stamp can be trusted: meant to be empty.
  write_in_place(file, "");
  EXPECT_EQ(dword_of(reg.get_value(Root::current_user, kelvora, L"Log")), 2u);
  // Sets access and modification time to a minute ago. The content stays empty, so age alone
  // changes the answer from keeping the values to having none.
  const timespec long_ago[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), long_ago, 0), 0);
  EXPECT_FALSE(reg.key_exists(Root::current_user, kelvora));
  // The empty file now counts as a valid registry with no keys, so the same call that was refused
  // above succeeds.
  EXPECT_TRUE(reg.create_key(Root::current_user, L"Other"));
}
