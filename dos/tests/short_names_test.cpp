// The DOS name of a host name: its own when it is one in some letter case, else an alias that is
// unique in its folder and the same for the same folder contents.
#include "dos/short_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace dos {
namespace {

std::vector<std::string> names_of(const std::vector<std::string>& host_names) {
  const std::vector<std::string_view> views(host_names.begin(), host_names.end());
  std::vector<std::string> names;
  for (FolderDosName& name : folder_dos_names(views)) names.push_back(std::move(name.name));
  return names;
}

TEST(ShortNames, AHostNameThatIsADosNameInSomeCaseIsThatName) {
  struct Case {
    std::string_view host;
    std::optional<std::string_view> own;
  };
  const Case cases[] = {
      {"hi.com", "HI.COM"},
      {"README.md", "README.MD"},
      {"A", "A"},
      {"12345678.123", "12345678.123"},
      {"{a}!#$%.&'(", "{A}!#$%.&'("},
      {"x~1.txt", "X~1.TXT"},
      // Code page 437's characters are spelled in it (é is 82h), not upper-cased.
      {"caf\xC3\xA9.txt", "CAF\x82.TXT"},
      {"123456789.txt", std::nullopt},
      {"a.text", std::nullopt},
      {"two.dots.txt", std::nullopt},
      {"a b.txt", std::nullopt},
      {".profile", std::nullopt},
      {"name.", std::nullopt},
      {"a+b.txt", std::nullopt},
      {"a[1].c", std::nullopt},
      {"\xE6\x97\xA5.txt", std::nullopt},  // a character code page 437 lacks
      {"\xFF.txt", std::nullopt},          // a byte that is no UTF-8
      {"\xE2\x98\xBA.txt", std::nullopt},  // the glyph of control byte 01h
      {"a\\b", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(own_dos_name(c.host), c.own);
  }
}

TEST(ShortNames, AliasesAreMadeAsOnLongNameSystems) {
  struct Case {
    std::string_view host;
    std::string_view alias;
  };
  const Case cases[] = {
      {"CMakeLists.txt", "CMAKEL~1.TXT"},
      {"two.dots.txt", "TWODOT~1.TXT"},
      {"a long name with spaces.txt", "ALONGN~1.TXT"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"index.html", "INDEX~1.HTM"},
      {"ab.text", "AB~1.TEX"},
      // Leading dots are left out before the last dot is looked for.
      {".profile", "PROFIL~1"},
      {"..hidden.conf", "HIDDEN~1.CON"},
      {"trailing.", "TRAILI~1"},
      // What a DOS name may not hold, and what code page 437 lacks, is "_" each.
      {"a+b=c.txt", "A_B_C~1.TXT"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__~1.TXT"},
      {"x\xFFy.t t", "X_Y~1.TT"},
      // No usable character at all: the number alone.
      {" . ", "~1"},
      {"   .txt", "~1.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(alias_of(alias_basis(c.host), 1), c.alias);
    EXPECT_EQ(names_of({std::string(c.host)}), std::vector<std::string>{std::string(c.alias)});
  }
}

TEST(ShortNames, NumbersCountUpInByteOrderAndTheBaseShrinksForThem) {
  const AliasBasis basis = alias_basis("CMakeLists.txt");
  EXPECT_EQ(alias_of(basis, 9), "CMAKEL~9.TXT");
  EXPECT_EQ(alias_of(basis, 10), "CMAKE~10.TXT");
  EXPECT_EQ(alias_of(basis, 100), "CMAK~100.TXT");
  EXPECT_EQ(alias_of(basis, 9999999), "~9999999.TXT");
  EXPECT_EQ(alias_of(basis, 10000000), "");

  // Given in another order, the numbers still go by the names' byte order.
  std::vector<std::string> hosts;
  for (int i = 11; i >= 0; --i) hosts.push_back("long file " + std::to_string(100 + i) + ".txt");
  const std::vector<std::string> names = names_of(hosts);
  EXPECT_EQ(names.back(), "LONGFI~1.TXT");  // "long file 100.txt"
  EXPECT_EQ(names[3], "LONGFI~9.TXT");      // "long file 108.txt"
  EXPECT_EQ(names[2], "LONGF~10.TXT");
  EXPECT_EQ(names[0], "LONGF~12.TXT");
}

TEST(ShortNames, AliasesStepAroundOwnNamesAndCaseTwins) {
  // A real CMAKEL~1.TXT keeps its name; the long one takes ~2 (another extension counts apart).
  // Of two names one DOS name in different letter case, the lower in byte order keeps it.
  const std::vector<std::string> hosts = {"CMakeLists.txt", "cmakel~1.txt", "readme.txt",
                                          "README.TXT", "CMakeLists.tx"};
  const std::vector<std::string> names = names_of(hosts);
  EXPECT_EQ(names, (std::vector<std::string>{"CMAKEL~2.TXT", "CMAKEL~1.TXT", "README~1.TXT",
                                             "README.TXT", "CMAKEL~1.TX"}));

  // Bases that reach the same alias by different numbers never share it.
  std::vector<std::string> crowded;
  for (int i = 0; i < 12; ++i) crowded.push_back("abcdef long " + std::to_string(i) + ".c");
  for (int i = 1; i <= 11; ++i) crowded.push_back("abcde" + std::string(i, ' ') + ".c");
  crowded.push_back("ABCDE~10.C");
  const std::vector<std::string> crowded_names = names_of(crowded);
  EXPECT_EQ(std::set<std::string>(crowded_names.begin(), crowded_names.end()).size(),
            crowded.size());
  EXPECT_EQ(crowded_names.back(), "ABCDE~10.C");
}

TEST(ShortNames, TheSameContentsGiveTheSameAliasesInAnyOrder) {
  std::vector<std::string> hosts = {"a long one.txt", "A Long One.txt", "a long two.txt",
                                    "alongo~1.txt", "x.y.z", "x y z", "hi.com"};
  const std::vector<std::string> first = names_of(hosts);
  std::vector<std::size_t> order(hosts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::reverse(order.begin(), order.end());
  std::vector<std::string> reversed_hosts;
  for (std::size_t i : order) reversed_hosts.push_back(hosts[i]);
  const std::vector<std::string> second = names_of(reversed_hosts);
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    SCOPED_TRACE(hosts[order[i]]);
    EXPECT_EQ(second[i], first[order[i]]);
  }
  EXPECT_EQ(first[0], "ALONGO~3.TXT");  // after "A Long One.txt" and the real ALONGO~1.TXT
  EXPECT_EQ(first[1], "ALONGO~2.TXT");
}

}  // namespace
}  // namespace dos
