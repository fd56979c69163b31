// The file dialog: the desktop's (zenity) started as a helper process while the screen waits dimmed
// in a nested loop, or a scripted answer in tests.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>

#include "platform/graphics/Raster.h"
#include "platform/process/Spawn.h"
#include "platform/text/Text.h"
#include "platform/window/ChromeText.h"
#include "platform/window/Log.h"
#include "platform/window/Overlays.h"

namespace platform::window {

namespace {

std::string filter_argument(const FileFilter& f) {
  std::wstring desc = f.description;
  std::replace(desc.begin(), desc.end(), L'|', L'/');
  std::string arg = "--file-filter=" + text::to_utf8(desc) + " |";
  for (const auto& p : f.patterns) arg += " " + text::to_utf8(p);
  return arg;
}

}  // namespace

std::vector<FileFilter> split_filter_text(std::wstring_view text) {
  std::vector<FileFilter> filters;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t description_end = text.find(L'\0', pos);
    if (description_end == std::wstring_view::npos || description_end == pos) break;
    FileFilter filter;
    filter.description = text.substr(pos, description_end - pos);
    pos = description_end + 1;
    const std::size_t patterns_end = std::min(text.find(L'\0', pos), text.size());
    const std::wstring_view patterns = text.substr(pos, patterns_end - pos);
    std::size_t from = 0;
    while (from <= patterns.size()) {
      const std::size_t semicolon = std::min(patterns.find(L';', from), patterns.size());
      if (semicolon > from) filter.patterns.emplace_back(patterns.substr(from, semicolon - from));
      from = semicolon + 1;
    }
    filters.push_back(std::move(filter));
    pos = patterns_end + 1;
  }
  return filters;
}

std::vector<std::string> zenity_arguments(const FileDialogRequest& r) {
  std::vector<std::string> args{"--file-selection"};
  if (!r.title.empty()) args.push_back("--title=" + text::to_utf8(r.title));
  if (r.save) {
    args.push_back("--save");
    if (r.overwrite_prompt) args.push_back("--confirm-overwrite");
  }
  if (!r.initial_name.empty()) args.push_back("--filename=" + text::to_utf8(r.initial_name));
  // zenity starts with its first filter chosen, so the initial one goes first.
  const std::vector<FileFilter> filters = split_filter_text(r.filter_text);
  int initial = r.initial_filter - 1;
  if (initial >= 0 && initial < static_cast<int>(filters.size())) args.push_back(filter_argument(filters[initial]));
  for (int i = 0; i < static_cast<int>(filters.size()); ++i)
    if (i != initial) args.push_back(filter_argument(filters[i]));
  return args;
}

FileDialogOverlay::~FileDialogOverlay() {
  if (m_waiter.joinable()) {
    if (m_pid > 0) ::kill(m_pid, SIGTERM);
    m_waiter.join();
  }
}

bool FileDialogOverlay::start_process(const std::string& program, const std::vector<std::string>& args) {
  const auto child = process::spawn(program, args, process::Stdio::capture);
  if (!child) return false;
  m_pid = child->pid;
  const int fd = child->output;
  m_waiter = std::thread([this, fd] {
    m_output = process::read_to_end(fd, 1u << 20);
    m_status = process::wait_for_exit(m_pid);
    m_finished = true;
    wake_ui_thread();
  });
  return true;
}

void FileDialogOverlay::poll() {
  if (!m_finished || !m_waiter.joinable()) return;
  m_waiter.join();
  m_pid = -1;
  if (WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0) {
    std::string path = m_output;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (!path.empty()) m_answer = text::from_utf8(path);
  }
  closed = true;
}

void FileDialogOverlay::dismiss() {
  if (m_waiter.joinable() && m_pid > 0) ::kill(m_pid, SIGTERM);
  if (m_waiter.joinable()) m_waiter.join();
  m_pid = -1;
  m_answer.reset();
  closed = true;
}

void FileDialogOverlay::paint(gfx::Surface& screen) {
  // The screen is dimmed while the dialog is up.
  gfx::Rect clip = screen.clip();
  for (int y = clip.top; y < clip.bottom; ++y)
    for (int x = clip.left; x < clip.right; ++x) screen.at(x, y) = (screen.at(x, y) >> 1) & 0x007F7F7Fu;
  gfx::Rect work = work_rect(m_state);
  int line = text_height(m_state) + 4;
  gfx::Rect box = gfx::Rect::from_size(work.left + 8, work.top + work.height() / 2 - line, work.width() - 16, 2 * line);
  gfx::fill_rect(screen, box, menu_back);
  frame(screen, box, menu_frame);
  draw_text(m_state, screen, box, m_request.title, menu_text, 1);
}

namespace {

// One showing of the dialog: zenity's answer, or the scripted one in tests. `asked` tells whether
// the dialog itself asked before answering an existing file: zenity's save dialog does with
// --confirm-overwrite (newer versions always do); a scripted answer never does.
std::optional<std::wstring> show_file_dialog(State& s, const FileDialogRequest& request, bool& asked) {
  asked = false;
  FileDialogOverlay overlay(s, request);
  if (!(s.observer && s.observer->scripts_file_dialogs())) {
    if (!process::find_in_path("zenity")) {
      log_line(L"file dialog: zenity is not installed, so the dialog answers cancelled\n");
      return std::nullopt;
    }
    if (!overlay.start_process("zenity", zenity_arguments(request))) {
      log_line(L"file dialog: zenity could not be started, so the dialog answers cancelled\n");
      return std::nullopt;
    }
    asked = request.save && request.overwrite_prompt;
  }
  run_overlay(s, overlay);
  return overlay.answer();
}

// A name typed without an extension gets the default one, as the device's dialog did.
std::wstring with_default_extension(std::wstring path, const std::wstring& extension) {
  if (extension.empty()) return path;
  const std::size_t slash = path.find_last_of(L'/');
  const std::size_t name = slash == std::wstring::npos ? 0 : slash + 1;
  if (path.find(L'.', name) == std::wstring::npos) path += L"." + extension;
  return path;
}

// Whether anything is at `path`, a link that leads nowhere included: saving there would replace it
// or write through it.
bool entry_exists(const std::wstring& path) {
  struct stat st;
  return ::lstat(text::to_utf8(path).c_str(), &st) == 0;
}

}  // namespace

std::optional<std::wstring> file_dialog(const FileDialogRequest& request) {
  State* s = state();
  if (!s) return std::nullopt;
  FileDialogRequest current = request;
  for (;;) {
    bool asked = false;
    const std::optional<std::wstring> answer = show_file_dialog(*s, current, asked);
    if (!answer || !current.save) return answer;
    const std::wstring path = with_default_extension(*answer, current.default_extension);
    if (!current.overwrite_prompt || (asked && path == *answer) || !entry_exists(path)) return path;
    const std::size_t slash = path.find_last_of(L'/');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    MessageBoxOverlay question(*s, L"\"" + name + L"\" already exists.\nDo you want to replace it?", current.title,
                               MB_YESNO);
    run_overlay(*s, question);
    if (question.answer() == IDYES) return path;
    // Dismissed by the end of the modal run or a quit: the dialog is cancelled.
    if (question.answer() != IDNO) return std::nullopt;
    current.initial_name = path;
  }
}

}  // namespace platform::window
