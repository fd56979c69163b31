// A contacts folder as address books export it, for the tests of the contact picker: a phone's
// 2.1 card with a quoted-printable name, a 3.0 card with a folded line and two numbers (the mobile
// one second), a 4.0 card without a mobile number.
#pragma once

#include <filesystem>
#include <fstream>

namespace montaro::testing {

inline constexpr const char* address_book =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrg\r\n"
    "TEL;CELL:+49 170 1111111\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Brown;Anna\r\nTEL;TYPE=HOME:+41 44 000 00 00\r\n"
    "TEL;TYPE=CELL:+41 79 22\r\n 2 22 22\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Zoe Desk\r\nN:Desk;Zoe;;;\r\nTEL;TYPE=work:tel:+1-555-0100\r\nEND:VCARD\r\n";

// Writes the cards into the contacts folder below the data folder `data` (XDG_DATA_HOME).
inline void write_address_book(const std::filesystem::path& data) {
  const std::filesystem::path folder = data / "montaro" / "contacts";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "phone.vcf", std::ios::binary) << address_book;
}

}  // namespace montaro::testing
