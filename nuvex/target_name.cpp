// Building a target name: a walk over the last part of the pattern with a cursor in the file
// name, first through the pattern's name, then through its extension. Only the last part is
// walked, so a folder whose name holds a dot (C:\OLD.DIR\*.*, "..") is kept as a folder and
// never mistaken for where the extension begins.
#include "nuvex/target_name.h"

#include <algorithm>
#include <cstdint>

#include "common/files.h"
#include "common/text.h"

namespace nuvex {

namespace {

// The cursor in the file name, which the walk advances as the pattern's characters take the
// name's places.
class NameCursor {
 public:
  explicit NameCursor(std::string_view name) : name_(name) {}

  bool at_start() const { return at_ == 0; }
  bool at_end() const { return at_ == name_.size(); }
  bool at_name_end() const { return at_end() || name_[at_] == '.'; }
  char take() { return name_[at_++]; }
  void skip() {
    if (!at_end()) ++at_;
  }
  // Up to (not into) the name's extension.
  std::string_view take_name_rest() {
    const std::size_t dot = std::min(name_.find('.', at_), name_.size());
    std::string_view rest = name_.substr(at_, dot - at_);
    at_ = dot;
    return rest;
  }
  std::string_view take_rest() {
    std::string_view rest = name_.substr(at_);
    at_ = name_.size();
    return rest;
  }
  // Past the next "." of the name, or to its end when there is none.
  void past_dot() {
    const std::size_t dot = name_.find('.', at_);
    at_ = dot == std::string_view::npos ? name_.size() : dot + 1;
  }

 private:
  std::string_view name_;
  std::size_t at_ = 0;
};

// The last part of the pattern laid over the file name. A "?" past the end of the name or the
// extension adds nothing: DOS pads both with blanks, which are no part of the file's name, so
// "????????.???" gives AB.C for AB.C. False when the result does not fit.
bool walk(std::string_view part, std::string_view file_name, TargetName& out) {
  NameCursor cursor(file_name);
  std::size_t i = 0;
  bool in_extension = false;
  for (; i < part.size() && !in_extension; ++i) {
    const char c = part[i];
    if (c == '?') {
      if (!cursor.at_name_end() && !out.push_back(cursor.take())) return false;
    } else if (c == '*' || c == '.') {
      if (c == '*' && !out.append(cursor.take_name_rest())) return false;
      if (!out.push_back('.')) return false;
      cursor.past_dot();
      in_extension = true;
    } else {
      if (!out.push_back(c)) return false;
      if (!cursor.at_name_end()) cursor.skip();
    }
  }
  for (; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '.') continue;
    if (c == '*') {
      if (!out.append(cursor.take_rest())) return false;
      break;
    }
    if (c == '?') {
      if (!cursor.at_end() && !out.push_back(cursor.take())) return false;
    } else {
      if (!out.push_back(c)) return false;
      cursor.skip();
    }
  }
  if (cursor.at_start()) return out.append(file_name);
  return true;
}

}  // namespace

std::optional<TargetName> make_target_name(std::string_view pattern, bool folder,
                                           std::string_view file_name) {
  pattern = common::text_bytes(pattern);
  file_name = common::text_bytes(file_name);
  TargetName out;
  std::string_view part;
  if (folder) {
    if (!out.append(pattern) || !out.push_back('\\')) return std::nullopt;
    part = "*.*";
  } else {
    const std::size_t start = common::name_part_start(pattern);
    if (!out.append(pattern.substr(0, start))) return std::nullopt;
    part = pattern.substr(start);
  }
  if (!walk(part, file_name, out)) return std::nullopt;
  return out;
}

}  // namespace nuvex
