/*
 * Compiles XML skin sources into binary skins or zip archives, prints compiled skins as source
 * again, and lints them against a name list. run_command_line picks a command by the first
 * argument; the command parses its own options, reads the files and passes their bytes to the
 * function that does the work. Findings about a skin gather in one Diagnostics object, and
 * compile_source stops between stages once it holds errors; other failures come back as an empty
 * optional with an error string. Results go to the output stream and messages to the error stream,
 * with 0, 1 or 2 as exit status.
 */
#include "tools/skinc/Commands.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <system_error>

#include "base/Path.h"
#include "platform/text/Text.h"
#include "tools/common/ToolInput.h"
#include "tools/skinc/Lint.h"
#include "tools/skinc/SkinCompile.h"
#include "tools/skinc/SkinSource.h"
#include "tools/skinc/StoredZip.h"
#include "ui/CompiledSkin.h"
#include "ui/Font.h"
#include "ui/PictureFiles.h"
#include "ui/SkinImage.h"

namespace skinc {

namespace fs = std::filesystem;
using platform::text::from_utf8;
using platform::text::to_utf8;

// Sets the error only on failure, as the path followed by the reader's reason, so that callers can
// print it as it stands.
std::optional<std::vector<std::uint8_t>> read_file(const fs::path& path, std::string& error) {
  std::string why;
  auto bytes = skinner::read_file_bytes(path, max_input_size, why);
  if (!bytes) error = path.string() + ": " + why;
  return bytes;
}

namespace {

// The path of a picture file below `folder` relative to it, as found there (names are matched
// without regard to case, and never lead out of the folder).
std::optional<std::string> find_picture_file(const fs::path& folder, const std::wstring& name) {
  // The reason is dropped: callers word a missing picture themselves, or skip it where the file is
  // optional.
  std::string why;
  const auto found = skinner::find_in_folder(folder, name, why);
  if (!found) return std::nullopt;
  // The relative form with forward slashes serves both as the key that identifies a picture file
  // and as its entry name in the archive.
  return found->lexically_relative(folder).generic_string();
}

struct PictureUse {
  std::wstring name;
  int line = 0;
};

// Every picture the skin's image values name, and a check of every image and font text.
std::vector<PictureUse> check_texts(const Skin& skin, const std::string& file, Diagnostics& diagnostics) {
  // Holds one element per use, not per picture, so that a missing file can be reported at each
  // line that names it; compile_source removes the duplicates.
  std::vector<PictureUse> pictures;
  auto visit = [&](const Object& o) {
    for (const Value& v : o.values) {
      if (v.type == ValueType::image) {
        const auto image = skinner::parse_image_text(v.text);
        if (!image) {
          diagnostics.error(file, v.line, "image " + quoted(v.key) + ": " + quoted(v.text) +
                                              " is not eight integers, a mode word and a picture name");
        } else if (image->name.empty()) {
          // Only a warning, and the value is not collected: an empty name would otherwise send the
          // later search after a file called ".bmp".
          diagnostics.warning(file, v.line, "image " + quoted(v.key) + " names no picture");
        } else {
          pictures.push_back({image->name, v.line});
        }
      } else if (v.type == ValueType::font && !skinner::parse_font_text(v.text, 1.0)) {
        diagnostics.error(file, v.line, "font " + quoted(v.key) + ": " + quoted(v.text) +
                                            " is not four integers and a face name");
      }
    }
  };
  // Kinds, forms and controls can all carry image and font values. A level left out here would go
  // unchecked, and its pictures would be neither looked for nor packed.
  for (const Object& k : skin.kinds) visit(k);
  for (const Form& f : skin.forms) {
    visit(f);
    for (const Control& c : f.controls) visit(c);
  }
  return pictures;
}

}  // namespace

// Returns the bare image, or with zip the whole archive; without a result, the reasons are in the
// diagnostics. The list of picture names may be null. It is filled as soon as the source has
// passed its checks, so it can hold names even when a later stage fails.
std::optional<std::vector<std::uint8_t>> compile_source(const std::string& xml, const fs::path& source, bool zip,
                                                        Diagnostics& diagnostics, std::vector<std::wstring>* picture_names) {
  const std::string file = source.string();
  Skin skin;
  // Every check runs over what could be read, so that one run reports all the source's errors.
  if (!read_source(xml, file, skin, diagnostics)) return std::nullopt;
  check_skin(skin, file, diagnostics);
  const std::vector<PictureUse> pictures = check_texts(skin, file, diagnostics);
  // Waits for both checks, so that their errors appear together and write_image is given only a
  // skin without reported errors.
  if (diagnostics.has_errors()) return std::nullopt;
  // The linear search keeps the names in order of first use and also respects names the caller's
  // list already held.
  if (picture_names)
    for (const PictureUse& use : pictures)
      if (std::find(picture_names->begin(), picture_names->end(), use.name) == picture_names->end())
        picture_names->push_back(use.name);

  std::vector<std::uint8_t> image = write_image(skin);
  std::wstring refused;
  if (!skinner::CompiledSkin::create(image, from_utf8(file), refused)) {
    diagnostics.error(file, 0, "internal error: the compiled skin fails the loader's check: " + to_utf8(refused));
    return std::nullopt;
  }

  // Each picture file once, in entry-name order; the mask and the alpha map are optional.
  const fs::path folder = source.parent_path().empty() ? fs::path(".") : source.parent_path();
  // The key is the name as found in the folder, so image values "Arrow" and "ARROW" that both lead
  // to arrow.bmp give one entry.
  std::map<std::string, fs::path> files;
  for (const PictureUse& use : pictures) {
    const auto main = find_picture_file(folder, use.name + L".bmp");
    if (!main) {
      const std::string text = "picture " + quoted(use.name + L".bmp") + " is not in " + folder.string();
      // An archive has to bring its pictures along, so a missing one is an error there. A plain
      // skin looks for them beside itself when loaded, and they can still be put there, so a
      // warning is enough.
      if (zip) diagnostics.error(file, use.line, text);
      else diagnostics.warning(file, use.line, text);
      continue;
    }
    files.emplace(*main, folder / *main);
    for (const wchar_t* suffix : {L"_1.bmp", L"_8.bmp"})
      if (const auto extra = find_picture_file(folder, use.name + suffix)) files.emplace(*extra, folder / *extra);
  }
  // Placed after the loop so that every missing picture is reported in one run. Without zip the
  // loop adds only warnings, and the image is returned below without any picture having been read.
  if (diagnostics.has_errors()) return std::nullopt;
  if (!zip) return image;

  std::vector<ZipEntry> entries;
  // The skin comes first and is named after the source: "main.xml" gives "main.skin".
  // skin_image_of later finds it by that extension, so the two must stay in step.
  entries.push_back({platform::text::to_cp1252(from_utf8(source.stem().string() + ".skin")), std::move(image)});
  for (const auto& [name, path] : files) {
    // Entry names are 8-bit text in the archive.
    const std::wstring wide = from_utf8(name);
    const std::string octets = platform::text::to_cp1252(wide);
    // Converts the name back to see whether it survived. A character that the 8-bit code page
    // lacks, such as a Cyrillic letter, does not return as itself, and the entry would then have
    // another name than the one the skin asks for.
    if (platform::text::from_cp1252(octets) != wide) {
      diagnostics.error(file, 0, "picture file name " + quoted(wide) + " cannot be written in a zip archive");
      continue;
    }
    std::string error;
    auto data = read_file(path, error);
    if (!data) {
      diagnostics.error(file, 0, error);
      // Goes on with the next file, so that all unreadable pictures are reported before the check
      // after the loop gives up.
      continue;
    }
    entries.push_back({octets, std::move(*data)});
  }
  if (diagnostics.has_errors()) return std::nullopt;
  return write_stored_zip(entries);
}

// A file that is not a zip is returned unchanged, without testing that it is a skin; that is left
// to whoever loads the image. In an archive the first entry with the right extension wins. The
// error text names no file, so callers add it.
std::optional<std::vector<std::uint8_t>> skin_image_of(const std::vector<std::uint8_t>& file, std::string& error) {
  if (!looks_like_zip(file)) return file;
  for (ZipEntry& e : read_stored_zip(file)) {
    if (liba::is_same_path(liba::get_extension(platform::text::from_cp1252(e.name)), L"skin")) return std::move(e.data);
  }
  error = "the archive holds no stored entry with the extension \"skin\"";
  return std::nullopt;
}

bool looks_like_source(const std::vector<std::uint8_t>& file) {
  // This index never passes the file size, which keeps the unsigned subtraction below from
  // wrapping; an empty file matches nothing and gives false. With a byte-order mark, a line feed
  // and "<skin", it stops at 4 and the match succeeds.
  std::size_t at = 0;
  if (file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF) at = 3;  // UTF-8 byte-order mark
  while (at < file.size() && (file[at] == ' ' || file[at] == '\t' || file[at] == '\r' || file[at] == '\n')) ++at;
  // ASCII that no compiled skin begins with: its header starts with the skin name in UTF-16.
  for (const std::string_view start : {"<?xml", "<skin", "<!--"})
    if (file.size() - at >= start.size() && std::equal(start.begin(), start.end(), file.begin() + static_cast<std::ptrdiff_t>(at)))
      return true;
  return false;
}

std::optional<std::string> dump_skin(const std::vector<std::uint8_t>& file, const std::string& name, std::string& error) {
  // Tested before loading, so that someone who passes the XML by mistake gets a hint to compile it
  // instead of the loader's refusal.
  if (looks_like_source(file)) {
    error = name + ": this is a skin source (XML), not a compiled skin; \"skinc compile\" makes one of it";
    return std::nullopt;
  }
  auto bytes = skin_image_of(file, error);
  if (!bytes) {
    error = name + ": " + error;
    return std::nullopt;
  }
  std::wstring refused;
  const auto image = skinner::CompiledSkin::create(std::move(*bytes), from_utf8(name), refused);
  if (!image) {
    error = to_utf8(refused);
    return std::nullopt;
  }
  // The image is read back into the same structure that read_source fills when compiling, which is
  // what lets write_source print it as a source.
  Skin skin;
  if (!read_image(*image, skin, error)) {
    error = name + ": " + error;
    return std::nullopt;
  }
  return write_source(skin);
}

namespace {

constexpr const char* usage =
    "usage: skinc compile SOURCE -o OUT [--zip]\n"
    "       skinc dump SKIN\n"
    "       skinc lint SKIN --names LIST [--screen WxH]... [--device pocketpc|smartphone|both]\n";

// Begins with an empty line because the help prints the usage lines directly before it.
constexpr const char* help_text =
    "\n"
    "  compile   compiles a skin source (XML) into the binary skin OUT; its pictures stay in the\n"
    "            source's folder, and the compiled skin looks for them in its own folder. With --zip\n"
    "            OUT is one stored zip of the skin and its pictures. Every error of the source is\n"
    "            reported, as FILE:LINE: error: TEXT on standard error.\n"
    "  dump      prints a compiled skin (plain or zipped) as source on standard output\n"
    "  lint      checks a compiled skin against the forms, controls and kinds of the name list\n"
    "            LIST, on each screen (default: the skin's resolutions) and device kind (default\n"
    "            both): missing names, forms that do not fit the work area; errors and warnings\n"
    "            on standard error, \"ok\" on standard output when there is no error\n"
    "  -h, --help   this text\n"
    "\n"
    "See tools/skinc/README.md for the source format. Exit status: 0 done, 1 failed on the input\n"
    "(errors in the source or the skin, a file that cannot be read or written), 2 wrong usage.\n";

// Returns the status for wrong usage, so that a caller can report and leave in a single return
// statement.
int usage_error(std::ostream& err, const std::string& problem) {
  err << "skinc: " << problem << "\n" << usage;
  return 2;
}

// A plain compiled skin finds its pictures in its own folder: when that is not the source's, say
// where they are looked for and which of them are not there.
void tell_picture_folder(const fs::path& source, const fs::path& output, const std::vector<std::wstring>& pictures,
                         std::ostream& err) {
  if (pictures.empty()) return;
  const fs::path source_folder = source.parent_path().empty() ? fs::path(".") : source.parent_path();
  const fs::path output_folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
  std::error_code ec;
  // Compares the folders themselves, not their spelling, so "." and the full path of the current
  // folder count as the same. If the comparison fails it yields false, and the message is printed.
  if (fs::equivalent(source_folder, output_folder, ec)) return;
  std::string missing;
  std::size_t missing_count = 0;
  for (const std::wstring& name : pictures) {
    // Only the main picture is searched for, since the mask and the alpha map are optional.
    if (find_picture_file(output_folder, name + L".bmp")) continue;
    // The count is tested before it is raised, so the first name gets no separator: two missing
    // pictures read "a.bmp", "b.bmp" with one comma between them.
    missing += (missing_count++ ? ", " : "") + quoted(name + L".bmp");
  }
  err << output.string() << ": the compiled skin looks for its " << pictures.size() << " pictures in "
      << output_folder.string();
  if (missing_count == 0) err << ", where all of them are\n";
  else err << "; missing there: " << missing << " (copy them from " << source_folder.string()
           << ", or compile with --zip)\n";
}

// Writes the output beside its final place and renames it, so a failed run leaves no half file.
bool write_output(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::ostream& err) {
  // The temporary name lies in the same folder as the output, so the rename stays within one file
  // system and does not have to copy.
  const fs::path temporary = path.string() + ".part";
  {
    // The inner block closes the stream before the rename; Windows would refuse to rename a file
    // that is still open this way.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing pushes the buffered bytes out, so a full disk shows here. A failed open also ends
    // here, because the stream keeps its failed state through the write.
    if (!out.flush()) {
      err << path.string() << ": cannot write\n";
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    // The message has to be printed before the removal, which reuses the same error code and would
    // overwrite the reason.
    err << path.string() << ": cannot write: " << ec.message() << "\n";
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

int compile_command(const std::vector<std::string>& args, std::ostream& err) {
  std::string source;
  std::string output;
  bool zip = false;
  // Starts at 1 because the first argument is the command word itself. The same holds for lint.
  for (std::size_t i = 1; i < args.size(); ++i) {
    // Takes the next argument whatever it looks like, and a repeated -o replaces the earlier one.
    if (args[i] == "-o" && i + 1 < args.size()) output = args[++i];
    else if (args[i] == "-o") return usage_error(err, "-o needs the output file");
    else if (args[i] == "--zip") zip = true;
    else if (args[i].rfind("-", 0) == 0) return usage_error(err, "unknown option " + args[i]);
    else if (source.empty()) source = args[i];
    else return usage_error(err, "compile takes one SOURCE, not also " + args[i]);
  }
  if (source.empty()) return usage_error(err, "compile needs a SOURCE");
  if (output.empty()) return usage_error(err, "compile needs -o OUT");
  std::string error;
  const auto text = read_file(source, error);
  // The comma expression prints the error and then yields 1 as the exit status.
  if (!text) return err << error << "\n", 1;
  Diagnostics diagnostics;
  std::vector<std::wstring> pictures;
  const auto result = compile_source(std::string(text->begin(), text->end()), source, zip, diagnostics, &pictures);
  // Printed before the result is tested, because a successful compile can still have warnings to
  // show.
  err << diagnostics.format();
  if (!result) return 1;
  // Reached only with a complete result, so a source with errors leaves an existing output file as
  // it was.
  if (!write_output(output, *result, err)) return 1;
  if (!zip) tell_picture_folder(source, output, pictures, err);
  return 0;
}

int dump_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Two arguments are the command word and the path.
  if (args.size() != 2) return usage_error(err, "dump takes one SKIN");
  std::string error;
  const auto bytes = read_file(args[1], error);
  if (!bytes) return err << error << "\n", 1;
  const auto source = dump_skin(*bytes, args[1], error);
  if (!source) return err << error << "\n", 1;
  // Nothing goes to the output stream until the whole skin has been converted, so a failed dump
  // prints no partial source.
  out << *source;
  return 0;
}

// Accepts exactly two positive decimal numbers around an "x". For "240x320" the x is at 3: the
// first number must use up characters 0 to 2, the second 4 to 6. "240x" fails for want of a
// number, and "240x320x2" because the second one stops before the end. The size may already be
// partly changed when the answer is false.
bool parse_screen(const std::string& text, platform::gfx::Size& out) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const auto w = std::from_chars(begin, begin + x, out.width);
  const auto h = std::from_chars(begin + x + 1, end, out.height);
  // Comparing the end pointers rejects trailing characters, which from_chars itself would simply
  // leave unread; the test for positive values is needed because it accepts a minus sign.
  return w.ec == std::errc() && w.ptr == begin + x && h.ec == std::errc() && h.ptr == end && out.width > 0 &&
         out.height > 0;
}

int lint_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string skin_path;
  std::string names_path;
  LintOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    // Checked once for all three options, which makes the index steps in the branches below stay
    // within the arguments.
    if ((args[i] == "--names" || args[i] == "--screen" || args[i] == "--device") && !has_value)
      return usage_error(err, args[i] + " needs a value");
    if (args[i] == "--names") {
      names_path = args[++i];
    } else if (args[i] == "--screen") {
      platform::gfx::Size screen;
      if (!parse_screen(args[++i], screen)) return usage_error(err, "not a screen size (WxH): " + args[i]);
      // Screens add up over repeated options, while a repeated --device replaces the earlier
      // choice. With no screen given the list stays empty.
      options.screens.push_back(screen);
    } else if (args[i] == "--device") {
      const std::string& d = args[++i];
      // Each element tells whether the device is a smartphone, so "both" needs one false and one
      // true.
      if (d == "pocketpc") options.devices = {false};
      else if (d == "smartphone") options.devices = {true};
      else if (d == "both") options.devices = {false, true};
      else return usage_error(err, "unknown device " + d + " (pocketpc, smartphone or both)");
    } else if (args[i].rfind("-", 0) == 0) {
      return usage_error(err, "unknown option " + args[i]);
    } else if (skin_path.empty()) {
      skin_path = args[i];
    } else {
      return usage_error(err, "lint takes one SKIN, not also " + args[i]);
    }
  }
  if (skin_path.empty()) return usage_error(err, "lint needs a SKIN");
  if (names_path.empty()) return usage_error(err, "lint needs --names LIST");
  std::string error;
  const auto skin_file = read_file(skin_path, error);
  if (!skin_file) return err << error << "\n", 1;
  const auto names_file = read_file(names_path, error);
  if (!names_file) return err << error << "\n", 1;
  Diagnostics diagnostics;
  NameList names;
  // The skin is looked at only when the name list could be parsed, since there is nothing to check
  // it against otherwise.
  if (parse_name_list(std::string(names_file->begin(), names_file->end()), names_path, names, diagnostics)) {
    if (looks_like_source(*skin_file))
      diagnostics.error(skin_path, 0, "this is a skin source (XML), not a compiled skin; \"skinc compile\" makes one of it");
    else if (const auto image = skin_image_of(*skin_file, error))
      lint_skin(*image, skin_path, names, options, diagnostics);
    else
      diagnostics.error(skin_path, 0, error);
  }
  err << diagnostics.format();
  // Warnings alone do not fail the lint: they are printed above, and "ok" still follows with
  // status 0.
  if (diagnostics.has_errors()) return 1;
  out << "ok\n";
  return 0;
}

}  // namespace

int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Comes before the test for an empty command, so a help request is never answered with a usage
  // error.
  if (tools::asks_for_help(args)) {
    out << usage << help_text;
    return 0;
  }
  if (args.empty()) return usage_error(err, "expected a command: compile, dump or lint");
  // Compile gets no output stream: its result goes to the file named by -o, and what it has to say
  // goes to the error stream.
  if (args[0] == "compile") return compile_command(args, err);
  if (args[0] == "dump") return dump_command(args, out, err);
  if (args[0] == "lint") return lint_command(args, out, err);
  return usage_error(err, "unknown command " + args[0]);
}

}  // namespace skinc
