// Target names as a table: the patterns a user types at the destination prompt laid over a
// match's name, the folders whose names hold a dot, and the limit of the name's buffer.
#include "nuvex/target_name.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/temp_folder.h"

namespace nuvex {
namespace {


TEST(TargetNameTest, PatternsLaidOverTheFileName) {
  struct Case {
    const char* pattern;
    bool folder;  // what the folder lookup answered
    const char* file_name;
    const char* target;
  };
  const Case cases[] = {
      {"A:*.*", false, "REPORT.DOC", "A:REPORT.DOC"},
      {"A:", false, "REPORT.DOC", "A:REPORT.DOC"},
      {"C:\\BACKUP", true, "REPORT.DOC", "C:\\BACKUP\\REPORT.DOC"},
      {"C:\\BACKUP\\", false, "REPORT.DOC", "C:\\BACKUP\\REPORT.DOC"},
      {"*.BAK", false, "REPORT.DOC", "REPORT.BAK"},
      {"X*.*", false, "REPORT.DOC", "XEPORT.DOC"},
      {"*", false, "REPORT.DOC", "REPORT."},
      {"", false, "REPORT.DOC", "REPORT.DOC"},
      {"NEW.TXT", false, "REPORT.DOC", "NEW.TXT"},
      {"NEW.TXT", false, "A.B", "NEW.TXT"},
      {"R?P*.D?", false, "REPORT.DOC", "REPORT.DO"},
      {"*.?", false, "A.TAR.GZ", "A.T"},
      {"*.*", false, "A.TAR.GZ", "A.TAR.GZ"},
      {"*.*", false, "README", "README."},
      {"*.BAK", false, "README", "README.BAK"},
      // A "?" past the end of the name or extension stands for DOS's padding: nothing.
      {"????????.???", false, "AB.C", "AB.C"},
      {"C:/out/*.*", false, "report.doc", "C:/out/report.doc"},
      // Folders with a dot in their names keep them; the file keeps its own name inside.
      {"C:\\OLD.DIR\\*.*", false, "REPORT.DOC", "C:\\OLD.DIR\\REPORT.DOC"},
      {"C:\\OLD.DIR\\", false, "REPORT.DOC", "C:\\OLD.DIR\\REPORT.DOC"},
      {"C:\\OLD.DIR", true, "REPORT.DOC", "C:\\OLD.DIR\\REPORT.DOC"},
      {"C:\\V1.0\\*.BAK", false, "REPORT.DOC", "C:\\V1.0\\REPORT.BAK"},
      {".", true, "REPORT.DOC", ".\\REPORT.DOC"},
      {"..", true, "REPORT.DOC", "..\\REPORT.DOC"},
      {"..\\*.*", false, "REPORT.DOC", "..\\REPORT.DOC"},
      {"A:..\\X*.*", false, "REPORT.DOC", "A:..\\XEPORT.DOC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " over " + c.file_name);
    const std::optional<TargetName> name = make_target_name(c.pattern, c.folder, c.file_name);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->view(), c.target);
  }
}

TEST(TargetNameTest, NamesLongerThanTheBufferAreNotMade) {
  // With "REPORT.DOC" the name fills the buffer exactly.
  const std::string folder =
      "C:\\" + std::string(TargetName::kCapacity - 14, 'f') + "\\";
  const std::size_t cut = folder.size() - 1;
  struct Case {
    std::string pattern;
    bool folder;
    const char* file_name;
    bool made;
  };
  const Case cases[] = {
      {folder, false, "REPORT.DOC", true},    // the capacity
      {folder, false, "REPORTS.DOC", false},  // one byte more
      {folder + "*.*", false, "REPORT.DOC", true},
      {folder + "*.*", false, "REPORTS.DOC", false},
      {folder + "ABCDEFGHIJK", false, "A", false},
      {folder.substr(0, cut), true, "REPORT.DOC", true},  // a "\" is added
      {folder.substr(0, cut), true, "REPORTS.DOC", false},
      {std::string(TargetName::kBytes, 'x'), false, "A", false},
      {std::string(TargetName::kBytes, '*'), false, "A", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " over " + c.file_name);
    const std::optional<TargetName> name = make_target_name(c.pattern, c.folder, c.file_name);
    EXPECT_EQ(name.has_value(), c.made);
    if (name) {
      EXPECT_LE(name->size(), TargetName::kCapacity);
    }
  }
}

}  // namespace
}  // namespace nuvex
