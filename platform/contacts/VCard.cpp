/*
 * Turns vCard text into Card records. parse_vcards() joins folded and soft-broken physical lines,
 * CardReader takes the joined lines and tracks which card is open, and the helpers before it split
 * a line into name, parameters and value. The order of steps matters: lines are joined before they
 * are decoded, decoding comes before the escapes are undone, and clean() comes last.
 * read_contacts() feeds in the files of a folder and lets them share one allowance of max_cards.
 */
#include "platform/contacts/VCard.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/SpecialFolders.h"
#include "platform/posix/UniqueFd.h"
#include "platform/text/Text.h"

namespace platform::contacts {
namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

bool icontains(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
    if (iequals(text.substr(i, word.size()), word)) return true;
  return false;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Splits at `sep` outside double quotes.
std::vector<std::string_view> split_unquoted(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The quote toggles the state and stays in the part; unquote() takes it off later.
    if (s[i] == '"') quoted = !quoted;
    else if (s[i] == sep && !quoted) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  // The rest after the last separator is a part too, so even an empty input gives one;
  // parse_content_line() relies on that for head[0].
  parts.push_back(s.substr(start));
  return parts;
}

std::string_view unquote(std::string_view s) {
  s = trim(s);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

// One content line: NAME;PARAM=VALUE,VALUE;BARE:value (a group prefix "item1." is dropped).
struct ContentLine {
  // These views point into the line given to parse_content_line(), which must outlive them.
  std::string_view name;
  std::vector<std::pair<std::string_view, std::string_view>> params;  // (name, value); bare: ("", word)
  std::string_view value;

  // A bare word counts for whatever key is asked, so "TEL;CELL:" matches TYPE just as
  // "TEL;TYPE=CELL:" does; an empty key matches bare words alone. The value is unquoted before it
  // is split, so TYPE="cell,voice" gives cell and voice.
  bool has_param_value(std::string_view key, std::string_view word) const {
    for (const auto& [k, v] : params) {
      if (!(k.empty() || iequals(k, key))) continue;
      for (std::string_view w : split_unquoted(unquote(v), ','))
        if (iequals(unquote(w), word)) return true;
    }
    return false;
  }
  std::string_view param(std::string_view key) const {
    for (const auto& [k, v] : params)
      if (iequals(k, key)) return unquote(v);
    return {};
  }
};

bool parse_content_line(std::string_view line, ContentLine& out) {
  bool quoted = false;
  std::size_t colon = std::string_view::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    else if (line[i] == ':' && !quoted) {
      // The first ':' outside quotes ends the head; later ones belong to the value, as in
      // "TEL;TYPE=CELL:tel:+49".
      colon = i;
      break;
    }
  }
  if (colon == std::string_view::npos) return false;
  const std::vector<std::string_view> head = split_unquoted(line.substr(0, colon), ';');
  std::string_view name = trim(head[0]);
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
  out.name = name;
  out.params.clear();
  for (std::size_t i = 1; i < head.size(); ++i) {
    const std::string_view p = trim(head[i]);
    const std::size_t eq = p.find('=');
    if (eq == std::string_view::npos) out.params.emplace_back(std::string_view{}, p);
    else out.params.emplace_back(trim(p.substr(0, eq)), p.substr(eq + 1));
  }
  out.value = line.substr(colon + 1);
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = ascii_upper(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decode_quoted_printable(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Needs two hex digits after the '=', else the '=' is kept as it stands. "M=FC" gives M and
    // the octet 15 * 16 + 12 = 252.
    if (s[i] == '=' && i + 2 < s.size()) {
      const int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// The value of a line as text, undoing its transfer encoding and character set. nullopt for
// values this reader does not take (base64 and other binary encodings).
std::optional<std::wstring> decode_value(const ContentLine& line) {
  std::string raw(line.value);
  const std::string_view encoding = line.param("ENCODING");
  // Version 2.1 may give the encoding as a bare word, which param() does not find under ENCODING
  // because its name is empty.
  const bool qp = iequals(encoding, "QUOTED-PRINTABLE") || line.has_param_value("", "QUOTED-PRINTABLE");
  if (qp) raw = decode_quoted_printable(raw);
  else if (!encoding.empty() && !iequals(encoding, "8BIT") && !iequals(encoding, "7BIT")) return std::nullopt;
  const std::string_view charset = line.param("CHARSET");
  if (iequals(charset, "ISO-8859-1") || iequals(charset, "WINDOWS-1252") || iequals(charset, "CP1252") ||
      iequals(charset, "LATIN1"))
    return text::from_cp1252(raw);
  return text::from_utf8(raw);
}

// Splits a structured value at unescaped ';' and undoes the escapes of each part.
std::vector<std::wstring> components(std::wstring_view value, bool structured) {
  // Starts with one empty part, so that callers may read parts[0] even for an empty value.
  std::vector<std::wstring> parts(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const wchar_t c = value[i];
    // The escaped character is consumed here, so it cannot split: "Doe;Ann\;Lee" gives "Doe" and
    // "Ann;Lee". An escaped n becomes a blank, and a lone backslash at the very end is kept.
    if (c == L'\\' && i + 1 < value.size()) {
      const wchar_t e = value[++i];
      parts.back().push_back(e == L'n' || e == L'N' ? L' ' : e);
    } else if (c == L';' && structured) {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

// Control characters dropped, blanks trimmed, the length capped.
std::wstring clean(std::wstring_view s) {
  std::wstring out;
  for (wchar_t c : s)
    if (!(c < 0x20 || (c >= 0x7F && c <= 0x9F))) out.push_back(c);
  const std::size_t first = out.find_first_not_of(L" \t");
  // Nothing but blanks is left; substr() would throw on npos.
  if (first == std::wstring::npos) return {};
  out = out.substr(first, out.find_last_not_of(L" \t") - first + 1);
  if (out.size() > max_text_length) out.resize(max_text_length);
  return out;
}

// Gathers the fields of the open card and appends it to the output when its outermost END:VCARD
// arrives. The output vector is held by reference and must outlive the reader.
class CardReader {
 public:
  CardReader(std::vector<Card>& out, std::size_t limit) : m_out(out), m_limit(limit) {}

  void line(std::string_view logical) {
    ContentLine l;
    if (!parse_content_line(logical, l)) return;
    if (iequals(l.name, "BEGIN") && iequals(trim(l.value), "VCARD")) {
      // Nesting is counted, so that a card embedded in another neither resets nor ends the outer
      // one: BEGIN, BEGIN, END, END takes the depth through 1, 2, 1, 0, and the card is stored at
      // 0.
      if (m_depth++ == 0) {
        m_card = Card{};
        m_formatted.clear();
      }
      return;
    }
    if (iequals(l.name, "END") && iequals(trim(l.value), "VCARD")) {
      // An END without a BEGIN is ignored, which keeps the depth from going below zero.
      if (m_depth > 0 && --m_depth == 0) finish();
      return;
    }
    if (m_depth != 1) return;  // outside a card, or inside one embedded in it
    const bool structured = iequals(l.name, "N") || iequals(l.name, "ORG");
    if (!structured && !iequals(l.name, "FN") && !iequals(l.name, "TEL")) return;
    const std::optional<std::wstring> value = decode_value(l);
    // The field stays as it was, so a later CELL line can still supply the number.
    if (!value) return;
    const std::vector<std::wstring> parts = components(*value, structured);
    if (iequals(l.name, "N")) {
      m_card.last_name = clean(parts[0]);
      if (parts.size() > 1) m_card.first_name = clean(parts[1]);
      if (parts.size() > 2) m_card.middle_name = clean(parts[2]);
    } else if (iequals(l.name, "ORG")) {
      m_card.company = clean(parts[0]);
    } else if (iequals(l.name, "FN")) {
      m_formatted = clean(parts[0]);
    } else if (m_card.mobile.empty() && l.has_param_value("TYPE", "CELL")) {
      // Reached while no mobile number is stored yet, so the first CELL line that leaves some text
      // wins.
      std::wstring number = clean(parts[0]);
      if (number.size() >= 4 && (number.compare(0, 4, L"tel:") == 0 || number.compare(0, 4, L"TEL:") == 0)) {
        number.erase(0, 4);
        // TEL was not split at ';' above, so the parameters are still here to cut. Without a ';',
        // find() gives npos and the whole number stays.
        number = number.substr(0, number.find(L';'));  // URI parameters such as ";ext=12"
      }
      // The cut can expose blanks, so the number is trimmed again: "tel: 12 ;ext=3" gives " 12 "
      // and then "12".
      m_card.mobile = clean(number);
    }
  }

 private:
  void finish() {
    // Decided at the end of the card, because FN may come before or after N.
    if (m_card.last_name.empty() && m_card.first_name.empty() && m_card.middle_name.empty())
      m_card.first_name = m_formatted;
    if (m_out.size() < m_limit) m_out.push_back(std::move(m_card));
  }

  std::vector<Card>& m_out;
  std::size_t m_limit;
  int m_depth = 0;
  Card m_card;
  std::wstring m_formatted;
};

// A 2.1 quoted-printable value that ends with '=' goes on in the next line.
bool soft_line_break(std::string_view line) {
  // The '=' alone is not enough, since base64 padding ends that way too; the encoding must be
  // named before the colon.
  if (line.empty() || line.back() != '=') return false;
  const std::size_t colon = line.find(':');
  return colon != std::string_view::npos && icontains(line.substr(0, colon), "QUOTED-PRINTABLE");
}

}  // namespace

std::vector<Card> parse_vcards(std::string_view octets, std::size_t limit) {
  std::vector<Card> cards;
  CardReader reader(cards, limit);
  std::string current;
  bool have = false, overlong = false;
  const auto flush = [&] {
    // A line is passed on once the next one shows that it is complete.
    if (have && !overlong) reader.line(current);
    current.clear();
    have = false;
    overlong = false;
  };
  const auto add = [&](std::string_view part) {
    // Later pieces of an overlong line are dropped as well, until flush() clears the flag.
    if (overlong) return;
    if (current.size() + part.size() > max_line_octets) {
      overlong = true;  // an embedded photo, or garbage: passed over whole
      current.clear();
      return;
    }
    current.append(part);
  };
  std::size_t pos = 0;
  while (pos < octets.size() && cards.size() < limit) {
    std::size_t end = octets.find('\n', pos);
    if (end == std::string_view::npos) end = octets.size();
    std::string_view physical = octets.substr(pos, end - pos);
    pos = end + 1;
    if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
    // One leading blank is the fold mark and goes, further ones are text: "FN:Jo" and " hn" give
    // "FN:John".
    if (have && !physical.empty() && (physical.front() == ' ' || physical.front() == '\t')) {
      add(physical.substr(1));
    } else if (have && !overlong && soft_line_break(current)) {
      // The trailing '=' is a mark and not text. Joining before decoding lets a character's octets
      // span the break: "M=C3=" and "=BC" become "M=C3=BC".
      current.pop_back();
      add(physical);
    } else {
      flush();
      have = true;
      add(physical);
    }
  }
  // The last line has no successor to push it out.
  flush();
  return cards;
}

std::optional<std::filesystem::path> contacts_folder() {
  const std::wstring data = fs::special_folder(fs::SpecialFolder::windows);  // $XDG_DATA_HOME/montaro
  if (data.empty()) return std::nullopt;
  return std::filesystem::path(text::to_utf8(data)) / "contacts";
}

std::vector<Card> read_contacts(const std::filesystem::path& folder) {
  std::vector<Card> cards;
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      // Hidden files are left out, and so is a file named just ".vcf".
      if (name.size() > 4 && name.front() != '.' && iequals(name.substr(name.size() - 4), ".vcf"))
        names.emplace_back(name);
    }
    ::closedir(dir);
  }
  // readdir() promises no order; sorting makes it repeatable which cards fit under max_cards.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (cards.size() >= max_cards) break;
    // O_NONBLOCK: a FIFO planted under a card file's name must not hang the reader.
    posix::UniqueFd fd(::open((folder / name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    // Checked on the open descriptor and not on the path, so the file examined is the file read.
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (static_cast<std::uint64_t>(st.st_size) > max_file_octets) continue;
    // The extra octet shows growth since fstat(): a file at the cap that has grown reads as
    // max_file_octets + 1 and is skipped.
    std::string octets(static_cast<std::size_t>(st.st_size) + 1, '\0');
    const std::size_t n = posix::read_full(fd.get(), octets.data(), octets.size());
    // A short count is normal, as the buffer is larger than the file; errno then tells a failed
    // read from the end.
    if (n > max_file_octets || (n < octets.size() && errno != 0)) continue;
    octets.resize(n);
    // The file gets what is left of the allowance: after 19990 cards it may add 10.
    std::vector<Card> more = parse_vcards(octets, max_cards - cards.size());
    for (Card& c : more) cards.push_back(std::move(c));
  }
  return cards;
}

}  // namespace platform::contacts
