// Where a headless run writes its dumps when they go to standard output: a pipe nobody reads
// (`dosdeck --headless ... | sleep 60`) would hold a plain write for ever, and with it the host,
// whose requests to end wait, held, for its loop. Here every write waits for room together
// with those requests: one that arrives drops the rest of the dump, so the loop takes it and
// the run ends by it. The bytes a reader takes are whole pieces, never a cut sequence of one.
#pragma once

#include <streambuf>
#include <string>

namespace console {

class DumpOutput final : public std::streambuf {
 public:
  explicit DumpOutput(int fd) : fd_(fd) {}

  // False once a request to end has dropped output (nothing more is written after it).
  bool whole() const { return !dropped_; }

 protected:
  int_type overflow(int_type byte) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int sync() override;

 private:
  int fd_;
  std::string unsent_;
  bool dropped_ = false;
};

}  // namespace console
