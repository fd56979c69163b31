// The skin loader on hand-assembled bytes. The fixture is written field by field at literal offsets
// from the format's tables, not with the layout structs the loader and the compiler share, so a
// mistake in that shared description cannot pass unseen here.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/SkinFakes.h"
#include "ui/Properties.h"
#include "ui/CompiledSkin.h"
#include "platform/text/Text.h"
#include "tools/skinc/SkinCompile.h"

namespace {

using montaro::testing::FakeSkinHost;
using skinner::Properties;

// Every byte starts as 0, and fixture() counts on it: a field it does not write reads as a null
// link, an empty root or the end of a name. Writes go through at(), so a wrong offset throws and
// fails the test instead of spoiling memory.
struct Bytes {
  std::vector<std::uint8_t> b;
  explicit Bytes(std::size_t n) : b(n, 0) {}
  // Stores the value low byte first: 0x10A becomes 0A 01 00 00. The cast to unsigned gives a
  // negative value its two's complement bytes; -4 is stored as FC FF FF FF, which the loader's
  // message shows as 4294967292.
  void i32(std::size_t at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) b.at(at + k) = static_cast<std::uint8_t>(u >> (8 * k));
  }
  // Two bytes a unit, low byte first, and no end mark: a name ends at the zeros already there.
  // Writing over a longer name changes only the units given, so a unit put at 924 replaces just
  // the "p" of "Caption".
  void units(std::size_t at, std::u16string_view s) {
    for (std::size_t k = 0; k < s.size(); ++k) {
      b.at(at + 2 * k) = static_cast<std::uint8_t>(s[k] & 0xFF);
      b.at(at + 2 * k + 1) = static_cast<std::uint8_t>(s[k] >> 8);
    }
  }
  void fill_name(std::size_t at) {  // 32 units, none of them 0
    for (std::size_t k = 0; k < 32; ++k) units(at + 2 * k, u"x");
  }
};

// Layout (offsets in bytes):
//    0 header "Fixture", forms root 648, kinds root 200, resolution 240 x 320
//  200 kind "Button": left 300, base 300, int root 400
//  300 kind "Base": string root 476, colour root 564
//  400 int "Height" = 7
//  476 string "Text" = "Hello" (76 + 10, padded to 88)
//  564 colour "Normal" = 0x10A, 20, 30
//  648 form "Main": pair root 1084, controls root 756, 2 controls
//  756   control "btnOk" (type "Button", base 200): left 920, image root 1164, font root 1284
//  920   control "Caption" (type "Frame", no base): string root 1388
// 1084 pair "Size" = 240, 320
// 1164 image "Normal" = "0 0 0 0 8 8 8 8 s btn" (21 units: 76 + 42, padded to 120)
// 1284 font "Normal" = "12 0 0 0 Sans" (13 units: 76 + 26, padded to 104)
// 1388 string "Text" = "Title"
// 1476 end
Bytes fixture() {
  Bytes f(1476);
  f.units(0, u"Fixture");
  f.i32(64, 648);
  f.i32(68, 200);
  f.i32(72, 240);
  f.i32(76, 320);

  f.units(200, u"Button");
  // "Base" comes before "Button" in name order, so it hangs on the left link and the right link at
  // 268 stays 0. The base link may name the same node again without making it count as used twice.
  f.i32(264, 300);  // left
  f.i32(272, 300);  // base
  f.i32(276, 400);  // int root

  f.units(300, u"Base");
  f.i32(384, 476);  // string root
  f.i32(392, 564);  // colour root

  f.units(400, u"Height");
  f.i32(472, 7);

  f.units(476, u"Text");
  f.i32(548, 5);
  f.units(552, u"Hello");

  f.units(564, u"Normal");
  f.i32(636, 0x10A);  // only the low 8 bits count
  f.i32(640, 20);
  f.i32(644, 30);

  f.units(648, u"Main");
  f.i32(728, 1084);  // pair root
  // The control nodes lie side by side as an array right after the form, 164 bytes each: 756 and
  // 756 + 164 = 920. The tree links between them must land on one of these nodes, and the tree
  // must reach each of them once.
  f.i32(748, 756);   // controls root
  f.i32(752, 2);     // control count

  f.units(756, u"btnOk");
  // "Caption" is on the left of "btnOk" because the name order heeds case and puts capitals first:
  // C is 0x43 and b is 0x62. An order that ignores case would put it on the right.
  f.i32(820, 920);   // left
  f.i32(828, 200);   // base
  f.i32(844, 1164);  // image root
  f.i32(852, 1284);  // font root
  f.units(856, u"Button");

  f.units(920, u"Caption");
  f.i32(1004, 1388);  // string root
  f.units(1020, u"Frame");

  f.units(1084, u"Size");
  f.i32(1156, 240);
  f.i32(1160, 320);

  f.units(1164, u"Normal");
  f.i32(1236, 21);
  f.units(1240, u"0 0 0 0 8 8 8 8 s btn");

  f.units(1284, u"Normal");
  f.i32(1356, 13);
  f.units(1360, u"12 0 0 0 Sans");

  f.units(1388, u"Text");
  f.i32(1460, 5);
  f.units(1464, u"Title");
  return f;
}

class SkinFixture : public ::testing::Test {
 protected:
  SkinFixture() { host.work_area = {240, 320}; }
  std::unique_ptr<Properties> load(std::vector<std::uint8_t> bytes, platform::gfx::Size screen = {240, 320}) {
    return Properties::create_from_image(host, std::move(bytes), L"fixture.skin", screen);
  }
  FakeSkinHost host;
};

TEST_F(SkinFixture, ReadsEveryFieldOfTheFormat) {
  const auto skin = load(fixture().b);
  ASSERT_TRUE(skin->has_skin()) << (host.log_lines.empty() ? L"" : host.log_lines.front());
  EXPECT_EQ(skin->impl().skin_name(), L"Fixture");
  EXPECT_EQ(skin->scale(), 1.0);

  // Children are numbered by their place in the array, not in the tree: "btnOk" is 0 although
  // "Caption" sorts before it.
  EXPECT_EQ(skin->child_count(L"Main"), 2);
  const Properties::ChildEntry first = skin->child_entry(L"Main", 0);
  EXPECT_EQ(first.name, L"btnOk");
  EXPECT_EQ(first.type_name, L"Button");
  // The type is text kept in the control; the kind's name comes from the node its base link points
  // to, here offset 200. "Caption" has no base, hence the empty kind below.
  EXPECT_EQ(first.kind_name, L"Button");
  const Properties::ChildEntry second = skin->child_entry(L"Main", 1);
  EXPECT_EQ(second.name, L"Caption");
  EXPECT_EQ(second.type_name, L"Frame");
  EXPECT_EQ(second.kind_name, L"");
  EXPECT_EQ(skin->get_kind(L"Main", L"btnOk"), L"Button");
  EXPECT_EQ(skin->get_kind(L"Main", L"Main"), L"");

  // Own values, the kind's, and the kind's base's.
  EXPECT_EQ(*skin->find_image_text(L"Button", L"btnOk", L"Main", L"Normal"), L"0 0 0 0 8 8 8 8 s btn");
  EXPECT_EQ(*skin->find_font_text(L"Button", L"btnOk", L"Main", L"Normal"), L"12 0 0 0 Sans");
  // "btnOk" holds no int of its own, so the value comes from the kind "Button". "Text" on the next
  // line is in neither, and is found one step further, in "Base".
  EXPECT_EQ(skin->get_int_raw(L"Button", L"btnOk", L"Main", L"Height", -1), 7);
  EXPECT_EQ(skin->get_string(L"Button", L"btnOk", L"Main", L"Text", L"?"), L"Hello");
  EXPECT_EQ(skin->get_color(L"Button", L"btnOk", L"Main", L"Normal", {}), (skinner::Color{10, 20, 30, 255}));
  EXPECT_EQ(skin->get_string(L"", L"Caption", L"Main", L"Text", L"?"), L"Title");
  EXPECT_EQ(skin->get_point(L"", L"Main", L"Main", L"Size", {}), (platform::gfx::Point{240, 320}));
  // "Title" is expected first although the lookups above ask for "Hello" first, so these lines do
  // not follow the order of the lookups.
  EXPECT_EQ(host.lines_starting(L"Text="), (std::vector<std::wstring>{L"Text=Title\n", L"Text=Hello\n"}));
}

TEST_F(SkinFixture, ScalesByTheExactFitFactor) {
  host.work_area = {480, 640};
  const auto skin = load(fixture().b, {480, 640});
  ASSERT_TRUE(skin->has_skin());
  EXPECT_EQ(skin->scale(), 2.0);
  EXPECT_EQ(skin->get_int(L"Button", L"btnOk", L"Main", L"Height", -1), 14);
  EXPECT_EQ(skin->get_int_raw(L"Button", L"btnOk", L"Main", L"Height", -1), 7);
  // A default is handed back as given: 5 stays 5, while the stored 7 became 14. Callers thus pass
  // defaults already in screen units.
  EXPECT_EQ(skin->get_int(L"Button", L"btnOk", L"Main", L"Absent", 5), 5);
  EXPECT_EQ(skin->get_point(L"", L"Main", L"Main", L"Size", {}), (platform::gfx::Point{480, 640}));
}

struct Damage {
  const char* what;
  std::function<void(Bytes&)> apply;
  const wchar_t* message;  // part of the logged error
};

TEST_F(SkinFixture, RefusesDamagedImagesNamingTheField) {
  // An offset here is a node's start plus the field's place in it: 364 is 300 + 64, the left link
  // of "Base", and 372 is 300 + 72, its base link. Pointing 364 at 200 closes a loop in the tree;
  // pointing 372 there closes one in the chain of bases. A count of 3 would put a third control at
  // 1084, on top of the pair "Size". 1480 is a multiple of 4, so the size check passes and the
  // trailing bytes are what gets reported.
  const Damage cases[] = {
      {"shorter than a header", [](Bytes& f) { f.b.resize(199); }, L"fewer than the 200 of a header"},
      {"size not a multiple of 4", [](Bytes& f) { f.b.resize(1475); }, L"not a multiple of 4"},
      {"last node cut off", [](Bytes& f) { f.b.resize(1472); }, L"string value \"Text\" of control \"Caption\""},
      {"trailing bytes", [](Bytes& f) { f.b.resize(1480); }, L"trailing data after the last node, from offset 1476"},
      {"skin name unterminated", [](Bytes& f) { f.fill_name(0); }, L"header: skin name is not ended"},
      {"misaligned forms root", [](Bytes& f) { f.i32(64, 650); }, L"forms root of the header points to offset 650, which is not a multiple of 4"},
      {"forms root in the header", [](Bytes& f) { f.i32(64, 100); }, L"inside the header"},
      {"forms root past the end", [](Bytes& f) { f.i32(64, 4000); }, L"runs past the end of the file"},
      {"negative link", [](Bytes& f) { f.i32(68, -4); }, L"kinds root of the header points to offset 4294967292"},
      {"tree loop", [](Bytes& f) { f.i32(364, 200); }, L"left link of kind \"Base\" points to offset 200, into data already in use"},
      {"link back into a node", [](Bytes& f) { f.i32(1004, 1088); }, L"string values root of control \"Caption\" of form \"Main\" points to offset 1088, into data already in use"},
      {"negative text length", [](Bytes& f) { f.i32(548, -3); }, L"string value \"Text\" of kind \"Base\" at offset 476: length -3 is negative"},
      {"text length past the end", [](Bytes& f) { f.i32(1460, 1000); }, L"its 1000 code units run past the end"},
      {"negative control count", [](Bytes& f) { f.i32(752, -1); }, L"form \"Main\" at offset 648: control count -1 is negative"},
      {"control count past the end", [](Bytes& f) { f.i32(752, 100); }, L"its 100 control nodes run past the end"},
      {"control count over other nodes", [](Bytes& f) { f.i32(752, 3); }, L"into data already in use"},
      {"control link off the array", [](Bytes& f) { f.i32(820, 924); }, L"left link of control \"btnOk\" of form \"Main\" points to offset 924, which is not a control node"},
      {"control left out of the tree", [](Bytes& f) { f.i32(820, 0); }, L"control node 1 at offset 920 is missing from the form's controls tree"},
      {"control reached twice", [](Bytes& f) { f.i32(984, 756); }, L"to a control already reached"},
      {"base not a kind", [](Bytes& f) { f.i32(828, 648); }, L"base of control \"btnOk\" of form \"Main\" points to offset 648, which is not a kind node"},
      {"loop of bases", [](Bytes& f) { f.i32(372, 200); }, L"the bases of kind"},
      {"tree out of name order", [](Bytes& f) { f.i32(264, 0); f.i32(268, 300); }, L"kind \"Base\" at offset 300: out of name order"},
      {"unreferenced node", [](Bytes& f) { f.i32(276, 0); }, L"unreferenced data at offset 400 (76 bytes that no node holds)"},
      {"node name unterminated", [](Bytes& f) { f.fill_name(920); }, L"name is not ended within 32 code units"},
      {"lone surrogate in a name", [](Bytes& f) { f.units(924, u"\xD800"); }, L"at offset 920: name holds a UTF-16 surrogate without its partner"},
      {"surrogates the wrong way round", [](Bytes& f) { f.units(200, u"\xDC00\xD800"); }, L"at offset 200: name holds a UTF-16 surrogate"},
      {"lone surrogate in a type name", [](Bytes& f) { f.units(1020, u"\xDBFF"); }, L"type name holds a UTF-16 surrogate"},
      {"type name unterminated", [](Bytes& f) { f.fill_name(1020); }, L"control \"Caption\" of form \"Main\": type name is not ended"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a good image, so no damage carries over. The host is shared, which is
    // why its log is emptied too before the lines are counted.
    Bytes f = fixture();
    c.apply(f);
    host.log_lines.clear();
    const auto skin = load(f.b);
    EXPECT_FALSE(skin->has_skin());
    // Exactly one line: the loader stops at the first error it meets. 199 is no multiple of 4
    // either, yet that case expects only the message about the header.
    ASSERT_EQ(host.log_lines.size(), 1u);
    const std::wstring& line = host.log_lines[0];
    EXPECT_EQ(line.rfind(L"Error: skin [fixture.skin]: ", 0), 0u) << line;
    EXPECT_NE(line.find(c.message), std::wstring::npos) << line;
  }
}

// The compiler refuses such chains; a compiled file written without that check is refused by the
// loader in one walk over the kinds, and a chain at the limit loads.
TEST(CompiledSkinBases, AChainOfBasesDeeperThanTheLimitIsRefused) {
  // The limit itself must load and one more must not. The long chain is practical only if the walk
  // is shared: a separate walk up from each kind would take 100000 * 100001 / 2, about 5 billion,
  // steps.
  for (const int depth : {skinner::format::max_base_depth, skinner::format::max_base_depth + 1, 100000}) {
    SCOPED_TRACE(depth);
    skinc::Skin skin;
    skin.name = L"Deep";
    for (int i = 0; i < depth; ++i)
      skin.kinds.push_back(skinc::Object{L"k" + std::to_wstring(i), i + 1 < depth ? L"k" + std::to_wstring(i + 1) : L"", {}, 0});
    // The loader refuses a tree out of name order, and by name "k10" comes before "k2". Bases are
    // given by name, so moving the kinds leaves the chain as it was.
    std::sort(skin.kinds.begin(), skin.kinds.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::wstring error;
    const auto image = skinner::CompiledSkin::create(skinc::write_image(skin), L"deep.skin", error);
    if (depth <= skinner::format::max_base_depth) {
      EXPECT_TRUE(image.has_value()) << platform::text::to_utf8(error);
    } else {
      EXPECT_FALSE(image.has_value());
      EXPECT_NE(error.find(L"the chain of bases of kind \"k"), std::wstring::npos) << platform::text::to_utf8(error);
      EXPECT_NE(error.find(L" is deeper than 256 kinds"), std::wstring::npos) << platform::text::to_utf8(error);
    }
  }
}

TEST_F(SkinFixture, AFailedSkinNeverReplacesTheOneInUse) {
  const auto skin = load(fixture().b);
  Bytes broken = fixture();
  broken.i32(364, 200);
  EXPECT_FALSE(skin->load_skin_image(broken.b, L"broken.skin", {240, 320}));
  EXPECT_TRUE(host.reloads.empty());
  EXPECT_EQ(skin->skin_path(), L"fixture.skin");
  EXPECT_EQ(skin->get_string(L"", L"Caption", L"Main", L"Text", L"?"), L"Title");

  EXPECT_TRUE(skin->load_skin_image(fixture().b, L"again.skin", {240, 320}));
  EXPECT_EQ(skin->skin_path(), L"again.skin");
  // Just one entry: neither the first load through create_from_image nor the failed one counts as
  // a reload.
  EXPECT_EQ(host.reloads, (std::vector<Properties*>{skin.get()}));
}

using SkinFixtureDeathTest = SkinFixture;

TEST_F(SkinFixtureDeathTest, MissingNamesAreFatal) {
  // In this style the test program is started again for each death check and runs this test up to
  // it, so the skin is loaded anew in the child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto skin = load(fixture().b);
  // The patterns are searched for inside the output, so the closing newline in the next two
  // matters: without it they would also match the function name that ends in 2.
  EXPECT_DEATH(skin->get_int_raw(L"", L"Nope", L"Nope", L"Size", 0), "Gluck: no form Nope in the skin .* @ find_in_tree_with_exception2");
  EXPECT_DEATH(skin->get_int_raw(L"", L"btnNone", L"Main", L"Size", 0), "Gluck: btnNone @ find_in_tree_with_exception\n");
  EXPECT_DEATH(skin->get_int_raw(L"NoKind", L"", L"Main", L"Size", 0), "Gluck: NoKind @ find_in_tree_with_exception\n");
  EXPECT_DEATH(skin->child_entry(L"Main", 2), "control index 2 out of range");
  // The variant cache starts empty, so the empty form name has no variant.
  EXPECT_DEATH(skin->child_count(L""), "find_in_tree_with_exception2");
}

TEST_F(SkinFixtureDeathTest, AHandleWithoutASkinHasNoFormsAndNoKinds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Properties empty(host);
  EXPECT_FALSE(empty.has_skin());
  // Without a skin, a value asked for with no kind gives the default, even though the form does
  // not exist. Asking for a form's children or naming a kind is still fatal.
  EXPECT_EQ(empty.get_int(L"", L"", L"Main", L"Size", 3), 3);
  EXPECT_EQ(empty.get_string(L"", L"", L"", L"Text", L"d"), L"d");
  EXPECT_DEATH(empty.child_count(L"Main"), "Gluck: no form Main in the skin .* @ find_in_tree_with_exception2");
  EXPECT_DEATH(empty.get_int(L"Base", L"", L"Main", L"Size", 3), "Gluck: Base @ find_in_tree_with_exception\n");
}

}  // namespace
