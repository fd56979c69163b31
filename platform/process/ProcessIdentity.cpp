/*
 * Tells a process from a later one with the same id by reading /proc/<pid>/stat afresh at each
 * question. The text is read first and then split by stat_field, which serves both the start time
 * (field 22) and the state (field 3). Parsing is kept apart from reading, so start_time_of_stat
 * works on any text given to it.
 */
#include "platform/process/ProcessIdentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <string>

namespace platform::process {
namespace {

// The text of /proc/<pid>/stat, or nothing.
std::optional<std::string> stat_text(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[1024];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > 8192) break;  // far more than the file holds
  }
  ::close(fd);
  return text;
}

// Field `number` (counted from 1, as proc(5) does) of a stat text; the fields after the command
// name start at 3 (the state).
std::optional<std::string_view> stat_field(std::string_view stat, int number) {
  // With "7 (a) b) S 1" the search from the end leaves " S 1", so field 3 is "S" and field 4 is
  // "1"; counting from the front would split the name.
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos || number < 3) return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  for (int field = 3;; ++field) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    // The newline ends the last field, so it never becomes part of a value.
    const std::size_t end = rest.find_first_of(" \n");
    const std::string_view value = rest.substr(0, end);
    if (field == number) return value;
    if (end == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(end);
  }
}

}  // namespace

std::optional<std::uint64_t> start_time_of_stat(std::string_view stat) {
  const std::optional<std::string_view> field = stat_field(stat, 22);
  if (!field || field->empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(field->data(), field->data() + field->size(), value);
  // The whole field must be a number that fits: "12x" stops before the x, and an overflow sets ec.
  if (ec != std::errc() || end != field->data() + field->size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> process_start_time(pid_t pid) {
  const std::optional<std::string> text = stat_text(pid);
  return text ? start_time_of_stat(*text) : std::nullopt;
}

std::optional<ProcessIdentity> this_process() {
  const pid_t pid = ::getpid();
  const std::optional<std::uint64_t> start = process_start_time(pid);
  if (!start) return std::nullopt;
  return ProcessIdentity{pid, *start};
}

bool is_running(const ProcessIdentity& process) {
  const std::optional<std::string> text = stat_text(process.pid);
  // An unparsable start time is an empty optional, which differs from any number, so it also
  // answers false. Time and state come from one text, so both describe the same process.
  if (!text || start_time_of_stat(*text) != process.start_time) return false;
  const std::optional<std::string_view> state = stat_field(*text, 3);
  return state && *state != "Z" && *state != "X";
}

}  // namespace platform::process
