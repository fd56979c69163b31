// The XML layer: building, walking, typed attributes, texts, and refusing what is not acceptable.
#include "base/Xml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/DateTime.h"
#include "base/Text.h"
#include "tests/support/TempDir.h"

using namespace liba;

namespace {

// A document holding one element named "root".
ComHolder document_with_root(ComHolder& root) {
  ComHolder doc = xml_create_document();
  // The caller gets both handles because they serve different calls: attributes go on the root,
  // while printing takes the document.
  root = xml_append_element(doc, L"root");
  return doc;
}

}  // namespace

TEST(Xml, BuildsWalksAndPrintsADocument) {
  ComHolder doc = xml_create_document();
  ASSERT_TRUE(doc.is_document());
  ComHolder root = xml_append_element(doc, L"Labels");
  ASSERT_TRUE(root.is_element());
  // Refused with an empty holder, and the count below shows that the existing root stays as it
  // was.
  EXPECT_TRUE(xml_append_element(doc, L"Second").empty()) << "a document has one document element";
  EXPECT_EQ(xml_child_count(doc), 1);
  EXPECT_EQ(xml_node_name(xml_child_at(doc, 0)), L"Labels");

  ComHolder a = xml_append_element(root, L"a");
  xml_set_attribute(a, L"n", 1);
  xml_append_element(root, L"b");
  ComHolder a2 = xml_append_element(root, L"a");
  xml_set_attribute(a2, L"n", 2);

  int n = 0;
  EXPECT_TRUE(xml_get_attribute(xml_find_child(root, L"a"), L"n", n));
  EXPECT_EQ(n, 1) << "the first child of that name";
  EXPECT_TRUE(xml_find_child(root, L"c").empty());
  EXPECT_EQ(xml_child_count(root), 3);
  EXPECT_EQ(xml_node_name(xml_child_at(root, 1)), L"b");
  // An index past either end gives an empty holder, so a caller may probe without checking the
  // count first.
  EXPECT_TRUE(xml_child_at(root, 3).empty());
  EXPECT_TRUE(xml_child_at(root, -1).empty());
  // Every child in order, as xml_child_at gives them one by one.
  const std::vector<ComHolder> children = xml_children(root);
  // An ASSERT, since the lines below index into the vector.
  ASSERT_EQ(children.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(xml_node_name(children[static_cast<std::size_t>(i)]), xml_node_name(xml_child_at(root, i))) << i;
  }
  EXPECT_TRUE(xml_get_attribute(children[2], L"n", n));
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(xml_children(children[1]).empty());

  // Printing adds no declaration and no line breaks, and an element without children closes
  // itself.
  EXPECT_EQ(xml_get_xml(doc), L"<Labels><a n=\"1\"/><b/><a n=\"2\"/></Labels>");
  EXPECT_EQ(xml_get_xml(root), L"") << "only a document prints";
}

TEST(Xml, HandlesKeepTheirDocumentAlive) {
  ComHolder element;
  {
    ComHolder doc = xml_load_string(L"<r><child k=\"v\"/></r>");
    // The document and the temporary root holder are both gone after this block, so the element's
    // own handle has to keep the tree alive.
    element = xml_find_child(xml_child_at(doc, 0), L"child");
  }
  std::wstring v;
  ASSERT_TRUE(xml_get_attribute_text(element, L"k", v));
  EXPECT_EQ(v, L"v");
}

TEST(Xml, TypedAttributesUseFixedTextForms) {
  ComHolder root;
  ComHolder doc = document_with_root(root);
  DateTime t;
  // The stored text "2006 02 03 10 20 30" shows which fields count: the third value, 0, and the
  // last, 500, do not appear in it.
  ASSERT_TRUE(t.set_systemtime(SystemTime{2006, 2, 0, 3, 10, 20, 30, 500}));
  xml_set_attribute(root, L"i", 42);
  xml_set_attribute(root, L"d", 1.5);
  xml_set_attribute(root, L"b", true);
  xml_set_attribute(root, L"t", t);
  xml_set_attribute(root, L"s", L"Zürich & <Co>");
  xml_set_attribute(root, L"i", -7);  // replaces, keeps its place
  // Written as plain text because it is read back below as a Point: the two numbers become 10 and
  // 20.
  xml_set_attribute_text(root, L"p", L"10 20");
  xml_set_attribute_text(root, L"x", L"x");

  const std::vector<std::wstring> names = {L"i", L"d", L"b", L"t", L"s", L"p", L"x"};
  // Names come in the order in which they were first set. "i" stays first although its value was
  // replaced after the others were added.
  EXPECT_EQ(xml_attribute_names(root), names);
  std::wstring text;
  const std::pair<const wchar_t*, const wchar_t*> texts[] = {
      {L"i", L"-7"}, {L"d", L"1.500000"}, {L"b", L"true"}, {L"t", L"2006 02 03 10 20 30"}, {L"s", L"Zürich & <Co>"}};
  for (const auto& [name, expected] : texts) {
    ASSERT_TRUE(xml_get_attribute_text(root, name, text)) << name;
    EXPECT_EQ(text, expected) << name;
  }

  // Read back through a printed and reparsed copy.
  ComHolder copy = xml_child_at(xml_load_string(xml_get_xml(doc)), 0);
  int i = 0;
  double d = 0;
  bool b = false;
  DateTime t2;
  platform::gfx::Point p;
  std::wstring s;
  EXPECT_TRUE(xml_get_attribute(copy, L"i", i));
  EXPECT_EQ(i, -7);
  EXPECT_TRUE(xml_get_attribute(copy, L"d", d));
  EXPECT_EQ(d, 1.5);
  EXPECT_TRUE(xml_get_attribute(copy, L"b", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(xml_get_attribute(copy, L"t", t2));
  EXPECT_EQ(t2.get_second(), 30);
  EXPECT_EQ(t2.get_milliseconds(), 0) << "milliseconds never reach the text";
  EXPECT_TRUE(xml_get_attribute(copy, L"p", p));
  EXPECT_EQ(p, (platform::gfx::Point{10, 20}));
  EXPECT_TRUE(xml_get_attribute(copy, L"s", s));
  EXPECT_EQ(s, L"Zürich & <Co>");

  // Failures: a missing attribute leaves the value alone; a bad number is written by the parser.
  int missing = 5;
  EXPECT_FALSE(xml_get_attribute(copy, L"nope", missing));
  EXPECT_EQ(missing, 5);
  int bad = 5;
  // The attribute exists but its text is "x", so parse_int fails after writing 0. A caller who
  // wants a default must set it again after a failure of this kind.
  EXPECT_FALSE(xml_get_attribute(copy, L"x", bad));
  EXPECT_EQ(bad, 0);
  DateTime unchanged = t2;
  // "-7" is no date. Unlike the integer reader, the DateTime and Point readers leave the old value
  // in place when the text does not fit.
  EXPECT_FALSE(xml_get_attribute(copy, L"i", unchanged));
  EXPECT_TRUE(unchanged == t2);
  EXPECT_FALSE(xml_get_attribute(copy, L"x", p));
  EXPECT_EQ(p, (platform::gfx::Point{10, 20}));
}

// Numbers and booleans read from an attribute are what its wide text reads as, ASCII or not, and
// names outside ASCII or longer than a few characters find their attribute too.
TEST(Xml, NumbersReadAsTheirWideTextReads) {
  // Includes texts that a shortcut for ASCII could get wrong: a no-break space, which counts as a
  // blank, an accented letter, an em space and full-width digits, which do not count as digits.
  const wchar_t* const texts[] = {L"42",     L" -7",      L"1.5e3",  L"12abc",       L"true",     L"false",
                                  L"",       L"\u00a012", L"\u00e912", L"\u200312.5", L"\uff11\uff12", L"0x10"};
  const wchar_t* const names[] = {L"v", L"Gr\u00f6\u00dfe", L"AVeryLongAttributeNameOfMoreThanThirtyTwoLetters"};
  for (const wchar_t* name : names) {
    for (const wchar_t* text : texts) {
      ComHolder root;
      ComHolder doc = document_with_root(root);
      xml_set_attribute_text(root, name, text);
      ComHolder copy = xml_child_at(xml_load_string(xml_get_xml(doc)), 0);
      // Each pair starts out equal, so comparing the two afterwards also holds when both reads
      // fail and leave their values alone.
      int i = 3, wide_i = 3;
      double d = 3, wide_d = 3;
      bool b = false, wide_b = false;
      const std::wstring label = std::wstring(name) + L"=" + text;
      // The expected answer comes from from_string on the original wide text, not from a literal,
      // so the two readers are held to the same result and the same out value.
      EXPECT_EQ(xml_get_attribute(copy, name, i), liba::from_string(std::wstring_view(text), wide_i)) << label;
      EXPECT_EQ(i, wide_i) << label;
      EXPECT_EQ(xml_get_attribute(copy, name, d), liba::from_string(std::wstring_view(text), wide_d)) << label;
      EXPECT_EQ(d, wide_d) << label;
      EXPECT_EQ(xml_get_attribute(copy, name, b), liba::from_string(std::wstring_view(text), wide_b)) << label;
      EXPECT_EQ(b, wide_b) << label;
    }
  }
}

TEST(Xml, CommentsAreNodesThatNeverMatchAnElement) {
  ComHolder doc = xml_load_string(L"<r>\n  <!-- hand-written note -->\n  <a/>\n  <b>text</b>\n</r>");
  ASSERT_FALSE(doc.empty());
  ComHolder r = xml_child_at(doc, 0);
  // The three are the comment, "a" and "b"; the line breaks and indents around them are dropped.
  ASSERT_EQ(xml_child_count(r), 3) << "white space between elements is not a node";
  EXPECT_EQ(xml_node_name(xml_child_at(r, 0)), L"#comment");
  EXPECT_EQ(xml_node_name(xml_child_at(xml_find_child(r, L"b"), 0)), L"#text");
  EXPECT_EQ(xml_node_name(xml_find_child(r, L"a")), L"a");
  EXPECT_EQ(xml_node_name(doc), L"#document");
  // The name reported for a comment node cannot be used to find it as if it were an element.
  EXPECT_TRUE(xml_find_child(r, L"#comment").is_element() == false);
}

TEST(Xml, RefusesTextsThatAreNotAcceptable) {
  // Some texts are malformed, others are refused although their syntax is sound, such as those
  // that declare entities. The nested entities would expand to 4 * 6 * 6 = 144 copies of "lol".
  // The last row exceeds the cap by the 7 characters of its tags.
  const std::pair<const char*, std::wstring> cases[] = {
      {"empty", L""},
      {"white space only", L"  \n"},
      {"cut in the middle of a tag", L"<r><a x=\"1\"/><b"},
      {"unclosed element", L"<r><a></r>"},
      {"two document elements", L"<a/><b/>"},
      {"text outside the document element", L"junk<a/>"},
      {"entity expansion bomb",
       L"<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;\">"
       L"<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\"><!ENTITY lol9 \"&lol3;&lol3;&lol3;&lol3;\">]>"
       L"<lolz>&lol9;</lolz>"},
      {"external entity", L"<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>"},
      {"larger than the cap", L"<r>" + std::wstring(xml_max_text_octets, L'x') + L"</r>"},
  };
  for (const auto& [legend, text] : cases) {
    EXPECT_TRUE(xml_load_string(text).empty()) << legend;
  }
  // The text is already wide, so obeying the declared UTF-16 would decode it a second time.
  EXPECT_FALSE(xml_load_string(L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"é\"/>").empty())
      << "a declared encoding does not apply to a text that is already decoded";
}

TEST(Xml, EmptyHandlesDoNothing) {
  ComHolder none;
  EXPECT_TRUE(xml_append_element(none, L"a").empty());
  EXPECT_TRUE(xml_find_child(none, L"a").empty());
  EXPECT_EQ(xml_child_count(none), 0);
  EXPECT_EQ(xml_node_name(none), L"");
  EXPECT_TRUE(xml_attribute_names(none).empty());
  // Setting an attribute reports nothing, so on an empty handle the call simply has no effect.
  xml_set_attribute(none, L"a", 1);
  std::wstring text = L"kept";
  EXPECT_FALSE(xml_get_attribute_text(none, L"a", text));
  EXPECT_EQ(text, L"kept");
  EXPECT_EQ(xml_get_xml(none), L"");
  ComHolder doc = xml_create_document();
  EXPECT_TRUE(xml_append_element(doc, L"").empty()) << "an element needs a name";
  for (const wchar_t* bad : {L"a b", L"1st", L"-x", L"a<b", L"a\"b", L"a=b"}) {
    // The document has no root yet, so a refusal here is due to the name and not to the rule of
    // one document element. The append of a valid name below then shows that no bad one slipped
    // in.
    EXPECT_TRUE(xml_append_element(doc, bad).empty()) << bad;
  }
  ComHolder root = xml_append_element(doc, L"Übersicht");
  ASSERT_FALSE(root.empty());
  // A bad attribute name is dropped without a report; the name list below is what reveals it.
  // Hyphens, digits and dots are fine after the first character.
  xml_set_attribute(root, L"x y", 1);
  xml_set_attribute(root, L"ok-1.b", 1);
  EXPECT_EQ(xml_attribute_names(root), std::vector<std::wstring>{L"ok-1.b"});
  EXPECT_FALSE(xml_load_string(xml_get_xml(doc)).empty()) << "what was built prints as a loadable document";
}

TEST(Xml, FilesLoadAndSaveThroughTheMacros) {
  montaro::testing::TempDir dir;
  // The variable names a file inside the temporary folder, and %app_path% stands for the folder
  // that holds it. It must stay set through the load as well as the save.
  montaro::testing::ScopedEnv module("MONTARO_MODULE_PATH", (dir / "montaro").string());
  ComHolder doc = xml_create_document();
  ComHolder root = xml_append_element(doc, L"Settings");
  xml_set_attribute(xml_append_element(root, L"Units"), L"value", L"metric");
  // Saved with a backslash and loaded with a slash; both must lead to the same file.
  ASSERT_TRUE(xml_save_file(doc, L"%app_path%\\settings.ini"));
  EXPECT_TRUE(std::filesystem::exists(dir / "settings.ini"));

  ComHolder back = xml_load_file(L"%app_path%/settings.ini");
  ASSERT_FALSE(back.empty());
  std::wstring v;
  EXPECT_TRUE(xml_get_attribute_text(xml_find_child(xml_child_at(back, 0), L"Units"), L"value", v));
  EXPECT_EQ(v, L"metric");
  EXPECT_FALSE(xml_save_file(root, L"%app_path%/element.ini")) << "only a document saves";
  EXPECT_FALSE(std::filesystem::exists(dir / "element.ini"));
}

TEST(Xml, FilesThatDoNotLoad) {
  montaro::testing::TempDir dir;
  auto write = [&](const char* name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).wstring();
  };
  EXPECT_TRUE(xml_load_file((dir / "missing.xml").wstring()).empty());
  EXPECT_TRUE(xml_load_file(write("empty.xml", "")).empty());
  EXPECT_TRUE(xml_load_file(write("cut.xml", "<Labels><Label name=\"a\"/><Lab")).empty());
  EXPECT_TRUE(xml_load_file(dir.path().wstring()).empty()) << "a folder";
  // Growing the small file takes it one octet over the cap without building that much content in
  // memory.
  std::filesystem::resize_file(write("huge.xml", "<a/>"), xml_max_file_octets + 1);
  EXPECT_TRUE(xml_load_file((dir / "huge.xml").wstring()).empty());
}

TEST(Xml, FileEncodingsFromTheByteOrderMark) {
  montaro::testing::TempDir dir;
  // "<r a="é"/>" in UTF-16LE with its mark, and in UTF-8 with and without one.
  std::string utf16 = "\xFF\xFE";
  // In UTF-16LE the low octet comes first, so an ASCII character is itself followed by a zero
  // octet.
  for (char c : std::string("<r a=\"")) utf16 += std::string{c, '\0'};
  // U+00E9 becomes E9 00. The zero is added as a single character because a string literal would
  // end at it.
  utf16 += "\xE9";
  utf16 += '\0';
  for (char c : std::string("\"/>")) utf16 += std::string{c, '\0'};
  const std::pair<const char*, std::string> files[] = {
      {"utf16.xml", utf16}, {"utf8bom.xml", "\xEF\xBB\xBF<r a=\"\xC3\xA9\"/>"}, {"utf8.xml", "<r a=\"\xC3\xA9\"/>"}};
  for (const auto& [name, bytes] : files) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    std::wstring v;
    // One check covers the load and the read: had the file been refused, there would be no
    // attribute to find.
    EXPECT_TRUE(xml_get_attribute_text(xml_child_at(xml_load_file((dir / name).wstring()), 0), L"a", v)) << name;
    EXPECT_EQ(v, L"é") << name;
  }
}

TEST(Xml, AFailedSaveIsReported) {
  montaro::testing::TempDir dir;
  ComHolder doc = xml_create_document();
  xml_append_element(doc, L"Labels");
  // Saving does not create the missing folder; it returns false.
  EXPECT_FALSE(xml_save_file(doc, (dir / "no-such-folder" / "labels.lbl").wstring()));
  std::filesystem::create_directory(dir / "taken");
  // The folder gets some content so that the last check can show it survived the refused save.
  std::ofstream(dir / "taken" / "inside") << "x";
  EXPECT_FALSE(xml_save_file(doc, (dir / "taken").wstring())) << "a folder is never replaced by a file";
  EXPECT_TRUE(std::filesystem::exists(dir / "taken" / "inside"));
}
