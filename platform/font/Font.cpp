// FreeType and fontconfig behind the device's font rules. One FreeType library and one fontconfig
// configuration are shared by every living font and released with the last one, so a program
// (or a test) that drops all its fonts reads the font configuration afresh next time.
#include "platform/font/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text/Text.h"

namespace platform::font {
namespace {

using i64 = std::int64_t;

// FT_Done_FreeType() also frees the faces opened from the library, so a face must be closed before
// its Library goes; closing it afterwards would touch freed memory.
struct Library {
  FT_Library ft = nullptr;
  FcConfig* fc = nullptr;
  Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (ft) FT_Done_FreeType(ft);
    if (fc) FcConfigDestroy(fc);
  }
};

std::shared_ptr<Library> acquire_library() {
  static std::mutex mutex;
  // The weak reference keeps nothing alive by itself: the last font releases the library, and the
  // next call builds a new one.
  static std::weak_ptr<Library> current;
  std::lock_guard<std::mutex> lock(mutex);
  if (auto lib = current.lock()) return lib;
  auto lib = std::make_shared<Library>();
  if (FT_Init_FreeType(&lib->ft) != 0) {
    // Cleared so that the destructor does not close a library that was not opened.
    lib->ft = nullptr;
    return nullptr;
  }
  lib->fc = FcInitLoadConfigAndFonts();
  if (!lib->fc) return nullptr;
  // Stored once both halves are ready, so after a failed start the next call tries again.
  current = lib;
  return lib;
}

// Owns one face. The declared moves suppress the implicit copies, so a face is not closed twice.
struct FaceHandle {
  FT_Face face = nullptr;
  FaceHandle() = default;
  explicit FaceHandle(FT_Face f) : face(f) {}
  FaceHandle(FaceHandle&& o) noexcept : face(std::exchange(o.face, nullptr)) {}
  FaceHandle& operator=(FaceHandle&& o) noexcept {
    // The face held before passes to the other handle and is closed with it.
    std::swap(face, o.face);
    return *this;
  }
  ~FaceHandle() {
    if (face) FT_Done_Face(face);
  }
};

struct Match {
  std::string file;
  int index = 0;
  std::string family;
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
};

// Folds ASCII letters alone; other octets of a UTF-8 name must be equal.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Reads what fontconfig matched; when `family` is given, only a match that bears that family name
// counts (fontconfig otherwise answers with its own idea of a substitute).
std::optional<Match> read_match(FcPattern* m, const std::string* family) {
  FcBool scalable = FcFalse;
  if (FcPatternGetBool(m, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) return std::nullopt;
  FcChar8* file = nullptr;
  if (FcPatternGetString(m, FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
  Match out;
  out.file = reinterpret_cast<const char*>(file);
  // Where the pattern lacks one of these values, the default set in Match stays.
  FcPatternGetInteger(m, FC_INDEX, 0, &out.index);
  FcPatternGetInteger(m, FC_WEIGHT, 0, &out.weight);
  FcPatternGetInteger(m, FC_SLANT, 0, &out.slant);
  FcChar8* name = nullptr;
  bool named = family == nullptr;
  // A font can carry several family names, such as localized ones. The first is reported unless
  // one of them matches the request.
  for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (i == 0) out.family = reinterpret_cast<const char*>(name);
    if (family && same_name(reinterpret_cast<const char*>(name), *family)) {
      out.family = reinterpret_cast<const char*>(name);  // the face's own spelling
      named = true;
    }
  }
  if (!named) return std::nullopt;
  return out;
}

// Asks for a scalable face, completes the pattern with the configuration's rules and matches it;
// takes ownership of `pat`.
FcPattern* complete_and_match(FcConfig* fc, FcPattern* pat) {
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  // FcFontMatch() expects both substitutions to be done, the configuration's rules before the
  // defaults. The caller must destroy the pattern that comes back.
  FcConfigSubstitute(fc, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* m = FcFontMatch(fc, pat, &result);
  FcPatternDestroy(pat);
  return m;
}

std::optional<Match> match_family(FcConfig* fc, const std::string& family, int weight, int slant) {
  FcPattern* pat = FcPatternCreate();
  if (!pat) return std::nullopt;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, weight);
  FcPatternAddInteger(pat, FC_SLANT, slant);
  FcPattern* m = complete_and_match(fc, pat);
  if (!m) return std::nullopt;
  // The strings belong to the matched pattern, so they are copied into the Match before it is
  // destroyed.
  std::optional<Match> out = read_match(m, &family);
  FcPatternDestroy(m);
  return out;
}

// A face of any family that has a glyph for `c`, for characters the chosen face lacks.
std::optional<Match> match_character(FcConfig* fc, char32_t c) {
  FcPattern* pat = FcPatternCreate();
  FcCharSet* cs = FcCharSetCreate();
  if (!pat || !cs) {
    if (pat) FcPatternDestroy(pat);
    if (cs) FcCharSetDestroy(cs);
    return std::nullopt;
  }
  FcCharSetAddChar(cs, c);
  FcPatternAddCharSet(pat, FC_CHARSET, cs);
  // The pattern keeps its own reference to the set.
  FcCharSetDestroy(cs);
  FcPattern* m = complete_and_match(fc, pat);
  if (!m) return std::nullopt;
  std::optional<Match> out;
  FcCharSet* have = nullptr;
  // FcFontMatch() gives the nearest font even when it lacks the character, so its character set is
  // checked before the match counts.
  if (FcPatternGetCharSet(m, FC_CHARSET, 0, &have) == FcResultMatch && FcCharSetHasChar(have, c))
    out = read_match(m, nullptr);
  FcPatternDestroy(m);
  return out;
}

// A rendered glyph in whole pixels. coverage holds rows * width octets from the top row down,
// without padding between rows, and is empty for a glyph without ink.
struct Glyph {
  int advance = 0;
  int left = 0;  // ink offset from the pen
  int top = 0;   // ink top above the baseline
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> coverage;
};

// Text colour `s` over `d` with coverage `a`; the destination's top byte is kept.
gfx::Pixel blend(gfx::Pixel d, gfx::Pixel s, unsigned a) {
  if (a >= 255) return (d & 0xFF000000u) | (s & 0x00FFFFFFu);
  gfx::Pixel out = d & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned dc = (d >> shift) & 0xFFu, sc = (s >> shift) & 0xFFu;
    // Adding 127 rounds to the nearest value: sc 200 over dc 100 with a 130 is 38500, and 38627 /
    // 255 gives 151 where plain division would give 150.
    out |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

// Takes one wchar_t as one whole code point; surrogates and values past the end of Unicode become
// U+FFFD, the replacement character.
char32_t code_point(wchar_t w) {
  const auto c = static_cast<std::uint32_t>(w);
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  return c;
}

constexpr std::size_t max_cached_glyphs = 4096;

}  // namespace

// The state behind a Font. Const methods fill glyphs and fallbacks without a lock, so one font
// must not be used from two threads at once.
struct Font::Impl {
  std::shared_ptr<Library> lib;  // first, so that the faces go before the library
  FaceHandle face;
  mutable std::vector<std::pair<std::string, FaceHandle>> fallbacks;  // by "file#index"
  FT_F26Dot6 char_size = 0;
  int height = 0, ascent = 0, descent = 0;
  int bold_strength = 0;  // whole pixels added to every glyph, 0 without synthetic bold
  bool synth_italic = false;
  bool underline = false;
  int underline_top = 0, underline_thickness = 0;  // from the cell top
  std::string family, file;
  mutable std::unordered_map<char32_t, Glyph> glyphs;

  // Opens a further face at the font's own size, so char_size must be set before the first call.
  FaceHandle open(const std::string& path, int index) const {
    FT_Face f = nullptr;
    if (FT_New_Face(lib->ft, path.c_str(), index, &f) != 0) return FaceHandle();
    // The handle owns the face from here on, so the early return below closes it.
    FaceHandle h(f);
    if (!FT_IS_SCALABLE(f) || FT_Set_Char_Size(f, 0, char_size, 72, 72) != 0) return FaceHandle();
    return h;
  }

  // Asks fontconfig which face has the character, then reuses that face if it is already open, so
  // characters found in the same file share it.
  FT_Face fallback_for(char32_t c) const {
    std::optional<Match> m = match_character(lib->fc, c);
    if (!m) return nullptr;
    const std::string key = m->file + "#" + std::to_string(m->index);
    for (auto& [k, h] : fallbacks)
      if (k == key) return h.face;
    FaceHandle h = open(m->file, m->index);
    if (!h.face) return nullptr;
    fallbacks.emplace_back(key, std::move(h));
    // The returned face stays good when the vector grows, since growth moves the handles and not
    // the faces they point to.
    return fallbacks.back().second.face;
  }

  const Glyph& glyph(char32_t c) const {
    auto it = glyphs.find(c);
    if (it != glyphs.end()) return it->second;
    // A full cache is emptied whole, which invalidates references returned earlier: finish with
    // one glyph before asking for the next. Adding to an unordered_map alone would leave them
    // good.
    if (glyphs.size() >= max_cached_glyphs) glyphs.clear();
    return glyphs.emplace(c, load(c)).first->second;
  }

  // Renders one glyph. On failure it returns what has been filled in so far, and glyph() caches
  // that too, so the failure is not retried for each draw.
  Glyph load(char32_t c) const {
    Glyph g;
    FT_Face f = face.face;
    FT_UInt index = FT_Get_Char_Index(f, c);
    // Index 0 is the face's missing-glyph shape. It is still drawn from the main face when no
    // fallback is found.
    if (index == 0) {
      if (FT_Face other = fallback_for(c)) {
        f = other;
        index = FT_Get_Char_Index(f, c);
      }
    }
    // Embedded bitmaps are refused because the slant and the emboldening below work on outlines.
    if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return g;
    FT_GlyphSlot slot = f->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (synth_italic) {
        // The matrix is in 16.16 fixed point: 0x366A is 13930, and 13930 / 65536 is about 0.2126.
        // Ink 10 pixels above the baseline moves right by about 2 pixels, while the advance stays
        // the same.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // x += tan(12 degrees) * y
        FT_Outline_Transform(&slot->outline, &shear);
      }
      // Widens the outline horizontally by whole pixels (64 units make one); the advance below
      // grows by the same amount, so that bold letters do not run together.
      if (bold_strength > 0) FT_Outline_EmboldenXY(&slot->outline, bold_strength * 64, 0);
    }
    // Rounds from 26.6 fixed point to whole pixels: 10.5 pixels are 672, and (672 + 32) >> 6 is
    // 11. Set before rendering, so a glyph that fails to render still moves the pen.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6) + bold_strength;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    g.coverage.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows));
    for (int y = 0; y < g.rows; ++y) {
      // pitch is the signed distance between rows in octets and can differ from the width, so rows
      // are copied one by one.
      const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
      std::uint8_t* dst = g.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width);
      for (int x = 0; x < g.width; ++x) {
        // Monochrome rows pack eight pixels into an octet, leftmost in the high bit: x = 10 reads
        // src[1] with the mask 0x20.
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) dst[x] = src[x];
        else dst[x] = 0;
      }
    }
    return g;
  }

  // A plain sum of advances without kerning, the same steps draw_at() takes with its pen, so
  // measured and drawn widths agree. 64 bits keep long texts from overflowing.
  i64 width_of(std::wstring_view text) const {
    i64 w = 0;
    for (wchar_t ch : text) w += glyph(code_point(ch)).advance;
    return w;
  }
};

std::unique_ptr<Font> Font::create(const FontSpec& spec) {
  if (spec.height > max_height || spec.height < -max_height) return nullptr;
  std::shared_ptr<Library> lib = acquire_library();
  if (!lib) return nullptr;

  const int weight = spec.weight <= 0 ? 400 : std::min(spec.weight, 1000);
  // Fontconfig has its own weight scale, on which regular 400 is 80 and bold 700 is 200; the
  // comparison with FC_WEIGHT_DEMIBOLD below uses that scale.
  const int fc_weight = FcWeightFromOpenType(weight);
  const int fc_slant = spec.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
  const std::string family = text::to_utf8(spec.face);
  std::optional<Match> m;
  if (!family.empty()) m = match_family(lib->fc, family, fc_weight, fc_slant);
  // match_family() rejects substitutes, so a family that is not installed leads here instead of to
  // a face fontconfig picked.
  if (!m) m = match_family(lib->fc, fallback_family, fc_weight, fc_slant);
  if (!m) {
    // Without the fallback family, whatever fontconfig offers is better than no text at all.
    if (FcPattern* pat = FcPatternCreate()) {
      if (FcPattern* any = complete_and_match(lib->fc, pat)) {
        m = read_match(any, nullptr);
        FcPatternDestroy(any);
      }
    }
  }
  if (!m) return nullptr;

  auto impl = std::make_unique<Impl>();
  impl->lib = lib;
  FT_Face f = nullptr;
  // Impl::open() cannot serve here: it applies char_size, which is worked out below from this
  // face's metrics.
  if (FT_New_Face(lib->ft, m->file.c_str(), m->index, &f) != 0) return nullptr;
  impl->face = FaceHandle(f);
  // units_per_EM is a divisor below.
  if (!FT_IS_SCALABLE(f) || f->units_per_EM == 0) return nullptr;

  // The cell is the face's Windows ascent and descent, or its typographic ones without an OS/2 table.
  i64 asc = f->ascender, desc = -f->descender;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2))) {
    // FreeType marks a missing OS/2 table with version 0xFFFF. Both Windows values count downwards
    // and upwards as positive numbers, like the negated descender they replace.
    if (os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      asc = os2->usWinAscent;
      desc = os2->usWinDescent;
    }
  }
  // The sum is a divisor below and must be positive.
  if (asc + desc <= 0) return nullptr;
  const i64 upem = f->units_per_EM;
  const i64 sum = asc + desc;
  // A height of zero or more is the height of the cell, a negative one the size of the em. With
  // ascent 1900, descent 500 and 2000 units per em, a height of 24 gives char_size 1280 (20
  // pixels) and ascent 19; a height of -20 gives the same size, cell 24 and ascent 19.
  if (spec.height >= 0) {
    const i64 h = spec.height == 0 ? default_cell_height : spec.height;
    impl->char_size = static_cast<FT_F26Dot6>((h * upem * 64 * 2 + sum) / (2 * sum));
    impl->height = static_cast<int>(h);
    impl->ascent = static_cast<int>((asc * h * 2 + sum) / (2 * sum));
  } else {
    const i64 em = -i64(spec.height);
    impl->char_size = static_cast<FT_F26Dot6>(em * 64);
    impl->height = static_cast<int>((sum * em * 2 + upem) / (2 * upem));
    impl->ascent = static_cast<int>((asc * em * 2 + upem) / (2 * upem));
  }
  impl->ascent = std::clamp(impl->ascent, 0, impl->height);
  // Taken as the remainder and not rounded by itself, so ascent and descent add up to the height.
  impl->descent = impl->height - impl->ascent;
  if (impl->char_size <= 0) impl->char_size = 64;
  // At 72 dpi a point is a pixel, so char_size counts 64ths of a pixel.
  if (FT_Set_Char_Size(f, 0, impl->char_size, 72, 72) != 0) return nullptr;

  const i64 ppem = (impl->char_size + 32) / 64;
  // Bold is synthesized when a weight of 600 or more was asked for and the matched face is lighter
  // than demibold. The strength is about 1/32 of the em and at least one pixel: 20 pixels give 1,
  // 48 give 2.
  if (weight >= 600 && m->weight < FC_WEIGHT_DEMIBOLD) impl->bold_strength = static_cast<int>(std::max<i64>(1, (ppem + 16) / 32));
  // A face that is already italic or oblique is not slanted again.
  impl->synth_italic = spec.italic && m->slant == FC_SLANT_ROMAN;
  impl->underline = spec.underline;
  if (spec.underline) {
    // Underline position and thickness from the face, in pixels, kept inside the cell.
    const i64 thick_units = f->underline_thickness > 0 ? f->underline_thickness : upem / 14;
    const i64 thick = std::max<i64>(1, (thick_units * impl->char_size * 2 / 64 + upem) / (2 * upem));
    // FreeType gives the position as negative below the baseline and at the middle of the line,
    // hence the sign here and the half thickness taken off next. With 2000 units per em at 20
    // pixels, -150 is 1.5 pixels and rounds to 2.
    const i64 below = (-i64(f->underline_position) * impl->char_size * 2 / 64 + upem) / (2 * upem);
    i64 top = impl->ascent + below - thick / 2;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp()
    // does not allow, when the line is thicker than the descent.
    top = std::clamp<i64>(top, impl->ascent, std::max<i64>(impl->ascent, impl->height - thick));
    impl->underline_top = static_cast<int>(top);
    impl->underline_thickness = static_cast<int>(std::min<i64>(thick, std::max<i64>(1, impl->height - top)));
  }
  impl->family = m->family;
  impl->file = m->file;
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

std::unique_ptr<Font> Font::create_system_font() {
  FontSpec spec;
  spec.height = default_cell_height;
  spec.face = text::from_utf8(fallback_family);
  return create(spec);
}

Font::Font(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to destroy it.
Font::~Font() = default;

int Font::height() const { return m_impl->height; }
int Font::ascent() const { return m_impl->ascent; }
int Font::descent() const { return m_impl->descent; }
const std::string& Font::family() const { return m_impl->family; }
const std::string& Font::file() const { return m_impl->file; }
bool Font::synthetic_bold() const { return m_impl->bold_strength > 0; }
bool Font::synthetic_italic() const { return m_impl->synth_italic; }
bool Font::underlined() const { return m_impl->underline; }

int Font::advance(char32_t c) const { return m_impl->glyph(c).advance; }

gfx::Size Font::measure(std::wstring_view text) const {
  const i64 w = m_impl->width_of(text);
  return gfx::Size{static_cast<int>(std::min<i64>(w, INT_MAX)), m_impl->height};
}

void Font::draw(gfx::Surface& surface, const gfx::Rect& rect, std::wstring_view text, gfx::Pixel colour,
                HAlign halign, VAlign valign) const {
  const i64 tw = m_impl->width_of(text);
  const i64 th = m_impl->height;
  // how is the numeric value of HAlign or VAlign, so both must keep 1 for the centre and 2 for the
  // far edge.
  auto place = [](i64 start, i64 end, i64 size, int how) -> i64 {
    if (how == 1) {
      // Negative when the text is larger than the rectangle. Halving rounds down on both sides of
      // zero: a spare of 5 gives 2, and -5 gives -3 where plain division would give -2.
      const i64 spare = (end - start) - size;
      return start + (spare >= 0 ? spare / 2 : -((-spare + 1) / 2));  // floor of half
    }
    return how == 2 ? end - size : start;
  };
  const i64 x = place(rect.left, rect.right, tw, static_cast<int>(halign));
  const i64 y = place(rect.top, rect.bottom, th, static_cast<int>(valign));
  const auto clamp_int = [](i64 v) { return static_cast<int>(std::clamp<i64>(v, INT_MIN, INT_MAX)); };
  // The rectangle is also the clip, so text that overflows it is cut at its edges.
  draw_at(surface, gfx::Point{clamp_int(x), clamp_int(y)}, rect, text, colour);
}

void Font::draw_at(gfx::Surface& surface, gfx::Point origin, const gfx::Rect& clip_rect, std::wstring_view text,
                   gfx::Pixel colour) const {
  const gfx::Rect clip = clip_rect.intersected(surface.clip());
  if (clip.empty()) return;
  const Impl& f = *m_impl;
  const i64 baseline = i64(origin.y) + f.ascent;
  // Skips text wholly above or below the clip before glyphs are loaded. Ink can leave its cell,
  // hence the margin of two cell heights.
  if (baseline - f.ascent - f.height * 2 >= clip.bottom || baseline + f.height * 2 <= clip.top) return;
  i64 pen = origin.x;
  for (wchar_t ch : text) {
    if (pen - f.height * 2 >= clip.right) break;  // no ink reaches back further than that
    const Glyph& g = f.glyph(code_point(ch));
    const i64 gx = pen + g.left, gy = baseline - g.top;
    // The glyph's box cut to the clip. Where they do not meet, or the glyph has no ink, the loops
    // below do not run; elsewhere the bounds keep the indexes into coverage from going negative.
    const i64 x0 = std::max<i64>(gx, clip.left), x1 = std::min<i64>(gx + g.width, clip.right);
    const i64 y0 = std::max<i64>(gy, clip.top), y1 = std::min<i64>(gy + g.rows, clip.bottom);
    for (i64 y = y0; y < y1; ++y) {
      const std::uint8_t* cov = g.coverage.data() + (y - gy) * g.width;
      gfx::Pixel* row = surface.row(static_cast<int>(y));
      for (i64 x = x0; x < x1; ++x) {
        if (const unsigned a = cov[x - gx]) row[x] = blend(row[x], colour, a);
      }
    }
    pen += g.advance;
  }
  if (f.underline) {
    // Measured afresh, because the loop above may have stopped at the right edge, leaving the pen
    // short of the text's end.
    const i64 w = f.width_of(text);
    const i64 top = i64(origin.y) + f.underline_top;
    const gfx::Rect line{static_cast<int>(std::clamp<i64>(origin.x, INT_MIN, INT_MAX)),
                         static_cast<int>(std::clamp<i64>(top, INT_MIN, INT_MAX)),
                         static_cast<int>(std::clamp<i64>(i64(origin.x) + w, INT_MIN, INT_MAX)),
                         static_cast<int>(std::clamp<i64>(top + f.underline_thickness, INT_MIN, INT_MAX))};
    const gfx::Rect r = line.intersected(clip);
    for (int y = r.top; y < r.bottom; ++y) {
      gfx::Pixel* row = surface.row(y);
      // Full coverage sets the plain text colour and keeps the pixel's top byte.
      for (int x = r.left; x < r.right; ++x) row[x] = blend(row[x], colour, 255);
    }
  }
}

}  // namespace platform::font
