// The program's one log and its one fatal report.
//
// The log is off unless the registry value "Log" (a DWORD under HKEY_CURRENT_USER\Software\Kelvora,
// in the registry file a user can edit while the program runs) is not zero. get_log() reads that
// switch at every call (it looks at the file at most every log_switch_check_ms of the monotonic clock,
// and at once after the program itself wrote a registry file); when it turns on, "%app_full_name%.txt" beside the program is created anew
// (UTF-16LE with a byte-order mark, mode 0600 because it holds the owner record and message texts);
// when it turns off, the file is closed and keeps what was written. Callers write whole lines
// ending in "\n", and call get_log() for each line rather than keeping the stream.
//
// Threads: every thread may log. The stream get_log() returns lives from the first call to the end
// of the process and forwards each write and flush, under the log lock, to the file or to nothing;
// one write call is never split, a chain of operators may interleave with another thread's between
// operands. The log lock is the innermost lock of the program: code may log while holding any other
// lock, and nothing takes another lock while holding it. The switch is read before it is taken,
// under a lock of its own that get_log() holds from the reading to the switching, so that an older
// reading on one thread never undoes a newer one on another.
//
// The fatal report gluck(context, message) is for broken invariants only: it writes
// "Gluck: " + message + " @ " + context to the log and flushes it, shows the message (through the
// display's message box when one is up, else on standard error) and ends the process at once,
// without destructors or exit handlers, with the exit status gluck_exit_status.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/Mutex.h"
#include "base/TextStream.h"

namespace os {

template <class Ch>
class Log;

// The log file: a text file whose writes and flushes each hold the log's own mutex. It lies inside
// the log lock and guards only the file.
template <>
class Log<wchar_t> final : public TextOStreamFile<wchar_t> {
 public:
  explicit Log(std::wstring_view path);
  void write(const wchar_t* begin, const wchar_t* end) override;
  void flush() override;

 private:
  Mutex m_mutex;
};

}  // namespace os

// Where the switch is.
inline constexpr std::wstring_view log_registry_key = L"HKEY_CURRENT_USER\\Software\\Kelvora";
inline constexpr std::wstring_view log_registry_value = L"Log";
// How long a reading of the switch stands: an edit of the registry file shows within this time.
inline constexpr std::uint64_t log_switch_check_ms = 250;
// The log file, beside the program.
inline constexpr std::wstring_view log_file_path = L"%app_full_name%.txt";

// The log, after reading its switch (see above).
liba::TextOStream<wchar_t>& get_log();

// A start that may hand its command line to a running copy must not create the log file anew under
// that copy. hold_log_file() keeps the lines of a log that turns on in memory; release_log_file(true)
// (this process is the copy that runs) creates the file and writes them into it;
// release_log_file(false) (it hands over or gives up) drops them and leaves the file to the running
// copy for the rest of this run.
void hold_log_file();
void release_log_file(bool keep);

// Reads the switch as get_log() does and answers whether lines now reach the log file, so that a
// caller builds a costly line only for a log that is on.
bool log_is_on();

// The exit status of a fatal report: EX_SOFTWARE, an internal error (the device program ended with
// 0, which made a crash look like success).
inline constexpr int gluck_exit_status = 70;

[[noreturn]] void gluck(std::wstring_view context, std::wstring_view message);

// How the fatal report shows its message: the window system installs one that puts up a message box
// (text = message, caption = context) and waits for it, and answers false when no display is up.
// Without one, or when it answers false, the message goes to standard error as the log line.
namespace liba {
using FatalMessageShower = bool (*)(std::wstring_view message, std::wstring_view caption);
void set_fatal_message_shower(FatalMessageShower shower);
}  // namespace liba
