#include "base/StringTranslator.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

using liba::StringTranslator;

namespace {

using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

Entries entries_of(std::wstring_view text) {
  Entries out;
  liba::read_language_entries(text, [&](std::wstring k, std::wstring v) { out.emplace_back(k, v); });
  return out;
}

}  // namespace

TEST(LanguageFile, LineRules) {
  struct Case {
    const char* what;
    std::wstring text;
    Entries expected;
  } cases[] = {
      {"two entries", L"btnOk OK\r\nbtnCancel Cancel\n", {{L"btnOk", L"OK"}, {L"btnCancel", L"Cancel"}}},
      {"value runs to the line end", L"title  Trip  list  \nnext x", {{L"title", L"Trip  list  "}, {L"next", L"x"}}},
      {"key with '=' keeps leading blanks", L"KEY= OK\nK2=\tTab", {{L"KEY", L" OK"}, {L"K2", L"\tTab"}}},
      {"'=' inside the first word", L"a=b c", {{L"a=b", L"c"}}},
      {"'=' alone is no key", L"= x\n=\n", {}},
      {"comment", L"// btnOk ignored\nbtnOk OK", {{L"btnOk", L"OK"}}},
      {"comment marker as part of a word", L"//btnOk x\n///x y", {}},
      {"'//' later in a line", L"url http://example.org // not a comment",
       {{L"url", L"http://example.org // not a comment"}}},
      {"key alone takes the empty value", L"lonely\nX Y", {{L"lonely", L""}, {L"X", L"Y"}}},
      {"key alone with trailing blanks", L"lonely   \r\nX Y", {{L"lonely", L""}, {L"X", L"Y"}}},
      {"key alone at the end", L"a b\nlast", {{L"a", L"b"}, {L"last", L""}}},
      {"'KEY=' at the end", L"KEY=", {{L"KEY", L""}}},
      {"CR, LF and CRLF line ends", L"a 1\rb 2\nc 3\r\nd 4", {{L"a", L"1"}, {L"b", L"2"}, {L"c", L"3"}, {L"d", L"4"}}},
      {"indented and blank lines", L"\n\n   \t key value\r\n\r\n\t\n", {{L"key", L"value"}}},
      {"white space other than blanks inside a line", L"a\u00a0\u2003b", {{L"a", L"b"}}},
      {"empty text", L"", {}},
      {"only white space", L" \r\n\t ", {}},
      {"non-ASCII", L"Gr\u00fc\u00dfe Sch\u00f6ne Gr\u00fc\u00dfe \u20ac", {{L"Gr\u00fc\u00dfe", L"Sch\u00f6ne Gr\u00fc\u00dfe \u20ac"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(entries_of(c.text), c.expected) << c.what;
}

TEST(StringTranslator, LaterEntriesReplaceEarlierOnesAndKeysMatchExactly) {
  StringTranslator t;
  t.add_entries(L"btnOk OK\nbtnCancel Cancel\nempty=\n");
  t.add_entries(L"btnOk Okay\n");
  EXPECT_EQ(t.translate(L"btnOk", L"?"), L"Okay");
  EXPECT_EQ(t.translate(L"btnCancel", L"?"), L"Cancel");
  EXPECT_EQ(t.translate(L"BTNOK", L"fallback"), L"fallback");
  EXPECT_EQ(t.translate(L"empty", L"fallback"), L"");  // present, with the empty text
  EXPECT_EQ(t.translate(L"", L"fallback"), L"fallback");
}
