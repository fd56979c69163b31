// The device's contacts, kept as vCard files: every "*.vcf" file of
// "$XDG_DATA_HOME/montaro/contacts/" (else "~/.local/share/montaro/contacts/"), the form in which
// address books export. A file may hold any number of cards, of versions 2.1, 3.0 and 4.0.
//
// Of each card the program needs the name parts, the company and the mobile number:
//   N:Last;First;Middle;Prefix;Suffix   (FN stands in for the first name when N gives none)
//   ORG:Company;Unit
//   TEL;TYPE=CELL:+49 170 1234567       (2.1: "TEL;CELL:", 4.0: TYPE="cell,voice" and "tel:" URIs)
// The first TEL whose types include CELL is the mobile number. Lines are unfolded (a line that
// begins with a blank or a tab continues the one before); 2.1 quoted-printable values with soft
// line breaks and CHARSET=ISO-8859-1/Windows-1252 are decoded, anything else is read as UTF-8;
// 3.0/4.0 escapes (\, \; \n \\) are undone; control characters are dropped.
//
// The files come from outside: files are read only when they are plain files (no links, FIFOs
// or devices) below a size cap, overlong lines (embedded photos) are passed over, every text is
// capped, and a folder gives at most max_cards cards. A card without END is dropped.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::contacts {

struct Card {
  std::wstring last_name;
  std::wstring first_name;
  std::wstring middle_name;
  std::wstring company;
  std::wstring mobile;
};

inline constexpr std::size_t max_file_octets = 8 * 1024 * 1024;
inline constexpr std::size_t max_line_octets = 16 * 1024;
inline constexpr std::size_t max_text_length = 256;  // characters of one field
inline constexpr std::size_t max_cards = 20000;

// The cards of one file's contents, at most `limit` of them.
std::vector<Card> parse_vcards(std::string_view octets, std::size_t limit = max_cards);

// "$XDG_DATA_HOME/montaro/contacts"; nullopt when neither XDG_DATA_HOME nor a home folder is known.
std::optional<std::filesystem::path> contacts_folder();

// Every card of the "*.vcf" files of `folder`, files in name order; a missing folder gives none.
std::vector<Card> read_contacts(const std::filesystem::path& folder);

}  // namespace platform::contacts
