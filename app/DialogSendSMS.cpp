#include "app/DialogSendSMS.h"

#include "base/Text.h"
#include "document/Document.h"

void DialogSendSMS::split_addresses(const std::wstring& text, std::vector<std::wstring>& list) {
  std::wstring rest = text;
  std::wstring head;
  while (liba::split_at(rest, liba::address_separator, head, rest))
    if (!head.empty()) list.push_back(head);
  if (!rest.empty()) list.push_back(rest);
}

void DialogSendSMS::load_addresses(std::vector<std::wstring>& list) {
  split_addresses(Document::instance()->settings()[L"SMS"][L"Address"].value(), list);
}
