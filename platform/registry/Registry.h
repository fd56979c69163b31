// The registry of the device, kept in a text file (see RegistryFormat.h for its form). The file is
// the user's: it can be edited while the program runs, and every operation first checks whether it
// changed on disk (one stat call; the content is re-read only when the file's identity, size or
// times moved, or while its time stamp is too recent to tell an edit within the same tick). Writes
// go to a temporary file in the same folder, which is flushed and renamed over the old one under an
// exclusive lock on "<file>.lock", so two writers, in this process or in others, never lose each
// other's changes and a crash never leaves half a file.
//
// A file that cannot be read or parsed is reported once (standard error and the problem listener)
// and reads as empty; it is never overwritten, so every write fails until the user mends it. When it
// was read well before, its last values are kept for a few seconds first (an editor is writing it),
// and it is reported only if it is still unreadable then.
//
// HKEY_LOCAL_MACHINE\Drivers\Active is made up at each read from the serial devices present plus the
// stored subkeys that name a device (SerialDevices.h); its made-up subkeys cannot be written.
//
// Every operation is safe from any thread. None of them logs or calls out while holding the
// registry's lock: the log reads its switch here from every thread, and its lock is the innermost.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryFormat.h"

namespace platform::registry {

class Registry {
 public:
  // The user's registry: the file of default_registry_file(), located again at every operation, so
  // that a changed XDG_CONFIG_HOME (tests) takes effect.
  Registry();
  // A registry in `file`.
  explicit Registry(std::filesystem::path file);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Creates the key and the keys above it when missing; true when it exists afterwards.
  [[nodiscard]] bool create_key(Root root, std::wstring_view subkey);
  [[nodiscard]] bool key_exists(Root root, std::wstring_view subkey);
  // Nothing when the key or the value is missing; never creates anything.
  [[nodiscard]] std::optional<Value> get_value(Root root, std::wstring_view subkey, std::wstring_view name);
  // A read as the device's registry made it: the key is created first when it is missing (and
  // stays, empty); nothing when that fails or the value is missing. While the file does not exist
  // nothing is created: a read never makes the file, its folder or its lock.
  [[nodiscard]] std::optional<Value> open_and_get_value(Root root, std::wstring_view subkey, std::wstring_view name);
  // Sets the value of an existing key; false when the key is missing or the file cannot be written.
  [[nodiscard]] bool set_value(Root root, std::wstring_view subkey, std::wstring_view name, const Value& value);
  // The names of the direct subkeys, in order; nothing when the key is missing.
  [[nodiscard]] std::optional<std::vector<std::wstring>> subkeys(Root root, std::wstring_view subkey);
  // Removes the key with everything below it; true when it is gone afterwards. A root cannot go.
  [[nodiscard]] bool remove_key(Root root, std::wstring_view subkey);
  // Removes the stored key when it holds no values and no subkeys, so that a tool that added a key
  // leaves no empty one behind; true unless the file could not be written.
  [[nodiscard]] bool remove_key_if_empty(Root root, std::wstring_view subkey);

  // The file in use now (empty when no home folder is known: then nothing is kept).
  std::filesystem::path file();

 private:
  struct State;
  // Runs f(state, reports) under the lock, then hands the reports on.
  template <typename F>
  auto locked(F f);
  std::unique_ptr<State> m_state;
};

// $XDG_CONFIG_HOME/montaro/registry.reg, else ~/.config/montaro/registry.reg (the home folder from
// $HOME, else the user's account); empty when neither is known.
std::filesystem::path default_registry_file();

// The process-wide user registry. It lives until the process ends (never destroyed), so exit
// handlers and threads that outlive main may still use it.
Registry& user_registry();

// Told of each reported problem of any registry file, after its lock is released; the text also
// goes to standard error. One listener; nullptr removes it.
using ProblemListener = void (*)(std::wstring_view text);
void set_problem_listener(ProblemListener listener);

// Counts the changes of registry files that this process made itself, and those it was told of
// with note_file_changed (an edit from outside): a reader that keeps what it read and looks at the
// file only now and then looks again at once when the count moved.
std::uint64_t change_count();
void note_file_changed();

}  // namespace platform::registry
