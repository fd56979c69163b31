/*
 * Looks up the real user's passwd entry and turns its comment field and login name into a full
 * name, with the text work kept in a function that needs no lookup.
 */
#include "platform/registry/Account.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/text/Text.h"

namespace platform::registry {

std::wstring full_name_from_gecos(std::string_view gecos, std::string_view login) {
  const std::string_view first = gecos.substr(0, gecos.find(','));
  std::string name;
  for (char c : first) {
    if (c != '&') {
      name += c;
      continue;
    }
    // For login "anna", "& Smith,Room 1" gives "Anna Smith"; only a first letter from a to z is
    // changed.
    std::string capitalised(login);
    if (!capitalised.empty() && capitalised[0] >= 'a' && capitalised[0] <= 'z') capitalised[0] -= 'a' - 'A';
    name += capitalised;
  }
  return text::from_utf8(name);
}

std::wstring account_full_name() {
  const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  // A missing entry is reported as success with a null `found`, so both are checked.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found) return {};
  return full_name_from_gecos(found->pw_gecos ? found->pw_gecos : "", found->pw_name ? found->pw_name : "");
}

}  // namespace platform::registry
