// The environment block of one machine, as DOS keeps an environment segment for each program:
// "NAME=value" strings in their order, in the host's spelling (UTF-8), as the host hands them to
// a process. The host machine starts from its process's environment and never changes the
// process's own afterwards; SET, PATH and the Ctrl-C flag change the block, and a started
// program gets a copy of it, so what a child changes never reaches its parent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

class Environment {
 public:
  Environment() = default;
  // Strings without "=" (or with an empty name) are left out, as no variable can be read back
  // from them.
  explicit Environment(std::vector<std::string> entries);
  // This process's environment as it stands. Its strings are read where the process keeps
  // them (the C library never frees one) until the block is first changed or listed: a
  // program that only looks a few variables up copies none.
  static Environment of_process();

  // The value of the variable of exactly this name; nullopt when there is none.
  std::optional<std::string_view> value(std::string_view name) const;
  // Sets the variable (nullopt, or an empty value: removes it). It goes last, a changed one
  // too, as DOS takes the old string out of its segment and adds the new one at the end. A name
  // that is empty or holds "=" changes nothing.
  void set(std::string_view name, std::optional<std::string_view> value);

  const std::vector<std::string>& entries() const;
  bool operator==(const Environment& other) const { return entries() == other.entries(); }

 private:
  // Takes the borrowed strings into entries_, once.
  void copy_borrowed() const;

  mutable std::vector<std::string> entries_;
  mutable std::vector<const char*> borrowed_;
};

}  // namespace dos
