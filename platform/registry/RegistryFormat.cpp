/*
 * Turns registry text into a tree of keys and a tree back into text. Parser reads line by line and
 * remembers the key opened by the last [key] line: section() finds or creates that key, and
 * value_line() stores values in it until the next header. The first malformed line ends the parse,
 * and the half-built tree is dropped. Writing walks the tree recursively and picks for each value
 * the most readable form that still gives back the same type and octets. Both directions rest on
 * the lookups in Key, which search linearly and ignore ASCII case.
 */
#include "platform/registry/RegistryFormat.h"

#include <cstdio>

#include "platform/text/Text.h"

namespace platform::registry {
namespace {

// Indexed by the numeric value of Root, so the order must match the enum.
constexpr std::wstring_view root_names[] = {L"HKEY_CLASSES_ROOT", L"HKEY_LOCAL_MACHINE", L"HKEY_USERS",
                                            L"HKEY_CURRENT_USER"};

// Only a to z are folded; names that differ in the case of any other letter, such as ä and Ä, stay
// different names.
wchar_t fold(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// '\r' counts as a blank so that lines ending in CR LF parse like those ending in LF.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Only `s` is folded, so `prefix` must be given in lower case.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Up to `max_digits` hex digits making up the whole of `s`.
std::optional<std::uint32_t> parse_hex_number(std::string_view s, std::size_t max_digits) {
  // At most eight digits may be asked for, or the shifts below would push the first ones out of
  // the 32 bits. "1f" gives 1, then 1 * 16 + 15 = 31.
  if (s.empty() || s.size() > max_digits) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : s) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  return v;
}

// A name or value text that the file form can hold on one line.
bool fits_on_a_line(std::wstring_view s) {
  // A line break would split the entry in two, and the parser refuses a whole file that holds a
  // zero octet.
  for (wchar_t c : s) {
    if (c == L'\0' || c == L'\r' || c == L'\n') return false;
  }
  return true;
}

// A REG_SZ that the quoted form writes back octet for octet.
std::optional<std::wstring> plain_text(const Value& v) {
  // The octets 41 00 00 00 give "A". Without the two closing zeros, with an odd length, or with a
  // zero character inside the text, the value is left to the hex form, since the quoted form adds
  // exactly one terminator when read back.
  const auto& d = v.data;
  if (v.type != type_string || d.size() < 2 || d.size() % 2 != 0 || d[d.size() - 1] != 0 || d[d.size() - 2] != 0) {
    return std::nullopt;
  }
  const std::string_view octets(reinterpret_cast<const char*>(d.data()), d.size() - 2);
  std::wstring text = text::from_utf16le(octets);
  // Converting back and comparing catches octets that the text conversion does not reproduce;
  // quoting those would change the stored data.
  if (!fits_on_a_line(text) || text::to_utf16le(text) != octets) return std::nullopt;
  return text;
}

std::string quoted(std::wstring_view text) {
  std::string out = "\"";
  // Escaping octet by octet is enough in UTF-8: the octets of a multi-byte character are all 0x80
  // or above, so none can be mistaken for a quote or backslash.
  for (char c : text::to_utf8(text)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// `line_start` is where the value's line begins in `out`, so the name counts towards the width.
// After `"a"=hex:` (8 columns) each entry adds 3, and the line breaks after 23 entries, at column
// 77; a continuation line starts at 2 and takes 25.
void append_hex_list(std::string& out, const std::vector<std::uint8_t>& data, std::size_t line_start) {
  static const char digits[] = "0123456789abcdef";
  std::size_t column = out.size() - line_start;
  for (std::size_t i = 0; i < data.size(); ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
    column += 2;
    // Leaves before the comma, so the list ends without a comma or a dangling continuation.
    if (i + 1 == data.size()) break;
    out += ',';
    ++column;
    if (column > 74) {
      out += "\\\n  ";
      column = 2;
    }
  }
}

void append_value_line(std::string& out, const NamedValue& nv) {
  const std::size_t line_start = out.size();
  out += nv.name.empty() ? std::string("@") : quoted(nv.name);
  out += '=';
  const Value& v = nv.value;
  if (auto text = plain_text(v)) {
    out += quoted(*text);
  } else if (v.type == type_dword && v.data.size() == 4) {
    // The first octet is the lowest: 01 00 00 00 is written as dword:00000001. The casts keep the
    // shift by 24 out of the sign bit of int. A type_dword value that is not four octets long goes
    // to hex(4): instead, which keeps its length.
    const std::uint32_t n = static_cast<std::uint32_t>(v.data[0]) | (static_cast<std::uint32_t>(v.data[1]) << 8) |
                            (static_cast<std::uint32_t>(v.data[2]) << 16) |
                            (static_cast<std::uint32_t>(v.data[3]) << 24);
    char buf[24];
    std::snprintf(buf, sizeof buf, "dword:%08x", n);
    out += buf;
  } else {
    if (v.type == type_binary) {
      out += "hex:";
    } else {
      char buf[24];
      std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
      out += buf;
    }
    append_hex_list(out, v.data, line_start);
  }
  out += '\n';
}

void append_key(std::string& out, const std::string& path, const Key& key, bool is_root) {
  // A key with subkeys but no values needs no header, because the full path of a subkey recreates
  // it on reading. An empty root is skipped as well, since a tree has its roots anyway.
  if (!key.values.empty() || (!is_root && key.subkeys.empty())) {
    out += "\n[";
    out += path;
    out += "]\n";
    for (const NamedValue& nv : key.values) append_value_line(out, nv);
  }
  for (const Key& sub : key.subkeys) append_key(out, path + "\\" + text::to_utf8(sub.name), sub, false);
}

// The line-by-line reader of the file form.
class Parser {
 public:
  explicit Parser(std::string_view text) : m_text(text) {}

  ParseResult run() {
    ParseResult result;
    if (m_text.size() > max_file_size) return fail(result, "the file is too large");
    if (m_text.find('\0') != std::string_view::npos) return fail(result, "the file holds a zero octet");
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_text.remove_prefix(3);

    Tree tree;
    Key* current = nullptr;
    bool header_seen = false;
    std::string_view line;
    while (next_line(line)) {
      // Blank and comment lines may also stand before the REGEDIT4 line. A text with nothing else
      // never reaches the header check and gives an empty tree.
      if (line.empty() || line.front() == ';') continue;
      if (!header_seen) {
        if (line != "REGEDIT4" && line != "Windows Registry Editor Version 5.00") {
          return fail(result, "the first line is not REGEDIT4");
        }
        header_seen = true;
        continue;
      }
      if (line.front() == '[') {
        // Adding a key can move its siblings in their vector, so an older Key pointer may dangle
        // after this call. `current` is therefore replaced here by the result of a fresh walk from
        // the root.
        current = section(tree, line);
        if (!current) return fail(result, m_problem);
        continue;
      }
      if (!current) return fail(result, "a value comes before the first [key]");
      if (!value_line(*current, line)) return fail(result, m_problem);
    }
    result.tree = std::move(tree);
    return result;
  }

 private:
  ParseResult& fail(ParseResult& r, std::string problem) {
    r.tree.reset();
    // The number of the last line read, counted from 1. It is 0 when the text is refused as a
    // whole, and for a continued hex list it is the last line joined.
    r.line = m_line;
    r.problem = std::move(problem);
    return r;
  }

  bool next_line(std::string_view& line) {
    // Reading "a\nb" leaves m_pos at 2 and then at 4, one past the end, hence >= here. A final
    // newline does not produce an extra empty line.
    if (m_pos >= m_text.size()) return false;
    std::size_t end = m_text.find('\n', m_pos);
    if (end == std::string_view::npos) end = m_text.size();
    line = trim(m_text.substr(m_pos, end - m_pos));
    m_pos = end + 1;
    ++m_line;
    return true;
  }

  Key* section(Tree& tree, std::string_view line) {
    if (line.size() < 2 || line.back() != ']') return problem("a [key] line does not end with ]");
    const std::wstring path = text::from_utf8(line.substr(1, line.size() - 2));
    if (!path.empty() && path.front() == L'-') return problem("key removal [-...] is not a stored form");
    for (Root r : all_roots) {
      const std::wstring_view name = root_name(r);
      if (path.compare(0, name.size(), name) != 0) continue;
      // The root name must end the path or be followed by a backslash; otherwise HKEY_USERSX would
      // pass as HKEY_USERS.
      if (path.size() != name.size() && path[name.size()] != L'\\') continue;
      const std::wstring_view rest =
          path.size() == name.size() ? std::wstring_view() : std::wstring_view(path).substr(name.size() + 1);
      auto names = split_subkey(rest);
      // An empty rest is fine for a bare root, but after a backslash, as in [HKEY_USERS\], it
      // means a missing key name.
      if (!names || (path.size() != name.size() && names->empty())) return problem("a key name is empty or too long");
      Key* key = &tree.root(r);
      // A key whose header appears twice is found again the second time, so the two sections
      // merge.
      for (const std::wstring& n : *names) key = &key->subkey(n);
      return key;
    }
    return problem("the key does not start with a root key name");
  }

  bool value_line(Key& key, std::string_view line) {
    std::wstring name;
    std::string_view rest;
    if (line.front() == '@') {
      rest = line.substr(1);
    } else if (line.front() == '"') {
      auto q = quoted_text(line.substr(1), rest);
      if (!q) return false;
      name = text::from_utf8(*q);
      if (text::utf16_length(name) > max_value_name_length || !fits_on_a_line(name)) {
        return fail_bool("a value name is too long or holds a line break");
      }
    } else {
      return fail_bool("a line is neither a [key] nor a value");
    }
    // Blanks are allowed on both sides of the equals sign.
    rest = trim(rest);
    if (rest.empty() || rest.front() != '=') return fail_bool("a value name is not followed by =");
    rest = trim(rest.substr(1));

    Value value;
    if (!rest.empty() && rest.front() == '"') {
      std::string_view after;
      auto q = quoted_text(rest.substr(1), after);
      if (!q) return false;
      if (!trim(after).empty()) return fail_bool("text follows a quoted value");
      value = Value::string(text::from_utf8(*q));
    } else if (starts_with_nocase(rest, "dword:")) {
      auto n = parse_hex_number(rest.substr(6), 8);
      if (!n) return fail_bool("a dword value is not one to eight hex digits");
      value = Value::dword(*n);
    } else if (starts_with_nocase(rest, "hex")) {
      rest.remove_prefix(3);
      value.type = type_binary;
      if (!rest.empty() && rest.front() == '(') {
        // For "(2):25,00" `close` is 2, the type is the "2" between the brackets, and ":25,00"
        // remains. Empty brackets fail as a number.
        const std::size_t close = rest.find(')');
        if (close == std::string_view::npos) return fail_bool("hex( has no )");
        auto t = parse_hex_number(rest.substr(1, close - 1), 8);
        if (!t) return fail_bool("the type of hex(N) is not a hex number");
        value.type = *t;
        rest.remove_prefix(close + 1);
      }
      if (rest.empty() || rest.front() != ':') return fail_bool("hex is not followed by :");
      if (!hex_list(rest.substr(1), value.data)) return false;
    } else {
      return fail_bool("a value is neither a quoted text, dword: nor hex:");
    }
    // A name repeated within a key, in whatever case, is no error: the later value replaces the
    // earlier one.
    key.set_value(name, value);
    return true;
  }

  // The text of a quoted string whose opening quote is already consumed; `after` is what follows the
  // closing quote. Only \\ and \" are escapes.
  std::optional<std::string> quoted_text(std::string_view s, std::string_view& after) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      if (c == '"') {
        after = s.substr(i + 1);
        return out;
      }
      if (c == '\\') {
        if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
          fail_bool("a backslash in a quoted text is not \\\\ or \\\"");
          return std::nullopt;
        }
        // Steps onto the escaped character, so it is appended as it is and an escaped quote does
        // not end the text.
        ++i;
      }
      out += s[i];
    }
    fail_bool("a quoted text has no closing quote");
    return std::nullopt;
  }

  bool hex_list(std::string_view first, std::vector<std::uint8_t>& out) {
    std::string list(trim(first));
    // next_line() trims, so the indent of a continuation disappears: `41,\` followed by `  00`
    // becomes "41,00". Comment and blank lines are not skipped here; they are joined like any
    // other line.
    while (!list.empty() && list.back() == '\\') {
      list.pop_back();
      std::string_view next;
      if (!next_line(next)) return fail_bool("a hex list continues past the end of the file");
      list += next;
    }
    std::size_t start = 0;
    // `start` may equal the size, which lets the empty token after a trailing comma, or of a bare
    // "hex:", reach the check below.
    while (start <= list.size()) {
      std::size_t comma = list.find(',', start);
      const bool last = comma == std::string::npos;
      if (last) comma = list.size();
      const std::string_view token = trim(std::string_view(list).substr(start, comma - start));
      if (token.empty()) {
        // Only the end may be empty: "hex:" alone, or a trailing comma.
        if (!last) return fail_bool("a hex list has an empty entry");
      } else {
        auto b = parse_hex_number(token, 2);
        if (!b) return fail_bool("a hex list entry is not one or two hex digits");
        out.push_back(static_cast<std::uint8_t>(*b));
      }
      if (last) break;
      start = comma + 1;
    }
    return true;
  }

  // problem() and fail_bool() keep the message and return the caller's failure result, so that
  // run() can pair it with the line number in fail().
  Key* problem(std::string p) {
    m_problem = std::move(p);
    return nullptr;
  }
  bool fail_bool(std::string p) {
    m_problem = std::move(p);
    return false;
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
  std::size_t m_line = 0;
  std::string m_problem;
};

}  // namespace

std::wstring_view root_name(Root root) { return root_names[static_cast<int>(root)]; }

Value Value::dword(std::uint32_t v) {
  // Lowest octet first, whatever the machine's own order: 0x12345678 becomes 78 56 34 12.
  return Value{type_dword,
               {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                static_cast<std::uint8_t>(v >> 24)}};
}

Value Value::string(std::wstring_view text) {
  const std::string octets = text::to_utf16le(text);
  Value v{type_string, std::vector<std::uint8_t>(octets.begin(), octets.end())};
  // Two zero octets make one UTF-16 terminator; "AB" becomes 41 00 42 00 00 00.
  v.data.push_back(0);
  v.data.push_back(0);
  return v;
}

Value Value::binary(std::vector<std::uint8_t> octets) { return Value{type_binary, std::move(octets)}; }

std::optional<std::wstring> Value::text() const {
  if (type != type_string) return std::nullopt;
  // Clearing the lowest bit of the size drops an odd last octet: 5 octets are read as 4.
  std::wstring s = text::from_utf16le(std::string_view(reinterpret_cast<const char*>(data.data()), data.size() & ~std::size_t{1}));
  if (auto zero = s.find(L'\0'); zero != std::wstring::npos) s.resize(zero);
  return s;
}

bool same_name(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// The pointer leads into the `subkeys` vector and holds only until that vector grows or loses
// entries.
Key* Key::find_subkey(std::wstring_view n) {
  for (Key& k : subkeys) {
    if (same_name(k.name, n)) return &k;
  }
  return nullptr;
}

const Key* Key::find_subkey(std::wstring_view n) const { return const_cast<Key*>(this)->find_subkey(n); }

// The name is not checked here; callers pass names that split_subkey() has accepted. The reference
// stops being valid when another subkey is appended to this key.
Key& Key::subkey(std::wstring_view n) {
  if (Key* k = find_subkey(n)) return *k;
  subkeys.push_back(Key{std::wstring(n), {}, {}});
  return subkeys.back();
}

const Value* Key::find_value(std::wstring_view n) const {
  for (const NamedValue& nv : values) {
    if (same_name(nv.name, n)) return &nv.value;
  }
  return nullptr;
}

bool Key::set_value(std::wstring_view n, const Value& value) {
  for (NamedValue& nv : values) {
    if (same_name(nv.name, n)) {
      // An equal value reports no change, which lets a caller tell a real change from a repeated
      // one. On replacement the entry keeps its place and the spelling of its first name.
      if (nv.value == value) return false;
      nv.value = value;
      return true;
    }
  }
  values.push_back(NamedValue{std::wstring(n), value});
  return true;
}

std::optional<std::vector<std::wstring>> split_subkey(std::wstring_view subkey) {
  std::vector<std::wstring> names;
  // Handled apart because the loop would take an empty path for one empty name and refuse it.
  if (subkey.empty()) return names;
  std::size_t start = 0;
  while (true) {
    std::size_t sep = subkey.find(L'\\', start);
    const bool last = sep == std::wstring_view::npos;
    if (last) sep = subkey.size();
    const std::wstring_view name = subkey.substr(start, sep - start);
    // The empty-name test also refuses a leading, trailing or doubled backslash.
    if (name.empty() || text::utf16_length(name) > max_key_name_length || !fits_on_a_line(name)) return std::nullopt;
    // Tested before adding, so 512 names pass and the 513th fails.
    if (names.size() == max_key_depth) return std::nullopt;
    names.emplace_back(name);
    if (last) break;
    start = sep + 1;
  }
  return names;
}

ParseResult parse_registry_text(std::string_view text) { return Parser(text).run(); }

std::string format_registry_text(const Tree& tree) {
  // Written even for an empty tree, so the result still starts with the line the parser expects.
  std::string out = "REGEDIT4\n";
  for (Root r : all_roots) append_key(out, text::to_utf8(root_name(r)), tree.root(r), true);
  return out;
}

}  // namespace platform::registry
