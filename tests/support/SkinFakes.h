// Test doubles for what a loaded skin asks of the program: a language dictionary whose "files"
// are held in memory, and a host with a settable screen and device kind that records the log
// lines and the form reloads. Used by the skin tests and the skin loader's fuzz target.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/Log.h"
#include "ui/SkinHost.h"

namespace montaro::testing {

using Entries = std::map<std::wstring, std::wstring>;

class FakeTranslator : public skinner::Translator {
 public:
  // `files` maps a path to the entries that loading it adds; `defaults` are there from the start,
  // as the default language files beside the program would be.
  FakeTranslator(std::wstring suffix, Entries defaults, const std::map<std::wstring, Entries>* files)
      : m_suffix(std::move(suffix)), m_entries(std::move(defaults)), m_files(files) {}

  bool load(const std::wstring& path) override {
    if (m_files == nullptr) return false;
    const auto file = m_files->find(path);
    if (file == m_files->end()) return false;
    for (const auto& [key, text] : file->second) m_entries[key] = text;
    return true;
  }
  const std::wstring* find(const std::wstring& key) const override {
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
  }
  std::size_t size() const override { return m_entries.size(); }
  void for_each(const std::function<void(const std::wstring&, const std::wstring&)>& visit) const override {
    for (const auto& [key, text] : m_entries) visit(key, text);
  }
  const std::wstring& suffix() const override { return m_suffix; }

 private:
  std::wstring m_suffix;
  Entries m_entries;
  const std::map<std::wstring, Entries>* m_files;
};

// Also records the UI's log lines while it lives.
class FakeSkinHost : public skinner::SkinHost {
 public:
  FakeSkinHost() : m_previous_sink(skinner::set_log_sink([this](std::wstring_view line) { log_lines.emplace_back(line); })) {}
  ~FakeSkinHost() override { skinner::set_log_sink(std::move(m_previous_sink)); }
  FakeSkinHost(const FakeSkinHost&) = delete;
  FakeSkinHost& operator=(const FakeSkinHost&) = delete;

  platform::gfx::Size screen{240, 320};
  platform::gfx::Size work_area{240, 266};
  bool smartphone = false;
  Entries default_language;                      // in every new dictionary
  std::map<std::wstring, Entries> language_files;  // what load_language can read
  std::vector<std::wstring> log_lines;
  std::vector<skinner::Properties*> reloads;     // the handles whose forms were reloaded, in order

  std::unique_ptr<skinner::Translator> make_translator(const std::wstring& suffix) override {
    return std::make_unique<FakeTranslator>(suffix, default_language, &language_files);
  }
  platform::gfx::Size screen_size() const override { return screen; }
  platform::gfx::Size work_area_size() const override { return work_area; }
  bool is_smartphone() const override { return smartphone; }
  void reload_forms(skinner::Properties& handle) override { reloads.push_back(&handle); }

  // The log lines that begin with `prefix`.
  std::vector<std::wstring> lines_starting(std::wstring_view prefix) const {
    std::vector<std::wstring> out;
    for (const auto& line : log_lines)
      if (std::wstring_view(line).substr(0, prefix.size()) == prefix) out.push_back(line);
    return out;
  }

 private:
  skinner::LogSink m_previous_sink;
};

}  // namespace montaro::testing
