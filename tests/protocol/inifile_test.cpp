/*
 * Checks the INI reader: parsing text or a file into sections and keys, looking values up with a
 * default, and reporting lines it could not use. A table of one-line cases pins the parsing rules.
 * Names match in any letter case, and a line may end in LF, CRLF or a lone CR. Blanks around names
 * and values are trimmed; otherwise the value is the rest of the line after the first "=", with
 * quotes, semicolons and backslashes kept. A missing file reads as empty, and a messy file reports
 * its lost lines by 1-based number while the rest still reads.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdlib.h>
#include <unistd.h>

#include "platform/inifile.h"

using kvx::TIniFile;

namespace {

struct IniCase {
  const char *Name;
  std::string Text;
  const char *Section;
  const char *Key;
  const char *Expected; // nullptr: the key is absent and the default comes back
};

class IniReading : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniReading, GivesTheValueOrTheDefault) {
  const IniCase &C = GetParam();
  // ValueExists must agree with ReadString: it is true exactly when the value came from the text
  // rather than from the default.
  TIniFile Ini = TIniFile::FromText(C.Text);
  std::string Got = Ini.ReadString(C.Section, C.Key, "<default>");
  if (C.Expected) {
    EXPECT_EQ(Got, C.Expected);
    EXPECT_TRUE(Ini.ValueExists(C.Section, C.Key));
  } else {
    EXPECT_EQ(Got, "<default>");
    EXPECT_FALSE(Ini.ValueExists(C.Section, C.Key));
  }
}

// Only the first of a repeated key counts. A repeated section header, in any case, is ignored
// along with every key under it, so "k" under "[A]" is not found. "[ general ]" keeps its inner
// blanks and does not match "general".
const IniCase Cases[] = {
    {"plain", "[general]\nserverport=3456\n", "general", "serverport", "3456"},
    {"section_any_case", "[GENERAL]\nserverport=1\n", "General", "serverport", "1"},
    {"key_any_case", "[general]\nServerPort=2\n", "general", "SERVERPORT", "2"},
    {"crlf", "[general]\r\nserverport=3\r\nother=x\r\n", "general", "serverport", "3"},
    {"lone_cr", "[general]\rserverport=4\r", "general", "serverport", "4"},
    {"no_final_newline", "[general]\nserverport=5", "general", "serverport", "5"},
    {"blanks_around_name_and_value", "  [general]  \n  serverport =  6  \n", "general",
     "serverport", "6"},
    {"backslashes_verbatim", "[encoder]\npath=C:\\temp\\new\n", "encoder", "path",
     "C:\\temp\\new"},
    {"inline_semicolon_kept", "[a]\nk=v ; not a comment\n", "a", "k", "v ; not a comment"},
    {"quotes_kept", "[a]\nk=\"quoted\"\n", "a", "k", "\"quoted\""},
    {"equals_in_value", "[a]\nk=x=y\n", "a", "k", "x=y"},
    {"empty_value", "[a]\nk=\n", "a", "k", ""},
    {"comment_line_ignored", "[a]\n;k=1\n", "a", "k", nullptr},
    {"indented_comment_ignored", "[a]\n   ;k=1\n", "a", "k", nullptr},
    {"key_before_any_section", "k=1\n[a]\n", "a", "k", nullptr},
    {"key_in_other_section", "[a]\nk=1\n[b]\nj=2\n", "b", "k", nullptr},
    {"first_key_wins", "[a]\nk=1\nk=2\n", "a", "k", "1"},
    {"first_section_wins", "[a]\nj=1\n[A]\nk=2\n", "a", "k", nullptr},
    {"line_without_equals", "[a]\njunk\nk=7\n", "a", "k", "7"},
    {"missing_section", "[a]\nk=1\n", "general", "k", nullptr},
    {"empty_text", "", "general", "serverport", nullptr},
    {"section_name_not_trimmed_inside", "[ general ]\nk=1\n", "general", "k", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, IniReading, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<IniCase> &I) { return I.param.Name; });

TEST(IniFile, ReadsAFileAndTreatsAMissingFileAsEmpty) {
  // mkdtemp fills in the XXXXXX in place, so afterwards Dir names the new directory.
  char Dir[] = "/tmp/initestXXXXXX";
  ASSERT_NE(mkdtemp(Dir), nullptr);
  std::string Path = std::string(Dir) + "/kvxtools.ini";
  {
    std::ofstream Out(Path, std::ios::binary);
    // The leading comment line and the CRLF line ends must not disturb the read.
    Out << "; settings\r\n[general]\r\nbroadcastport=9100\r\n";
  }
  TIniFile Ini = TIniFile::FromFile(Path);
  EXPECT_EQ(Ini.ReadString("general", "broadcastport", "9000"), "9100");
  EXPECT_EQ(Ini.ReadString("general", "serverport", "3456"), "3456");

  // A path that does not exist gives an empty file instead of an error, so every read returns its
  // default.
  TIniFile Missing = TIniFile::FromFile(std::string(Dir) + "/absent.ini");
  EXPECT_EQ(Missing.ReadString("general", "broadcastport", "9000"), "9000");
  std::remove(Path.c_str());
  rmdir(Dir);
}

// The lines a messy file loses are named with their numbers, and everything
// else in it still reads as in a clean file.
TEST(IniFile, NamesTheLinesItCouldNotRead) {
  const std::string Text = "stray=1\r\n"          // 1: before any section
                           "[encoder]\r\n"        // 2
                           "leftaction1=next\r\n" // 3
                           "garbage line\r\n"     // 4: no "="
                           "\r\n"                 // 5: blank
                           "; comment\r\n"        // 6
                           "LEFTACTION1=again\r\n" // 7: repeated key
                           "[encoder\r\n"         // 8: broken header
                           "pressaction2=go\r\n"  // 9
                           "[Encoder]\r\n"        // 10: repeated section
                           "rightaction3=x\r\n"   // 11: inside it
                           "[other]\r\n"          // 12
                           "k=v\r\n"              // 13
                           "\x7f\xfe\xff\r\n";    // 14: binary, no "="
  TIniFile Ini = TIniFile::FromText(Text);
  std::vector<std::pair<int, std::string>> Got;
  // Skipped lists lines in file order as a number and text, with the line end removed; blank and
  // comment lines are not listed.
  for (const TIniFile::TSkippedLine &L : Ini.Skipped())
    Got.emplace_back(L.Line, L.Text);
  const std::vector<std::pair<int, std::string>> Expected = {
      {1, "stray=1"},      {4, "garbage line"}, {7, "LEFTACTION1=again"}, {8, "[encoder"},
      {10, "[Encoder]"},   {11, "rightaction3=x"}, {14, "\x7f\xfe\xff"}};
  EXPECT_EQ(Got, Expected);
  // Those of one section, its repeat included, in any letter case.
  std::vector<int> InEncoder;
  for (const TIniFile::TSkippedLine &L : Ini.SkippedIn("ENCODER"))
    InEncoder.push_back(L.Line);
  EXPECT_EQ(InEncoder, (std::vector<int>{4, 7, 8, 10, 11}));
  EXPECT_TRUE(Ini.SkippedIn("missing").empty());
  EXPECT_EQ(Ini.ReadString("encoder", "leftaction1", ""), "next");
  EXPECT_EQ(Ini.ReadString("encoder", "pressaction2", ""), "go");
  // rightaction3 sits under the ignored repeat of the section, so the default comes back.
  EXPECT_EQ(Ini.ReadString("encoder", "rightaction3", "none"), "none");
  EXPECT_EQ(Ini.ReadString("other", "k", ""), "v");

  // A clean text, with a comment line and a trailing blank line, reports nothing.
  EXPECT_TRUE(TIniFile::FromText("; only\n[a]\nk=1\n\n").Skipped().empty());
}

} // namespace
