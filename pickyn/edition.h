// The two editions of PICKYN differ only in how the answer goes back to the batch file and how
// the screen is written; one constexpr description each keeps every difference in one place.
#pragma once

namespace pickyn {

struct Edition {
  // Answer by the marker files YES.YES / NO.NO (exit code 0) rather than by exit codes 2/1/0.
  bool marker_files;
  // Write through DOS output for the console driver rather than through the BIOS.
  bool dos_output;
  // The label line of the group with Yes and with No selected.
  const char* label_line_yes;
  const char* label_line_no;
  // The two notice lines that close the usage screen.
  const char* notice_first;
  const char* notice_second;
};

inline constexpr Edition kMarkerEdition{
    .marker_files = true,
    .dos_output = false,
    .label_line_yes = "\xBA Yes \xBA   \xB3 No! \xB3",
    .label_line_no = "\xB3 Yes \xB3   \xBA No! \xBA",
    .notice_first = "    One of two zero byte files are created dependent upon user's choice.",
    .notice_second = "    If yes, YES.YES. If no, NO.NO. Use IF EXIST for the test.",
};

// The selected label is shown in reverse video by the console driver.
inline constexpr Edition kLevelEdition{
    .marker_files = false,
    .dos_output = true,
    .label_line_yes = "\xBA\x1b[7m Yes \x1b[0m\xBA   \xB3 No! \xB3",
    .label_line_no = "\xB3 Yes \xB3   \xBA\x1b[7m No! \x1b[0m\xBA",
    .notice_first = "    Dependent upon user's choice, ERRORLEVEL is returned: Yes = 2,",
    .notice_second = "    NO = 1, ESCape = 0  [use IF ERRORLEVEL # GOTO LABEL for testing it].",
};

}  // namespace pickyn
