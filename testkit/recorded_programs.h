// The program starts of the in-process machine: each start is recorded (the program file found,
// the tail, both file control blocks, the environment) and answered with a scripted exit word, or handed to a
// test's own handler that runs something in-process. Whether a program file exists is decided
// on the real folders, so the order in which a search tries names shows in what was started.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dos/programs.h"

namespace testkit {

struct RecordedStart {
  // The host path of the program file.
  std::string program;
  std::string tail;
  dos::FileControlBlock first;
  dos::FileControlBlock second;
  // The environment block the program was given.
  dos::Environment environment;
};

class RecordedPrograms final : public dos::Programs {
 public:
  using Handler = std::function<dos::ExitWord(const dos::ProgramStart&)>;

  RecordedPrograms() = default;
  // `on_idle` hears each time the interpreter says DOS is idle (the machine's resident kit).
  explicit RecordedPrograms(std::function<void()> on_idle) : on_idle_(std::move(on_idle)) {}

  // The exit word of the next start not yet answered; starts past the script end normally
  // with exit code 0.
  void answer(dos::ExitWord word) { answers_.push_back(word); }
  // Decides every start from now on instead of the script.
  void on_start(Handler handler) { handler_ = std::move(handler); }
  // Where the command interpreter is when COMSPEC names none (by default, as on the host,
  // beside the running executable).
  void set_default_interpreter(std::string host_path);

  const std::vector<RecordedStart>& starts() const { return starts_; }
  void clear() { starts_.clear(); }

  dos::DosResult<dos::ExitWord> load_and_execute(const dos::ProgramStart& start) override;
  void set_break_checking(bool on) override { break_checking_ = on; }
  bool break_checking() const override { return break_checking_; }
  void set_verify(bool on) override { verify_ = on; }
  bool verify() const override { return verify_; }
  dos::HostName default_interpreter() override;
  void dos_idle() override {
    ++idle_calls_;
    if (on_idle_) on_idle_();
  }
  // How often the interpreter said DOS is idle (before each of its prompts).
  int idle_calls() const { return idle_calls_; }

 private:
  std::deque<dos::ExitWord> answers_;
  Handler handler_;
  std::vector<RecordedStart> starts_;
  std::string default_interpreter_;
  bool break_checking_ = false;
  bool verify_ = false;
  int idle_calls_ = 0;
  std::function<void()> on_idle_;
};

}  // namespace testkit
