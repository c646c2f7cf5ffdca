// A folder of host names as they come (short and long, several dots, blanks, names of 70
// characters) with the DOS name each has, for the tests that show every path reaching them.
#pragma once

#include <string>
#include <vector>

namespace testkit {

struct LongNamedFile {
  std::string host_name;
  std::string dos_name;
  std::string bytes;  // the file's text: its host name and CR LF
};

// Every file's DOS name is its own or an alias numbered within this very set.
inline std::vector<LongNamedFile> long_named_files() {
  const std::string seventy = std::string(66, 'x') + ".txt";
  const std::string seventy_too = std::string(65, 'x') + "y.txt";
  std::vector<LongNamedFile> files = {
      {"hi.com", "HI.COM", ""},
      {"README.md", "README.MD", ""},
      {"CMakeLists.txt", "CMAKEL~1.TXT", ""},
      {"a long name with spaces.txt", "ALONGN~1.TXT", ""},
      {"two.dots.txt", "TWODOT~1.TXT", ""},
      {seventy, "XXXXXX~1.TXT", ""},
      {seventy_too, "XXXXXX~2.TXT", ""},
  };
  for (LongNamedFile& file : files) file.bytes = file.host_name + "\r\n";
  return files;
}

}  // namespace testkit
