// PATH in its two forms. Inside the machine PATH keeps whatever was set: the host's own form
// ("/usr/local/bin:/usr/bin") as the suite starts with it, or DOS's form ("C:\BIN;D:\TOOLS")
// once a batch file or the prompt sets one. A host program knows only the host's form, so the
// one it is started with has each DOS folder turned into its host folder. A program of the suite
// started as a host process takes the DOS form back, which rides beside the host form in a
// variable of its own, so SET and PATH inside it show what was set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/environment.h"

namespace dos {

// PATH's folders in order. ";" always separates; so does ":", except right after a single drive
// letter ("C:\DOS;D:\UTIL" and "/usr/bin:/bin" both read as two folders). Empty entries go.
std::vector<std::string> path_folders(std::string_view path);

// Whether a PATH value is in the host's form, which a host program is given as it is: it holds
// no ";" and no "\" and does not start with a drive letter and ":". Anything else is DOS's form.
bool is_host_form(std::string_view path);

// The host form of a PATH value (UTF-8, as the environment holds it): a host form as it is; in
// DOS's form each of path_folders' folders turned into the host folder it names through the
// drive map of `environment` (one starting with "/" is a host folder already, as program paths
// and COMSPEC read it), made absolute against the current directory, joined by ":". A folder
// that names no folder on the host (a missing one, a drive without a folder), or whose host name
// holds ":", which no host PATH can list, is dropped.
std::string host_form_path(const Environment& environment, std::string_view path);

// Where a host program finds the DOS form its PATH was made from.
inline constexpr const char* kDosPathVariable = "DOSDECK_DOS_PATH";

// The environment entries a host program is started with: `environment`'s, with PATH in host
// form and, where that changed it, the DOS form in kDosPathVariable (any such variable already
// there is left out).
std::vector<std::string> host_program_entries(const Environment& environment);

// A program of the suite started as a host process: when kDosPathVariable holds a DOS form whose
// host form is exactly the PATH it was given (no program in between changed PATH, and the drive
// map and the current directory still mean the same), PATH becomes that DOS form again. The
// variable is removed either way, so it never reaches a program this one starts.
void take_back_dos_path(Environment& environment);

}  // namespace dos
