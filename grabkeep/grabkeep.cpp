// GRABKEEP's control run: the parameter word decides between a control word for the resident
// copy and an install; the install takes the capture file name from the parameter or asks for
// it, prints the edition's notice and hands the copy to the resident kit. Every message goes
// through the BIOS: message lines end LF CR, blank lines are CR LF.
#include "grabkeep/grabkeep.h"

#include <string>

#include "common/keys.h"
#include "common/resident.h"
#include "common/screen.h"
#include "common/screen_capture.h"
#include "common/text.h"

namespace grabkeep {

namespace {

// The identification both editions share, so each answers the other's control words.
constexpr common::ResidentIdentification kIdentification = "grabkeep";

// The control words in the order parameter 1 is compared with them.
struct ControlWord {
  const char* word;
  common::ResidentCall call;
  const char* message;  // none for a pop-up request
};
constexpr ControlWord kControlWords[] = {
    {"disable", common::ResidentCall::kDisable, "The screen capture TSR has been DISABLED."},
    {"enable", common::ResidentCall::kEnable, "The screen capture TSR has been ENABLED."},
    {"unload", common::ResidentCall::kRelease, "The screen capture TSR has been UNLOADED."},
    {"popup", common::ResidentCall::kPopUp, nullptr},
    {"d", common::ResidentCall::kDisable, "The screen capture TSR has been DISABLED."},
    {"e", common::ResidentCall::kEnable, "The screen capture TSR has been ENABLED."},
    {"u", common::ResidentCall::kRelease, "The screen capture TSR has been UNLOADED."},
    {"p", common::ResidentCall::kPopUp, nullptr},
};

// A typed capture file name must be longer than this, blanks included.
constexpr std::size_t kShortestRefusedName = 3;

constexpr const char* kBlankLine = "\r\n";
constexpr const char* kNeedsConsoleHost =
    "Screen capture needs the console host: run GRABKEEP inside dosdeck.";

void print_line(common::Run& run, const char* text) {
  common::print_text(run, text);
  common::print_text(run, "\n\r");
}

const ControlWord* control_word(const common::Text& parameter) {
  for (const ControlWord& word : kControlWords) {
    if (common::text_equal_nocase(parameter, word.word)) return &word;
  }
  return nullptr;
}

[[noreturn]] void carry_out(common::Run& run, const ControlWord& word) {
  if (!common::resident_number(run, kIdentification)) {
    print_line(run, "The screen capture TSR hasn't been installed yet.");
    print_line(run, "GRABKEEP, by itself, installs the TSR.");
    common::exit_with_code(run, "0");
  }
  if (const auto number = common::resident_number(run, kIdentification)) {
    common::call_resident(run, word.call, *number);
  }
  if (word.message != nullptr) print_line(run, word.message);
  common::exit_with_code(run, "0");
}

common::Text ask_for_file_name(common::Run& run) {
  common::Text name;
  for (;;) {
    print_line(run, "What is the file name you want the screens appended to?");
    common::print_text(run, kBlankLine);
    common::input_line(run, name);
    if (name.size() > kShortestRefusedName) return name;
    print_line(run, "Filename must exceed 3 characters including drive, dir and .ext");
  }
}

void print_notice(common::Run& run, const Edition& edition, const common::Text& file_name) {
  print_line(run, "Installing screen capture program.");
  common::print_text(run, edition.toggled_with);
  common::print_text(run, file_name);
  print_line(run, ".");
  common::print_text(run, kBlankLine);
  print_line(run, "SYNTAX--: GRABKEEP [UNLOAD]/[ENABLE]/[DISABLE]/[POPUP]");
  print_line(run, "SYNTAX--: GRABKEEP [U]/[E]/[D]/[P]");
  if (!edition.long_notice) return;
  common::print_text(run, kBlankLine);
  print_line(run, "If one of the above reserved words is not used as a parameter, then");
  print_line(run, "the {optional} parameter becomes the file that will be appended to.");
  common::print_text(run, kBlankLine);
  print_line(run, "This VORNAK product incorporates the TesSeRact library.");
}

[[noreturn]] void install(common::Run& run, const Edition& edition) {
  if (common::resident_number(run, kIdentification)) {
    print_line(run, "The screen capture TSR program has already been installed.");
    common::exit_with_code(run, "0");
  }
  if (!common::machine_keeps_residents(run)) {
    // Said before the file name is asked for, so nothing is announced that cannot happen.
    print_line(run, kNeedsConsoleHost);
    common::exit_with_code(run, "2");
  }
  const common::Text& parameter = run.parameters[1];
  const common::Text file_name = parameter.empty() ? ask_for_file_name(run) : parameter;
  print_notice(run, edition, file_name);

  // The copy keeps the name as it was given and opens it at every capture, so a name without
  // folder is found where the foreground program stands then.
  const common::InstallAnswer answer = common::stay_resident(
      run,
      {kIdentification, edition.hot_key, [name = std::string(file_name.view())](common::Run& copy) {
         common::capture_screen(copy, name);
       }});
  if (answer == common::InstallAnswer::kNoKit) {
    print_line(run, kNeedsConsoleHost);
  }
  common::exit_with_code(run, "2");
}

}  // namespace

void run(common::Run& run, const Edition& edition) {
  common::split_parameters(run);
  common::start_up(run);
  if (const ControlWord* word = control_word(run.parameters[1])) carry_out(run, *word);
  install(run, edition);
}

}  // namespace grabkeep
