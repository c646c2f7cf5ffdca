// Host folders and settings for tests of the file services: a private temporary folder removed
// with everything in it, process environment variables and the current directory set
// for one test and put back afterwards, and small helpers to make and read files in them.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace testkit {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // The host path of a name inside the folder ("a/b.txt").
  std::string operator/(std::string_view relative) const;

  void make_folder(std::string_view relative) const;
  void write(std::string_view relative, std::string_view bytes) const;
  std::string read(std::string_view relative) const;
  bool exists(std::string_view relative) const;
  // The host's names in a folder (relative to this one), sorted.
  std::string listing(std::string_view relative = {}) const;

 private:
  std::string path_;
};

// Sets (or, with nullopt, unsets) a variable of this process's own environment until the end of
// the scope: only for what the host reads from the process (the time zone, a parent's command
// tail). A machine's variables are in its environment block.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Makes `folder` the current directory until the end of the scope.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& folder);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::string old_;
};

std::time_t modified_time(const std::string& path);
void set_modified_time(const std::string& path, std::time_t seconds);

// A folder in memory where the host offers one (/dev/shm), else TMPDIR: for a fuzz target that
// lays out a drive for every input, where a disk's latency would be most of each run.
std::optional<std::string> memory_folder();

}  // namespace testkit
