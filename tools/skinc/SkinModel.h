// A skin as its author wrote it: the header's name and resolutions, the kinds and the forms with
// their controls, and every value with its type. The compiler turns a source file into this
// model and the model into a binary image; the dumper goes the other way. The binary is a pure
// function of the model (trees are built from sorted names), so the order of kinds, forms and
// values in a source does not matter; only the order of a form's controls does, because the
// container creates them in that order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/SkinFormat.h"
#include "ui/CompiledSkin.h"

namespace skinc {

using skinner::format::ValueType;

struct Value {
  ValueType type = ValueType::integer;
  std::wstring key;
  std::int32_t a = 0;  // integer; pair x; red
  std::int32_t b = 0;  // pair y; green
  std::int32_t c = 0;  // blue
  std::wstring text;   // string, image and font values
  int line = 0;        // in the source, for messages; 0 when not from a source
};

struct Object {
  std::wstring name;
  std::wstring base;  // the kind it inherits from; empty for none
  std::vector<Value> values;
  int line = 0;
};

struct Control : Object {
  std::wstring type_name;
};

struct Form : Object {
  std::vector<Control> controls;  // in creation order
};

struct Resolution {
  std::int32_t width = 0;
  std::int32_t height = 0;
  int line = 0;
};

struct Skin {
  std::wstring name;
  std::vector<Resolution> resolutions;  // at most 16
  std::vector<Object> kinds;
  std::vector<Form> forms;
};

// One message about a source or a skin, printed as "file:line: error: text".
struct Diagnostic {
  enum class Level { error, warning };
  Level level = Level::error;
  std::string file;
  int line = 0;  // 0 when no line applies
  std::string text;
};

class Diagnostics {
 public:
  void error(const std::string& file, int line, std::string text) {
    m_list.push_back({Diagnostic::Level::error, file, line, std::move(text)});
  }
  void warning(const std::string& file, int line, std::string text) {
    m_list.push_back({Diagnostic::Level::warning, file, line, std::move(text)});
  }
  bool has_errors() const;
  const std::vector<Diagnostic>& list() const { return m_list; }
  // All messages, one a line.
  std::string format() const;

 private:
  std::vector<Diagnostic> m_list;
};

// A name for messages: UTF-8 in double quotes.
std::string quoted(const std::wstring& name);

}  // namespace skinc
