// The user's account as the device's owner record would have named them: Linux keeps no owner
// record, so the account's full name is the default for the owner's name.
#pragma once

#include <string>
#include <string_view>

namespace platform::registry {

// The full name of the account running the program; empty when the account has none.
std::wstring account_full_name();

// The full name in a passwd comment field: its first comma-separated part, with '&' standing for
// the login name, capitalised (the traditional convention).
std::wstring full_name_from_gecos(std::string_view gecos, std::string_view login);

}  // namespace platform::registry
