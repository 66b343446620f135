/*
 * Tests settings files of sections and key=value lines, read and written through ProfileSession. A
 * session holds its writes in memory, where its own reads see them, until Save puts them into the
 * file. Read opens a new session per lookup and so sees what reached the file; WriteOnce writes
 * one value and saves it. Tables give the file text and the expected value or the whole text
 * afterwards, and later tests cover permissions, the size limit, links and refused texts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/profile/profile.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using testsupport::NamesIn;

namespace {

std::string Read(const std::string& path, const char* section, const char* key,
                 const char* defaultValue, uint32_t size = 256, uint32_t* count = nullptr) {
    // The '#' filling makes the returned text end where the call put its terminator, not at a zero
    // that happened to be there. One byte more than the size passed on is allocated.
    std::vector<char> buffer(size + 1, '#');
    const uint32_t n = platform::ProfileSession(path).GetPrivateProfileStringA(
        section, key, defaultValue, buffer.data(), size);
    if (count != nullptr) *count = n;
    return std::string(buffer.data());
}

// One write in a session of its own, saved at once: 1 when taken and saved.
int WriteOnce(const char* section, const char* key, const char* value, const char* path) {
    platform::ProfileSession profile(path);
    const int taken = profile.WritePrivateProfileStringA(section, key, value);
    // Save runs only when the write was taken. A refused write and a failed save both give 0, so
    // the result does not tell them apart.
    return taken == 1 && profile.Save().ok() ? 1 : 0;
}

struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
};

const std::string kJapanese = "あ";  // three bytes in UTF-8
const std::string kBom = "\xEF\xBB\xBF";

// The rows fix the reading rules. Blanks around names and values go, one surrounding pair of
// quotes is dropped and keeps the blanks inside it, the first "=" splits the line, and the first
// match wins. LF, CR LF and CR each end a line, even mixed in one file.
TEST(Profile, ReadsHandWrittenFiles) {
    const ReadCase cases[] = {
        {"plain", "[ZELVAN]\nDOIMAGE=1\n", "ZELVAN", "DOIMAGE", "1"},
        {"crlf", "[ZELVAN]\r\nDOIMAGE=2\r\nMOVE=1\r\n", "ZELVAN", "MOVE", "1"},
        {"crlf last line", "[ZELVAN]\r\nDEFDIR=/srv/b\r\n", "ZELVAN", "DEFDIR", "/srv/b"},
        {"spaces around", "  [ ZELVAN ]  \n  DEFDIR \t=  /home/a b \t \n", "ZELVAN", "DEFDIR",
         "/home/a b"},
        {"quotes dropped", "[ZELVAN]\nDEFDIR = \" /x \" \n", "ZELVAN", "DEFDIR", " /x "},
        {"one quote kept", "[ZELVAN]\nK=\"abc\n", "ZELVAN", "K", "\"abc"},
        {"first duplicate wins", "[ZELVAN]\nK=1\nK=2\n", "ZELVAN", "K", "1"},
        {"names ignore case", "[zelVAN]\ndoImage=7\n", "ZELVAN", "DOIMAGE", "7"},
        {"empty value is no default", "[ZELVAN]\nDEFDIR=\n", "ZELVAN", "DEFDIR", ""},
        {"equals in value", "[ZELVAN]\nK=a=b\n", "ZELVAN", "K", "a=b"},
        {"unterminated last line", "[ZELVAN]\nA=9", "ZELVAN", "A", "9"},
        {"utf-8 value", "[ZELVAN]\nDEFDIR=/家/" + kJapanese + "\n", "ZELVAN", "DEFDIR",
         "/家/" + kJapanese},
        {"missing key", "[ZELVAN]\nMOVE=1\n", "ZELVAN", "DOIMAGE", "dflt"},
        {"missing section", "[OTHER]\nDOIMAGE=5\n", "ZELVAN", "DOIMAGE", "dflt"},
        {"key of another section", "[OTHER]\nK=5\n[ZELVAN]\nM=1\n", "ZELVAN", "K", "dflt"},
        {"section ends at the next", "[ZELVAN]\nA=1\n[X]\nK=2\n", "ZELVAN", "K", "dflt"},
        {"key before any section", "K=3\n[ZELVAN]\nA=1\n", "ZELVAN", "K", "dflt"},
        {"comment is no key", "[ZELVAN]\n;K=5\n", "ZELVAN", "K", "dflt"},
        {"empty file", "", "ZELVAN", "K", "dflt"},
        {"prefix of a name is no match", "[ZELVAN]\nDRV-0=1\n", "ZELVAN", "DRV-00", "dflt"},
        {"byte-order mark skipped", kBom + "[ZELVAN]\nDOIMAGE=1\n", "ZELVAN", "DOIMAGE", "1"},
        {"cr only", "[OTHER]\rMOVE=5\r[ZELVAN]\rDOIMAGE=2\rMOVE=1\r", "ZELVAN", "MOVE", "1"},
        {"cr only, unterminated", "[ZELVAN]\rA=1\rB=2", "ZELVAN", "B", "2"},
        {"mixed line ends", "[ZELVAN]\r\nA=1\rB=2\nC=3", "ZELVAN", "B", "2"},
    };
    testsupport::TempDir dir;
    const std::string path = dir / "ZVL12.ini";
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(path, c.file);
        // No row stores "dflt", so it tells a missing key from an empty value, which must come
        // back as an empty string.
        EXPECT_EQ(Read(path, c.section, c.key, "dflt"), c.expected);
    }
}

TEST(Profile, MissingOrUnreadableFileGivesDefault) {
    testsupport::TempDir dir;
    EXPECT_EQ(Read(dir / "none.ini", "ZELVAN", "K", "0"), "0");
    EXPECT_EQ(Read(dir / "no/such/folder.ini", "ZELVAN", "K", "1"), "1");
    EXPECT_EQ(Read(dir.path(), "ZELVAN", "K", "2"), "2");  // a folder
    // A null default acts as an empty one.
    EXPECT_EQ(Read(dir / "none.ini", "ZELVAN", "K", nullptr), "");
}

struct CutCase {
    const char* name;
    std::string value;
    // Counts the terminator too: a size of 256 holds at most 255 bytes of text, and a size of 1
    // holds none.
    uint32_t size;
    std::string expected;
};

// Values longer than the buffer are cut, never inside a character.
TEST(Profile, CutsValueToTheBuffer) {
    // The leading "a" puts the cut inside a character. Of 255 bytes it takes one, and 254 hold 84
    // characters of three bytes, 252 in all, so 253 bytes are returned and two stay unused.
    // Without it, 255 would be exactly 85 characters.
    std::string japanese = "a";
    for (int i = 0; i < 200; ++i) japanese += kJapanese;
    const CutCase cases[] = {
        {"255 of 256", std::string(300, 'x'), 256, std::string(255, 'x')},
        {"exactly fits", std::string(255, 'y'), 256, std::string(255, 'y')},
        {"not inside a character", japanese, 256, japanese.substr(0, 1 + 84 * 3)},
        {"character that fits exactly", "ab" + kJapanese, 6, "ab" + kJapanese},
        {"character one byte too long", "abc" + kJapanese, 6, "abc"},
        {"buffer of one", "abc", 1, ""},
    };
    testsupport::TempDir dir;
    const std::string path = dir / "ZVL12.ini";
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(path, "[ZELVAN]\nK=" + c.value + "\n");
        uint32_t count = 0;
        EXPECT_EQ(Read(path, "ZELVAN", "K", "", c.size, &count), c.expected);
        // The count is the length after the cut, without the terminator, not the length of the
        // stored value.
        EXPECT_EQ(count, c.expected.size());
        // The default obeys the same limit.
        EXPECT_EQ(Read(path, "ZELVAN", "NONE", c.value.c_str(), c.size), c.expected);
    }
}

struct WriteCase {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file yet
    const char* key;
    const char* value;
    // The whole file, so a change to any other line fails the row.
    std::string after;
};

// A replaced line keeps the file's spelling of the key but loses its blanks: "  move = 0  "
// becomes "move=1". A new key goes behind the last line of its section that is not blank, and a
// new section at the end of the file. New lines take the file's kind of line end, and an
// unterminated line before them is ended first.
TEST(Profile, WritesKeepEveryOtherLine) {
    const WriteCase cases[] = {
        {"creates the file", std::nullopt, "MOVE", "0", "[ZELVAN]\nMOVE=0\n"},
        {"empty file", "", "MOVE", "0", "[ZELVAN]\nMOVE=0\n"},
        {"replaces in place, crlf kept", "[ZELVAN]\r\nMOVE=0\r\nDOFILE=1\r\n", "MOVE", "1",
         "[ZELVAN]\r\nMOVE=1\r\nDOFILE=1\r\n"},
        {"replaces with the file's spelling", "[zelvan]\n  move = 0  \nX=1\n", "MOVE", "1",
         "[zelvan]\nmove=1\nX=1\n"},
        {"only the first duplicate", "[ZELVAN]\nA=1\nA=2\n", "A", "9", "[ZELVAN]\nA=9\nA=2\n"},
        {"new key before the next section", "[ZELVAN]\nA=1\n\n\n[OTHER]\nB=2\n", "C", "3",
         "[ZELVAN]\nA=1\nC=3\n\n\n[OTHER]\nB=2\n"},
        {"new key at the end of the file", "[ZELVAN]\nA=1\n\n", "C", "3", "[ZELVAN]\nA=1\nC=3\n\n"},
        {"new key into a crlf file", "[ZELVAN]\r\nA=1\r\n", "B", "2", "[ZELVAN]\r\nA=1\r\nB=2\r\n"},
        {"new key after an unterminated line", "[ZELVAN]\nA=1", "B", "2", "[ZELVAN]\nA=1\nB=2\n"},
        {"new section at the end", "; mine\n[OTHER]\nB=2\n", "K", "v",
         "; mine\n[OTHER]\nB=2\n[ZELVAN]\nK=v\n"},
        {"new section after an unterminated line", "[OTHER]\nB=2", "K", "v",
         "[OTHER]\nB=2\n[ZELVAN]\nK=v\n"},
        {"comments and strangers stay", "; top\n[ZELVAN]\n; note\nX = keep \nA=1\n[B]\nA=5\n", "A",
         "2", "; top\n[ZELVAN]\n; note\nX = keep \nA=2\n[B]\nA=5\n"},
        {"key of another section untouched", "[B]\nA=5\n[ZELVAN]\nC=1\n", "A", "2",
         "[B]\nA=5\n[ZELVAN]\nC=1\nA=2\n"},
        {"value with outer spaces is quoted", "[ZELVAN]\n", "DEFDIR", " /x ",
         "[ZELVAN]\nDEFDIR=\" /x \"\n"},
        {"empty value", "[ZELVAN]\nDEFDIR=/a\n", "DEFDIR", "", "[ZELVAN]\nDEFDIR=\n"},
        {"byte-order mark kept", kBom + "[ZELVAN]\nA=1\n", "A", "2", kBom + "[ZELVAN]\nA=2\n"},
        {"byte-order mark of an empty file", kBom, "A", "2", kBom + "[ZELVAN]\nA=2\n"},
        {"cr-only file stays cr only", "[ZELVAN]\rA=1\r\r[B]\rC=1", "K", "v",
         "[ZELVAN]\rA=1\rK=v\r\r[B]\rC=1"},
    };
    testsupport::TempDir dir;
    const std::string path = dir / "ZVL12.ini";
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the last row's result, so that a row without a starting text really finds no
        // file.
        fs::remove(path);
        if (c.before) testsupport::WriteFile(path, *c.before);
        EXPECT_EQ(WriteOnce("ZELVAN", c.key, c.value, path.c_str()), 1);
        EXPECT_EQ(testsupport::ReadFile(path), c.after);
        EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"ZVL12.ini"});  // no temp left
    }
}

// Whatever is written reads back byte for byte.
TEST(Profile, ValuesReadBackAsWritten) {
    testsupport::TempDir dir;
    const std::string path = dir / "ZVL12.ini";
    // Outer blanks and quotes are the hard ones: the reader trims blanks and drops one pair of
    // quotes, so the writer has to add a pair of its own for these to come back unchanged.
    for (const char* value : {"", "-1062727116", " lead", "trail\t", "\"quoted\"", "\"", "a=b",
                              "x;y", "/家/あ/日本", "[ZELVAN]"}) {
        SCOPED_TRACE(value);
        ASSERT_EQ(WriteOnce("ZELVAN", "K", value, path.c_str()), 1);
        // Written as "K" but asked for as "k", since key names ignore case.
        EXPECT_EQ(Read(path, "ZELVAN", "k", "dflt"), value);
    }
}

TEST(Profile, ReplaceKeepsThePermissions) {
    testsupport::TempDir dir;
    const std::string path = dir / "ZVL12.ini";
    testsupport::WriteFile(path, "[ZELVAN]\nA=1\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(WriteOnce("ZELVAN", "A", "2", path.c_str()), 1);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The file was given 0640 before the write; new content must not bring new permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Runs fn in a child without root's rights when we are root, so that folder
// permissions count; returns what fn returned.
int WithoutRoot(int (*fn)(const char*), const char* path) {
    // Without root's rights folder permissions already count, so fn runs in this process and no
    // child is needed.
    if (!testsupport::IsRoot()) return fn(path);
    const pid_t pid = fork();
    if (pid == 0) {
        // The group is dropped while there is still a right to do so. 99 marks a failed drop and
        // cannot be mistaken for the 0 or 1 that WriteOne returns.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
        // _exit ends the child without running destructors or exit handlers, so it does not clean
        // up the parent's temporary folder. Only the low eight bits of the result get through.
        _exit(fn(path));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Fixed arguments give it the plain signature WithoutRoot takes. The tests using it start from
// A=1, so a write that went through shows as A=2.
int WriteOne(const char* path) {
    return WriteOnce("ZELVAN", "A", "2", path);
}

TEST(Profile, UnwritableFileIsLeftIntact) {
    testsupport::TempDir dir;
    // The unprivileged child must be able to pass through this folder to reach "ro".
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string folder = dir / "ro";
    const std::string path = folder + "/ZVL12.ini";
    const std::string before = "[ZELVAN]\r\nA=1\r\n";
    ASSERT_TRUE(fs::create_directory(folder));
    testsupport::WriteFile(path, before);
    // The file itself is open to everyone while its folder takes no new entry. The write must
    // still fail, because saving needs a temporary file beside the target.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    EXPECT_EQ(WithoutRoot(WriteOne, path.c_str()), 0) << "read-only folder";
    EXPECT_EQ(testsupport::ReadFile(path), before);
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"ZVL12.ini"});

    // The opposite case: the folder is writable again and the file is read-only.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Called directly, not through WithoutRoot. The kernel would let root write a 0444 file, so
    // the refusal has to come from the profile code looking at the mode.
    EXPECT_EQ(WriteOne(path.c_str()), 0) << "read-only file, even for root";
    EXPECT_EQ(testsupport::ReadFile(path), before);

    EXPECT_EQ(WriteOne(dir.path().c_str()), 0) << "a folder";
    EXPECT_EQ(WriteOne((dir / "no/such/ZVL12.ini").c_str()), 0) << "no folder";
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"ZVL12.ini"});
}

// A file of our own beyond the limit is neither read nor replaced; one at the
// limit is an ordinary file.
TEST(Profile, FileBeyondTheLimitIsNotReadNorReplaced) {
    struct Case {
        const char* name;
        std::size_t padding;  // bytes of comment behind the key line
        bool tooLarge;
    };
    // These 14 bytes end in ";", so the padding behind them forms one long comment line. Padding
    // of the limit minus 14 gives a file exactly at the limit.
    const std::string head = "[ZELVAN]\nA=1\n;";
    for (const Case c :
         {Case{"at the limit", platform::kProfileFileLimit - head.size(), false},
          Case{"one byte beyond", platform::kProfileFileLimit - head.size() + 1, true}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string path = dir / "ZVL12.ini";
        testsupport::WriteFile(path, head + std::string(c.padding, 'x'));
        // Kept for cmp below, which shows that a refused file is unchanged byte for byte.
        testsupport::RunChecked("cp " + testsupport::Quote(path) + " " +
                                testsupport::Quote(dir / "before"));
        EXPECT_EQ(platform::ProfileSession(path).tooLarge(), c.tooLarge);
        EXPECT_EQ(Read(path.c_str(), "ZELVAN", "A", "d"), c.tooLarge ? "d" : "1");
        // A=2 is as long as A=1, so the file at the limit stays at the limit when it is rewritten.
        EXPECT_EQ(WriteOne(path.c_str()), c.tooLarge ? 0 : 1);
        if (c.tooLarge) {
            EXPECT_EQ(testsupport::Run("cmp " + testsupport::Quote(path) + " " +
                                       testsupport::Quote(dir / "before"))
                          .status,
                      0);
        }
    }
    // A sparse file of 1 GiB: refused from its size alone, not read into memory.
    testsupport::TempDir dir;
    const std::string path = dir / "ZVL12.letters";
    // truncate sets the size without writing data, so the file takes next to no disk space.
    testsupport::RunChecked("truncate -s 1G " + testsupport::Quote(path));
    EXPECT_TRUE(platform::ProfileSession(path).tooLarge());
    // 1u << 30 is 1073741824, the size truncate gave: opening a session did not change the file.
    EXPECT_EQ(fs::file_size(path), 1u << 30);
}

// A link stays a link: its target gets the new content, made beside the target.
TEST(ProfileSession, SymbolicLinkIsWrittenThrough) {
    testsupport::TempDir dir;
    const std::string conf = dir / "conf";
    ASSERT_TRUE(fs::create_directory(conf));
    testsupport::WriteFile(conf + "/real.ini", "[ZELVAN]\nA=1\n");
    ASSERT_EQ(chmod((conf + "/real.ini").c_str(), 0640), 0);
    // The target is relative and counts from the folder of the link, not from the current one, so
    // following the link has to take that into account.
    fs::create_symlink("conf/real.ini", dir / "ZVL12.ini");
    ASSERT_EQ(WriteOnce("ZELVAN", "A", "2", (dir / "ZVL12.ini").c_str()), 1);
    EXPECT_TRUE(fs::is_symlink(dir / "ZVL12.ini"));
    EXPECT_EQ(testsupport::ReadFile(conf + "/real.ini"), "[ZELVAN]\nA=2\n");
    struct stat st {};
    ASSERT_EQ(stat((conf + "/real.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The target's folder holds nothing but the target, so no temporary file was left beside it.
    EXPECT_EQ(NamesIn(conf), std::vector<std::string>{"real.ini"});

    // A link to a file not made yet makes that file.
    fs::create_symlink("store.ini", dir / "new.ini");
    // Here the link leads nowhere until the write makes store.ini in the link's own folder, with
    // the section header and the key.
    ASSERT_EQ(WriteOnce("ZELVAN", "B", "3", (dir / "new.ini").c_str()), 1);
    EXPECT_TRUE(fs::is_symlink(dir / "new.ini"));
    EXPECT_EQ(testsupport::ReadFile(dir / "store.ini"), "[ZELVAN]\nB=3\n");
    EXPECT_EQ(NamesIn(dir.path()),
              (std::vector<std::string>{"ZVL12.ini", "conf", "new.ini", "store.ini"}));
}

struct Write {
    const char* section;
    const char* key;
    const char* value;
};

// The writes of one save held in memory leave what the same writes, each
// read and saved on its own, leave.
TEST(ProfileSession, ManyWritesSaveAsOneByOne) {
    // Starting texts a write has to fit into: nothing at all, an unterminated last line, a
    // byte-order mark with CR LF and another spelling, CR alone, and a section that occurs twice
    // with a key before the first.
    const std::string starts[] = {
        "",
        "[ZELVAN]\nA=1\n\n\n[OTHER]\nB=2",
        kBom + "; top\n[zelvan]\r\n  a = 1 \r\n\r\n",
        "[ZELVAN]\rA=1",
        "K=0\n[ZELVAN]\nX=1\n[OTHER]\n[ZELVAN]\nNEW=7\n\n",
    };
    // Later writes meet what earlier ones made: NEW is set twice, NEW2 changes the key made as
    // "new2", and T ends up empty. The key "A=B" is refused in both ways of saving.
    const Write writes[] = {
        {"ZELVAN", "A", "9"},   {"ZELVAN", "NEW", "1"},     {"OTHER", "B", "3"},
        {"THIRD", "T", "1"},    {"ZELVAN", "NEW", "2"},     {"zelvan", "new2", "x"},
        {"THIRD", "U", " q "},  {"ZELVAN", "A", "10"},      {"OTHER", "C", "\"c\""},
        {"ZELVAN", "A=B", "0"}, {"ZELVAN", "NEW2", "last"}, {"THIRD", "T", ""},
    };
    testsupport::TempDir dir;
    const std::string path = dir / "ZVL12.ini";
    for (const std::string& start : starts) {
        SCOPED_TRACE(start);
        testsupport::WriteFile(path, start);
        // Results are not checked here, because the "A=B" write is bound to give 0. The text it
        // leaves is the reference for the session below.
        for (const Write& w : writes) WriteOnce(w.section, w.key, w.value, path.c_str());
        const std::string oneByOne = testsupport::ReadFile(path);

        testsupport::WriteFile(path, start);
        platform::ProfileSession profile(path);
        for (const Write& w : writes) {
            // string_view compares the characters; comparing the bare pointers would not.
            EXPECT_EQ(profile.WritePrivateProfileStringA(w.section, w.key, w.value),
                      std::string_view(w.key) == "A=B" ? 0 : 1);
        }
        char buffer[16];
        // Asked before Save, so "last" can only come from memory.
        profile.GetPrivateProfileStringA("ZELVAN", "NEW2", "", buffer, sizeof buffer);
        EXPECT_STREQ(buffer, "last") << "reads see the session's writes";
        ASSERT_TRUE(profile.Save().ok());
        EXPECT_EQ(testsupport::ReadFile(path), oneByOne);
    }
}

// A session that was refused every write leaves the file and its folder alone.
TEST(ProfileSession, NothingTakenNothingWritten) {
    testsupport::TempDir dir;
    const std::string path = dir / "ZVL12.ini";
    testsupport::WriteFile(path, "[ZELVAN]\nA=1\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    platform::ProfileSession profile(path);
    // The file's read-only mode already refuses the write, not only the save.
    EXPECT_EQ(profile.WritePrivateProfileStringA("ZELVAN", "A", "2"), 0);
    // Saving with nothing taken counts as success, so the result of Save alone does not say that a
    // value was stored.
    EXPECT_TRUE(profile.Save().ok());
    EXPECT_EQ(testsupport::ReadFile(path), "[ZELVAN]\nA=1\n");
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"ZVL12.ini"});
}

// A value or name with a line break would turn into lines of its own.
TEST(Profile, RefusesTextsThatCannotBeReadBack) {
    testsupport::TempDir dir;
    const std::string path = dir / "ZVL12.ini";
    const std::string before = "[ZELVAN]\nA=1\n";
    testsupport::WriteFile(path, before);
    // Each row would read back as something else. "A=B" with value "1" gives the line A=B=1, which
    // reads as key A with value "B=1"; ";A" would become a comment, and "ZEL]VAN" has the closing
    // bracket inside the name. Null keys and values are refused too, not taken as a request to
    // delete.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"ZELVAN", "A", "x\n[ZELVAN]\nDOIMAGE=0"},
        {"ZELVAN", "A", "x\ry"},
        {"ZELVAN", "A=B", "1"},
        {"ZELVAN", "", "1"},
        {"ZELVAN", ";A", "1"},
        {"ZEL]VAN", "A", "1"},
        {"ZELVAN", nullptr, "1"},
        {"ZELVAN", "A", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key != nullptr ? c.key : "null key");
        // The file is not rewritten between rows, so a write wrongly taken would show in that row
        // and in the ones after it.
        EXPECT_EQ(WriteOnce(c.section, c.key, c.value, path.c_str()), 0);
        EXPECT_EQ(testsupport::ReadFile(path), before);
    }
}

}  // namespace
