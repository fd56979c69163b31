// The messages the program has put in the SMS store's outbox, in the store's order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/messaging/MessageStore.h"

namespace montaro::testing {

inline std::vector<platform::messaging::Message> sent_messages() {
  std::vector<platform::messaging::Message> out;
  std::optional<platform::messaging::Folder> folder = platform::messaging::Folder::open(L"SMS", L"Outbox");
  if (!folder) return out;
  for (const std::string& id : folder->list()) {
    platform::messaging::Message m;
    if (folder->read(id, m)) out.push_back(m);
  }
  return out;
}

}  // namespace montaro::testing
