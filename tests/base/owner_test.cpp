#include "base/Owner.h"

#include <gtest/gtest.h>

#include "base/Registry.h"
#include "platform/registry/Account.h"
#include "platform/registry/Registry.h"
#include "tests/base/LogCapture.h"

using montaro::testing::log_on;

namespace {

using OwnerRecord = montaro::testing::LogCapture;

// A record of `octets` octets with the texts at their character positions.
std::vector<std::uint8_t> record(std::size_t octets, std::initializer_list<std::pair<std::size_t, std::wstring>> fields) {
  std::vector<std::uint8_t> r(octets, 0);
  for (const auto& [at, text] : fields) {
    const std::string u = platform::text::to_utf16le(text);
    for (std::size_t i = 0; i < u.size() && 2 * at + i < r.size(); ++i) r[2 * at + i] = static_cast<std::uint8_t>(u[i]);
  }
  return r;
}

void store(const std::vector<std::uint8_t>& r) {
  // Stored as the device's control panel would have, through the registry file.
  auto& reg = platform::registry::user_registry();
  ASSERT_TRUE(reg.create_key(platform::registry::Root::current_user, L"ControlPanel\\Owner"));
  ASSERT_TRUE(reg.set_value(platform::registry::Root::current_user, L"ControlPanel\\Owner", L"Owner",
                            platform::registry::Value::binary(r)));
}

}  // namespace

TEST_F(OwnerRecord, ReadsTheFieldsAtTheirPlaces) {
  set_switch(log_on);
  store(record(640, {{0, L"J\u00F6rg Owner"}, {36, L"Kelvora"}, {72, L"Bergweg 1"}, {258, L"+41 1"}, {283, L"j@k.example"}}));
  const Owner owner;
  EXPECT_EQ(owner.name, L"J\u00F6rg Owner");
  EXPECT_EQ(owner.company, L"Kelvora");
  EXPECT_EQ(owner.address, L"Bergweg 1");
  EXPECT_EQ(owner.telephone, L"+41 1");
  EXPECT_EQ(owner.email, L"j@k.example");
  // The log is a plain file that gets copied: it says which fields are set, never their text.
  EXPECT_EQ(log_text(), L"Owner::Owner()\nName: <set>\nCompany: <set>\nAddress: <set>\nTelephone: <set>\nEmail: <set>\n");
}

TEST_F(OwnerRecord, AFieldWithoutItsZeroEndsAtTheRecordsEnd) {
  // 641 octets: the e-mail runs to the last whole character, with no terminating zero.
  auto r = record(641, {{0, L"Name"}, {283, std::wstring(37, L'e')}});
  r[640] = 'x';  // the odd last octet is no character
  store(r);
  const Owner owner;
  EXPECT_EQ(owner.name, L"Name");
  EXPECT_EQ(owner.email, std::wstring(37, L'e'));
}

TEST_F(OwnerRecord, AShortRecordLeavesTheFieldsEmpty) {
  set_switch(log_on);
  store(record(600, {{0, L"Name"}}));
  const Owner owner;
  EXPECT_TRUE(owner.name.empty() && owner.company.empty() && owner.email.empty());
  EXPECT_EQ(log_text(), L"Owner::Owner() Size too small600\n");
}

TEST_F(OwnerRecord, WithoutARecordTheAccountNamesTheOwner) {
  set_switch(log_on);
  const Owner owner;
  EXPECT_EQ(owner.name, platform::registry::account_full_name());
  EXPECT_TRUE(owner.company.empty() && owner.address.empty() && owner.telephone.empty() && owner.email.empty());
  EXPECT_EQ(log_text(), L"Owner::Owner() Read failed\n");
}

TEST(AccountName, IsTheFirstPartOfThePasswdComment) {
  struct Case {
    const char* gecos;
    const char* login;
    const wchar_t* name;
  } cases[] = {
      {"Jane Doe,Room 1,555-1,555-2", "jane", L"Jane Doe"},
      {"Jane Doe", "jane", L"Jane Doe"},
      {"& Smith,,,", "andrew", L"Andrew Smith"},
      {"", "nobody", L""},
      {",,,", "x", L""},
      {"J\xC3\xB6rg", "joerg", L"J\u00F6rg"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::registry::full_name_from_gecos(c.gecos, c.login), c.name) << c.gecos;
}
