/*
 * Checks the text form of a registry tree in both directions. parse_registry_text() turns text
 * into a Tree or into a line number and a problem, and format_registry_text() writes a Tree back
 * as text. parse_ok() and key_at() serve the reading tests: the first reports a parse error and
 * the second walks from a root down to a key. One test sends a tree through both functions and
 * compares the result with the original, so odd values must keep their type and octets.
 * split_subkey(), which key_at() relies on, is tested last.
 */
#include "platform/registry/RegistryFormat.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform::registry;
using namespace std::string_literals;

namespace {

// An empty path gives the root itself; a malformed path and a missing key both give null. The
// pointer leads into t, which must stay alive while it is used.
const Key* key_at(const Tree& t, Root r, std::wstring_view path) {
  const Key* k = &t.root(r);
  auto names = split_subkey(path);
  if (!names) return nullptr;
  for (const auto& n : *names) {
    if (!(k = k->find_subkey(n))) return nullptr;
  }
  return k;
}

Tree parse_ok(std::string_view text) {
  ParseResult r = parse_registry_text(text);
  EXPECT_TRUE(r.tree) << "line " << r.line << ": " << r.problem;
  return r.tree ? *r.tree : Tree{};
}

}  // namespace

TEST(RegistryFormat, ReadsEveryValueForm) {
  // The text starts with a UTF-8 byte order mark and mixes CRLF with plain LF; both have to be
  // read.
  const Tree t = parse_ok(
      "\xEF\xBB\xBF; a comment before the header\r\n"
      "REGEDIT4\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Kelvora]\r\n"
      "\"Log\"=dword:00000001\r\n"
      "\"Short\" = dword:fF\r\n"
      "  ; an indented comment\n"
      "\"Text\"=\"say \\\"hi\\\" to C:\\\\dir \xC3\xA9\"\n"
      "@=\"default\"\n"
      "\"Empty\"=\"\"\n"
      "\"Bin\"=hex:01,ab,\\\n"
      "    Ff,0\n"
      "\"NoBytes\"=hex:\n"
      "\"Expand\"=hex(2):25,00,00,00\n"
      "\"Odd\"=hex(7fffffff):\n"
      "[HKEY_LOCAL_MACHINE\\Drivers\\Active\\replay]\n"
      "\"Name\"=\"COM9:\"\n");
  const Key* k = key_at(t, Root::current_user, L"Software\\Kelvora");
  ASSERT_TRUE(k);
  EXPECT_EQ(*k->find_value(L"Log"), Value::dword(1));
  EXPECT_EQ(*k->find_value(L"short"), Value::dword(0xFF));  // names ignore ASCII case
  EXPECT_EQ(*k->find_value(L"Text"), Value::string(L"say \"hi\" to C:\\dir \u00E9"));
  EXPECT_EQ(*k->find_value(L""), Value::string(L"default"));
  EXPECT_EQ(k->find_value(L"Empty")->data.size(), 2u);  // just the terminating zero
  // The backslash continues the list on the next line, and a single digit is a whole octet: 0
  // gives 0x00.
  EXPECT_EQ(*k->find_value(L"Bin"), Value::binary({0x01, 0xAB, 0xFF, 0x00}));
  EXPECT_EQ(*k->find_value(L"NoBytes"), Value::binary({}));
  EXPECT_EQ(*k->find_value(L"Expand"), (Value{type_expand_string, {0x25, 0, 0, 0}}));
  EXPECT_EQ(k->find_value(L"Odd")->type, 0x7fffffffu);
  const Key* port = key_at(t, Root::local_machine, L"drivers\\ACTIVE\\Replay");
  ASSERT_TRUE(port);
  EXPECT_EQ(*port->find_value(L"Name"), Value::string(L"COM9:"));
}

TEST(RegistryFormat, EmptyTextIsAnEmptyTree) {
  // A text of blanks and comments needs no header, though a key line without one is an error in
  // the test of malformed text.
  for (std::string_view text : {"", "\n\n  \r\n", "; only a comment\n", "REGEDIT4\n"}) {
    ParseResult r = parse_registry_text(text);
    ASSERT_TRUE(r.tree) << text;
    EXPECT_EQ(*r.tree, Tree{});
  }
}

TEST(RegistryFormat, RepeatedKeysAndValuesMerge) {
  const Tree t = parse_ok(
      "REGEDIT4\n[HKEY_USERS\\A]\n\"x\"=dword:1\n[HKEY_USERS\\a\\B]\n[HKEY_USERS\\A]\n\"X\"=dword:2\n");
  const Key* a = key_at(t, Root::users, L"A");
  ASSERT_TRUE(a);
  // Key names are compared without regard to case, so A and a\B share one key; coming back to A
  // adds to it, and X replaces the value x.
  EXPECT_EQ(t.root(Root::users).subkeys.size(), 1u);
  EXPECT_EQ(a->values.size(), 1u);
  EXPECT_EQ(*a->find_value(L"x"), Value::dword(2));
  EXPECT_TRUE(key_at(t, Root::users, L"A\\B"));
}

TEST(RegistryFormat, MalformedTextIsRejectedWithItsLine) {
  // One character above the longest key name allowed, 255.
  const std::string long_name(256, 'k');
  struct Case {
    std::string text;
    // Counted from 1. For a list continued past the end it stays on the line with the backslash,
    // and 0 means that no line is named, as for binary junk.
    std::size_t line;
  } cases[] = {
      {"[HKEY_CURRENT_USER\\A]\n", 1},                                  // no header
      {"REGEDIT5\n", 1},                                                 // wrong header
      {"REGEDIT4\n\"v\"=dword:1\n", 2},                                  // value before any key
      {"REGEDIT4\n[HKEY_CURRENT_CONFIG\\A]\n", 2},                       // not a root of the device
      {"REGEDIT4\n[HKEY_CURRENT_USERX\\A]\n", 2},                        // root name followed by junk
      {"REGEDIT4\n[hkey_current_user\\A]\n", 2},                         // root names are exact
      {"REGEDIT4\n[-HKEY_CURRENT_USER\\A]\n", 2},                        // a removal, not a stored key
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A\n", 2},                          // no closing bracket
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A\\\\B]\n", 2},                    // empty key name
      {"REGEDIT4\n[HKEY_CURRENT_USER\\]\n", 2},                          // empty key name
      {"REGEDIT4\n[HKEY_CURRENT_USER\\" + long_name + "]\n", 2},         // key name too long
      {"REGEDIT4\n[HKEY_USERS\\A]\n\"v\"=dword:123456789\n", 3},         // nine digits
      {"REGEDIT4\n[HKEY_USERS\\A]\n\"v\"=dword:\n", 3},                  // no digits
      {"REGEDIT4\n[HKEY_USERS\\A]\n\"v\"=dword:12g\n", 3},               // not hex
      {"REGEDIT4\n[HKEY_USERS\\A]\n\"v\"=hex:1,,2\n", 3},                // empty entry
      {"REGEDIT4\n[HKEY_USERS\\A]\n\"v\"=hex:123\n", 3},                 // three digits
      {"REGEDIT4\n[HKEY_USERS\\A]\n\"v\"=hex(2:00\n", 3},                // no closing parenthesis
      {"REGEDIT4\n[HKEY_USERS\\A]\n\"v\"=hex:00,\\\n", 3},               // continues past the end
      {"REGEDIT4\n[HKEY_USERS\\A]\n\"v\"=\"open\n", 3},                  // unterminated text
      {"REGEDIT4\n[HKEY_USERS\\A]\n\"v\"=\"a\\nb\"\n", 3},               // unknown escape
      {"REGEDIT4\n[HKEY_USERS\\A]\n\"v\"=\"a\" junk\n", 3},              // text after the value
      {"REGEDIT4\n[HKEY_USERS\\A]\n\"v\"=-\n", 3},                       // a removal
      {"REGEDIT4\n[HKEY_USERS\\A]\n\"v\" dword:1\n", 3},                 // no '='
      {"REGEDIT4\n[HKEY_USERS\\A]\nv=dword:1\n", 3},                     // unquoted name
      {"REGEDIT4\n[HKEY_USERS\\A]\n\"v\"=str:1\n", 3},                   // unknown form
      {"REGEDIT4\n[HKEY_USERS\\A]\n\"v\"=\"a\0b\"\n"s, 0},  // a zero octet: binary junk
  };
  for (const Case& c : cases) {
    ParseResult r = parse_registry_text(c.text);
    EXPECT_FALSE(r.tree) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text;
    EXPECT_FALSE(r.problem.empty());
  }
}

TEST(RegistryFormat, WritesTheReadableForm) {
  Tree t;
  Key& k = t.root(Root::current_user).subkey(L"Software").subkey(L"Kelvora");
  k.set_value(L"Log", Value::dword(0x12AB));
  k.set_value(L"port", Value::string(L"COM8: \"x\" \\"));
  k.set_value(L"", Value::string(L""));
  // Asking for a key that exists gives the same one back, so GPS ends up under the Kelvora made
  // above.
  t.root(Root::current_user).subkey(L"Software").subkey(L"Kelvora").subkey(L"GPS");  // empty: kept
  t.root(Root::local_machine).set_value(L"rootvalue", Value::binary({1, 2}));
  // Software has no values but has a subkey, so it gets no section of its own; GPS, empty and
  // without subkeys, needs one or it would be lost. The roots come in the writer's order, local
  // machine first, not in the order they were filled.
  EXPECT_EQ(format_registry_text(t),
            "REGEDIT4\n"
            "\n[HKEY_LOCAL_MACHINE]\n"
            "\"rootvalue\"=hex:01,02\n"
            "\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n"
            "\"Log\"=dword:000012ab\n"
            "\"port\"=\"COM8: \\\"x\\\" \\\\\"\n"
            "@=\"\"\n"
            "\n[HKEY_CURRENT_USER\\Software\\Kelvora\\GPS]\n");
}

TEST(RegistryFormat, EveryValueSurvivesAWriteAndARead) {
  Tree t;
  // The closing bracket inside the name must not be taken for the end of the section line.
  Key& k = t.root(Root::classes_root).subkey(L"A b]c").subkey(L"\u00FCmlaut");
  std::vector<std::uint8_t> big(300);
  // 300 octets at two digits and a comma each come to about 900 characters, so the value has to be
  // split over lines of at most 80.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  const Value values[] = {
      Value::binary(big),                                  // wraps over several lines
      Value::string(L"two\nlines"),                        // cannot be quoted: written as hex(1)
      Value::string(L"\U0001F600 \u20AC"),                 // beyond the BMP
      Value{type_string, {0x41}},                          // one octet: not a whole text
      Value{type_string, {0x41, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00, 0x00}},  // a zero inside
      Value{type_string, {0x00, 0xD8, 0x00, 0x00}},        // an unpaired surrogate
      Value{type_dword, {1, 2, 3}},                        // a dword of the wrong size
      Value{type_expand_string, {}},
      Value{0xB, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (std::size_t i = 0; i < std::size(values); ++i) k.set_value(L"v" + std::to_wstring(i), values[i]);
  k.set_value(L"quote\" and \\", Value::dword(7));
  const std::string text = format_registry_text(t);
  ParseResult r = parse_registry_text(text);
  ASSERT_TRUE(r.tree) << "line " << r.line << ": " << r.problem << "\n" << text;
  EXPECT_EQ(*r.tree, t) << text;
  // v1 is the text with a newline; type 1 in the output shows that it went out as octets, which
  // the comparison of trees alone would not.
  EXPECT_NE(text.find("\"v1\"=hex(1):"), std::string::npos);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 80u) << "a line of the file is too long";
    start = end + 1;
  }
}

TEST(RegistryFormat, SplitsKeyPaths) {
  // No names, which is the root itself and not an error.
  EXPECT_EQ(split_subkey(L"")->size(), 0u);
  EXPECT_EQ(*split_subkey(L"Software\\Kelvora\\GPS"), (std::vector<std::wstring>{L"Software", L"Kelvora", L"GPS"}));
  EXPECT_FALSE(split_subkey(L"a\\"));
  EXPECT_FALSE(split_subkey(L"\\a"));
  EXPECT_FALSE(split_subkey(L"a\\\\b"));
  EXPECT_FALSE(split_subkey(L"line\nbreak"));
  EXPECT_TRUE(split_subkey(std::wstring(255, L'k')));
  EXPECT_FALSE(split_subkey(std::wstring(256, L'k')));
  // One name here and 511 from the loop make 512, the deepest path accepted; the last check adds
  // the 513th.
  std::wstring deep = L"k";
  for (int i = 1; i < 512; ++i) deep += L"\\k";
  EXPECT_TRUE(split_subkey(deep));
  EXPECT_FALSE(split_subkey(deep + L"\\k"));
}
