// The SMS recipients: SMS/Address holds each number followed by liba::address_separator.
#pragma once

#include <string>
#include <vector>

class SettingNode;

class DialogSendSMS {
 public:
  // Appends every non-empty address of `text` in order. A last address written without its
  // separator (a hand-edited settings file) is kept too.
  static void split_addresses(const std::wstring& text, std::vector<std::wstring>& list);
  // The same for the setting SMS/Address of the document's settings.
  static void load_addresses(std::vector<std::wstring>& list);
};
