// The environment block: a short list searched front to back, as DOS searches its segment; a
// few dozen variables make anything cleverer slower.
#include "dos/environment.h"

#include <algorithm>

extern char** environ;

namespace dos {

namespace {

std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

bool names_a_variable(std::string_view entry) {
  const std::size_t equals = entry.find('=');
  return equals != std::string_view::npos && equals != 0;
}

// The value of `entry` when it is the variable `name`.
std::optional<std::string_view> value_in(std::string_view entry, std::string_view name) {
  if (entry.size() > name.size() && entry[name.size()] == '=' && name_of(entry) == name) {
    return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

bool is_variable_name(std::string_view name) {
  return !name.empty() && name.find('=') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

Environment::Environment(std::vector<std::string> entries) {
  entries_.reserve(entries.size());
  for (std::string& entry : entries) {
    if (names_a_variable(entry)) entries_.push_back(std::move(entry));
  }
}

Environment Environment::of_process() {
  Environment environment;
  std::size_t count = 0;
  while (environ != nullptr && environ[count] != nullptr) ++count;
  environment.borrowed_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (names_a_variable(environ[i])) environment.borrowed_.push_back(environ[i]);
  }
  return environment;
}

void Environment::copy_borrowed() const {
  if (borrowed_.empty()) return;
  entries_.assign(borrowed_.begin(), borrowed_.end());
  borrowed_.clear();
  borrowed_.shrink_to_fit();
}

const std::vector<std::string>& Environment::entries() const {
  copy_borrowed();
  return entries_;
}

std::optional<std::string_view> Environment::value(std::string_view name) const {
  for (std::string_view entry : borrowed_) {
    if (auto found = value_in(entry, name)) return found;
  }
  for (std::string_view entry : entries_) {
    if (auto found = value_in(entry, name)) return found;
  }
  return std::nullopt;
}

void Environment::set(std::string_view name, std::optional<std::string_view> value) {
  if (!is_variable_name(name)) return;
  copy_borrowed();
  const auto same_name = [name](const std::string& entry) { return name_of(entry) == name; };
  // Every string of the name goes, so the new one is the one found (a block handed over may
  // hold a name twice).
  std::erase_if(entries_, same_name);
  if (!value || value->empty()) return;
  std::string entry(name);
  entry += '=';
  entry += *value;
  entries_.push_back(std::move(entry));
}

}  // namespace dos
