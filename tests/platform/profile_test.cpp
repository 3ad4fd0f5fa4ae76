/*
 * Checks reading and writing of settings files made of [section] headers and key=value lines.
 * Reads go through ProfileFile, with Load and then Find, or through the calls that take a path and
 * a default. Writes change one key, and the tests then compare the whole file byte for byte,
 * because comments, line ends and unknown keys have to survive. A save puts a temporary file
 * beside the target and renames it into place, so many tests also count the folder's entries, and
 * failed saves must leave the old content as it was.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/file_io.h"
#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace korvel {
namespace {

// Both lookup tests read this text. It holds the same key twice in different case and two [Define]
// sections, so that a lookup which took the last match, or merged the sections, would give another
// answer.
constexpr const char* kSample =
    "; settings written by hand\n"
    "top=before any section\n"
    "[Define]\n"
    "  PITCH(WORK) =  0.5  \n"
    "pitch(work)=second wins nothing\n"
    "QUOTED=\"  spaced  \"\n"
    "SINGLE='x'\n"
    "HALF=\"open\n"
    "EMPTY=\n"
    "EQUALS=a=b\n"
    "\tTABBED\t=\tv\t\n"
    "no equal sign here\n"
    "[  table  ]\n"
    "TOOL_TABLE=atc.ttl\n"
    "[Define]\n"
    "LATE=only in the second Define\n";

TEST(ProfileRead, KeysAndValuesFollowProfileRules) {
  ProfileFile p;
  test::TempDir dir;
  ASSERT_EQ(p.Load(dir.Write("k.ini", kSample)), 1);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;  // nullptr: missing
  };
  const Case cases[] = {
      {"Define", "PITCH(WORK)", "0.5"},
      {"DEFINE", "pitch(WORK)", "0.5"},  // names compared without case, first key wins
      {"Define", "QUOTED", "  spaced  "},
      {"Define", "SINGLE", "x"},
      {"Define", "HALF", "\"open"},  // a quote without its partner stays
      {"Define", "EMPTY", ""},
      {"Define", "EQUALS", "a=b"},
      {"Define", "TABBED", "v"},
      {"Table", "TOOL_TABLE", "atc.ttl"},  // section name trimmed
      {"Define", "top", nullptr},          // lines before any section belong to none
      {"Define", "no equal sign here", nullptr},
      {"Define", "TOOL_TABLE", nullptr},
      {"Define", "LATE", nullptr},  // only the first section of a name is read
      {"Missing", "X", nullptr},
  };
  for (const auto& c : cases) {
    std::string value;
    bool found = p.Find(c.section, c.key, &value);
    // Found and value are checked apart: EMPTY is found with an empty value, which must not look
    // like a missing key.
    EXPECT_EQ(found, c.expected != nullptr) << c.section << " " << c.key;
    if (found && c.expected) {
      EXPECT_EQ(value, c.expected) << c.key;
    }
  }
}

TEST(ProfileRead, AByteOrderMarkBeforeTheFirstSectionIsNoPartOfIt) {
  test::TempDir dir;
  std::string path = dir.Write("bom.ini", "\xEF\xBB\xBF[Table]\nTOOL_TABLE=mine.ttl\n");
  EXPECT_EQ(GetProfileString(path, "Table", "TOOL_TABLE", "atc.ttl"), "mine.ttl");
  // If the mark were taken as part of the first line, [Table] would not be recognised, and this
  // write would add a second [Table] at the end instead of changing the line.
  ASSERT_EQ(WriteProfileString(path, "Table", "TOOL_TABLE", "b.ttl"), 1);
  EXPECT_EQ(test::ReadWholeFile(path), "\xEF\xBB\xBF[Table]\nTOOL_TABLE=b.ttl\n");
}

TEST(ProfileRead, DefaultsAndCapacity) {
  test::TempDir dir;
  std::string path = dir.Write("k.ini", kSample);
  // The capacity counts the closing NUL, so 3 leaves room for two characters of "0.5".
  EXPECT_EQ(GetProfileString(path, "Define", "PITCH(WORK)", "x", 3), "0.");
  // The default gets the same treatment as a value from the file: blanks around it go, and in the
  // next check a capacity of 5 cuts it to four characters.
  EXPECT_EQ(GetProfileString(path, "Define", "ABSENT", "  dflt  "), "dflt");
  EXPECT_EQ(GetProfileString(path, "Define", "ABSENT", "KORVELSYNC", 5), "KORV");
  // A key that is there with nothing after the equal sign wins over the default.
  EXPECT_EQ(GetProfileString(path, "Define", "EMPTY", "not used"), "");
  EXPECT_EQ(GetProfileString(dir.File("none.ini"), "Define", "PITCH(WORK)", "1.0"), "1.0");
  // A folder is not a settings file.
  EXPECT_EQ(GetProfileString(dir.path(), "Define", "PITCH(WORK)", "1.0"), "1.0");
}

TEST(ProfileRead, AReadThatBreaksOffIsNoRead) {
  // This file opens but its first read fails: what was read is not the file,
  // and a write-back must not take it for the whole file.
  const char* failing = "/proc/self/mem";
  if (!FileExists(failing)) GTEST_SKIP() << "no file that fails to read";
  ProfileFile p;
  // The read fails at once because nothing is mapped at address 0, where this file begins. Load
  // must tell such an error from a normal end of file, although both end the reading.
  EXPECT_EQ(p.Load(failing), 0);
  EXPECT_EQ(p.Text(), "");
}

TEST(ProfileRead, IntegersStopAtTheFirstNonDigit) {
  test::TempDir dir;
  std::string path = dir.Write("i.ini",
                               "[Save]\nA=12abc\nB=-5\nC=+7\nD=abc\nE=\nF=99999999999\n"
                               "G=-99999999999\nH= 42 \nI=3.9\n");
  struct Case {
    const char* key;
    int expected;
  };
  // The default -1 is for a missing key alone: "abc" and the empty value are found and give 0. F
  // and G do not fit into an int and stop at its limits instead of wrapping round.
  const Case cases[] = {{"A", 12},      {"B", -5},      {"C", 7},  {"D", 0}, {"E", 0},
                        {"F", INT_MAX}, {"G", INT_MIN}, {"H", 42}, {"I", 3}, {"ABSENT", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(GetProfileInt(path, "Save", c.key, -1), c.expected) << c.key;
}

TEST(ProfileWrite, ReplacesInPlaceAndKeepsEveryOtherByte) {
  test::TempDir dir;
  std::string original =
      "; my comment\r\n"
      "[Save]\r\n"
      "DISPLAY = 0   ; trailing note\r\n"
      "unknown key=kept\r\n"
      "\r\n"
      "[Define]\r\n"
      "PITCH(WORK)=0.5\r\n";
  std::string path = dir.Write("w.ini", original);
  // Names match without regard to case, but the line is written anew in the caller's spelling. The
  // blanks around the equal sign and the trailing note go with the old value, as a semicolon after
  // a value starts no comment; the header keeps its own spelling and the line its CRLF.
  ASSERT_EQ(WriteProfileString(path, "save", "display", "1"), 1);
  EXPECT_EQ(test::ReadWholeFile(path),
            "; my comment\r\n"
            "[Save]\r\n"
            "display=1\r\n"
            "unknown key=kept\r\n"
            "\r\n"
            "[Define]\r\n"
            "PITCH(WORK)=0.5\r\n");
}

TEST(ProfileWrite, AddsKeysToTheirSectionAndSectionsAtTheEnd) {
  test::TempDir dir;
  std::string path = dir.Write("w.ini",
                               "[Save]\n"
                               "DISPLAY=0\n"
                               "; last comment of Save\n"
                               "\n"
                               "[Define]\n"
                               "PITCH(WORK)=0.5");  // no line end at the end of the file
  // The new key goes after the last line of the section that is not blank, here a comment, so the
  // blank line still parts the section from [Define].
  ASSERT_EQ(WriteProfileString(path, "Save", "VIEW_P", "1"), 1);
  // The last line of the file has no end. One must be added first, or the two keys would run
  // together as "PITCH(WORK)=0.5CUT-DATA SUFFIX(TXT)=TXT".
  ASSERT_EQ(WriteProfileString(path, "Define", "CUT-DATA SUFFIX(TXT)", "TXT"), 1);
  ASSERT_EQ(WriteProfileString(path, "DMFdata", "INITIAL SIZE", "(0,0,0,100,100,30)"), 1);
  EXPECT_EQ(test::ReadWholeFile(path),
            "[Save]\n"
            "DISPLAY=0\n"
            "; last comment of Save\n"
            "VIEW_P=1\n"
            "\n"
            "[Define]\n"
            "PITCH(WORK)=0.5\n"
            "CUT-DATA SUFFIX(TXT)=TXT\n"
            "[DMFdata]\n"
            "INITIAL SIZE=(0,0,0,100,100,30)\n");
  EXPECT_EQ(GetProfileString(path, "Define", "CUT-DATA SUFFIX(TXT)", ""), "TXT");
}

TEST(ProfileWrite, CreatesAMissingFileAndCutsValuesAtALineEnd) {
  test::TempDir dir;
  std::string path = dir.File("new.ini");
  // Only "1" is stored. Written whole, the value would bring a section and a key of its own into
  // the file.
  ASSERT_EQ(WriteProfileString(path, "Save", "DISPLAY", "1\n[Evil]\nX=1"), 1);
  EXPECT_EQ(test::ReadWholeFile(path), "[Save]\nDISPLAY=1\n");
  // The one entry is new.ini itself; the temporary file has been renamed and not copied.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(ProfileWrite, AFailedWriteLeavesTheOldFileAlone) {
  test::TempDir dir;
  // No folder to write into.
  EXPECT_EQ(WriteProfileString(dir.File("no/such/folder/k.ini"), "Save", "DISPLAY", "1"), 0);
  // The target is a folder: the rename cannot replace it.
  std::string folder = dir.File("k.ini");
  ASSERT_EQ(CreateFolder(folder), 1);
  ProfileFile p;
  // Nothing was loaded before, so Set starts from an empty text and makes the section as well as
  // the key.
  p.Set("Save", "DISPLAY", "1");
  EXPECT_EQ(p.Save(folder), 0);
  EXPECT_TRUE(IsDirectory(folder));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind
}

TEST(ProfileWrite, AnUnreadableFileIsNotReplaced) {
  test::TempDir dir;
  std::string path = dir.Write("k.ini", "[Save]\nDISPLAY=0\nMINE=1\n");
  ::chmod(path.c_str(), 0);
  // Giving up root cannot be undone, so it happens in a child and the test process keeps its
  // rights. The child gives 0 when the write was refused, 1 when it went through and 2 when the
  // user could not be changed.
  const int result = test::RunInChild([&] {
    // Root reads every file: the write is an ordinary user's, in a folder
    // of that user's own.
    if (::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      // The order matters: the folder and the file are handed over while the process is still
      // root, and the group changes before the user, since setuid takes away the right to change
      // it. The user owns the folder, so a refusal cannot come from the folder's rights.
      if (::chown(dir.path().c_str(), kNobody, kNobody) != 0 ||
          ::chown(path.c_str(), kNobody, kNobody) != 0 || ::setgid(kNobody) != 0 ||
          ::setuid(kNobody) != 0)
        return 2;
    }
    return WriteProfileString(path, "Save", "DISPLAY", "1") == 0 ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  ::chmod(path.c_str(), 0644);
  // Had the failed read counted as an empty file, MINE would be gone.
  EXPECT_EQ(test::ReadWholeFile(path), "[Save]\nDISPLAY=0\nMINE=1\n");
}

TEST(ProfileWrite, AReadOnlyFileIsNotReplaced) {
  // A user who made the file read-only keeps it as it is, also when the
  // folder could take a new file in its place.
  test::TempDir dir;
  std::string path = dir.Write("k.ini", "[Save]\nDISPLAY=0\nMINE=1\n");
  ::chmod(path.c_str(), 0444);
  // A rename needs rights on the folder only and would succeed here, so the save has to look at
  // the mode of the file itself.
  EXPECT_EQ(WriteProfileString(path, "Save", "DISPLAY", "1"), 0);
  ::chmod(path.c_str(), 0644);
  EXPECT_EQ(test::ReadWholeFile(path), "[Save]\nDISPLAY=0\nMINE=1\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind
}

TEST(ProfileWrite, ALinkStaysALinkAndTheModeStays) {
  test::TempDir dir;
  std::string real = dir.Write("real.ini", "[Save]\nDISPLAY=0\n");
  ::chmod(real.c_str(), 0600);
  std::string link = dir.File("link.ini");
  std::filesystem::create_symlink(real, link);
  // A rename onto the link's own path would put a plain file in place of the link and leave
  // real.ini with the old value.
  ASSERT_EQ(WriteProfileString(link, "Save", "DISPLAY", "1"), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test::ReadWholeFile(real), "[Save]\nDISPLAY=1\n");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  // The save puts a new file in place of the old one, so the mode has to be carried over.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ProfileWrite, LinesEndedByALoneCrAreLinesToo) {
  // Saved again and again, such a file must not grow by a copy of its keys.
  test::TempDir dir;
  std::string path = dir.Write("k.ini", "[Save]\rDISPLAY=0\r\r[Define]\rMINE=1\r");
  EXPECT_EQ(GetProfileString(path, "Define", "MINE", "none"), "1");
  // If CR did not end a line, the file would be one long line without a [Save] section, and both
  // of these saves would append a new one.
  ASSERT_EQ(WriteProfileString(path, "Save", "DISPLAY", "1"), 1);
  ASSERT_EQ(WriteProfileString(path, "Save", "DISPLAY", "1"), 1);
  ASSERT_EQ(WriteProfileString(path, "Save", "X", "5"), 1);
  // The added line ends with a lone CR as its neighbours do, and it stands before the blank line.
  EXPECT_EQ(test::ReadWholeFile(path), "[Save]\rDISPLAY=1\rX=5\r\r[Define]\rMINE=1\r");
}

TEST(ProfileWrite, LeftoversOfKilledWritesAreClearedAndTheOwnerStays) {
  test::TempDir dir;
  std::string path = dir.Write("k.ini", "[Save]\nDISPLAY=0\n");
  // The name is that of a temporary file whose writer was killed: the target's name, the suffix
  // and the id of a process that has ended.
  const std::string leftover =
      dir.Write("k.ini.korvel-tmp" + std::to_string(test::EndedProcessId()), "[Save]\n");
  const bool superUser = test::RunningAsSuperUser();
  if (superUser) {
    ASSERT_EQ(::chown(path.c_str(), 4242, 4343), 0);
  }
  ASSERT_EQ(WriteProfileString(path, "Save", "DISPLAY", "1"), 1);
  EXPECT_FALSE(FileExists(leftover));
  // Neither the leftover nor the temporary file of this save remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  // Only the super user can give a file to another owner, so an ordinary run checks the clearing
  // alone.
  if (superUser) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
  }
}

}  // namespace
}  // namespace korvel
