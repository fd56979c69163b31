// The device owner's record: the details the device kept about its owner, read once for the
// start-up log. The record is the REG_BINARY value "Owner" of HKEY_CURRENT_USER\ControlPanel\Owner,
// UTF-16 texts at fixed character positions; without one, the owner's name is the full name of the
// user's account.
#pragma once

#include <string>

class Owner {
 public:
  // Reads the record and logs what it found: "Owner::Owner()" and one line per field saying whether
  // it is set (never its text) for a whole record, "Owner::Owner() Size too small<octets>" for a
  // short one (the fields stay empty), and "Owner::Owner() Read failed" when there is none.
  Owner();

  std::wstring name;
  std::wstring company;
  std::wstring address;
  std::wstring telephone;
  std::wstring email;
};
