// A pipe for tests of input from a file or pipe: the code under test reads its reading end, the
// test writes what a script would and closes the writing end for the end of input.
#pragma once

#include <unistd.h>

#include <stdexcept>
#include <string_view>

namespace testkit {

class Pipe {
 public:
  Pipe() {
    if (pipe(fds_) != 0) throw std::runtime_error("pipe failed");
  }
  // A pipe holding `bytes`, its writing end closed.
  explicit Pipe(std::string_view bytes) : Pipe() {
    put(bytes);
    close_writer();
  }
  ~Pipe() {
    close_writer();
    ::close(fds_[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int reader() const { return fds_[0]; }
  void put(std::string_view bytes) const {
    if (::write(fds_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("writing into the pipe failed");
    }
  }
  void close_writer() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace testkit
