/*
 * Checks what loading the settings file puts into the window. For each table row the test writes
 * ZVL12.ini into a fresh folder, or leaves it out, loads through settingstest::LoadIn and compares
 * the result with the row's expected values. The placeholder for the folder is expanded in both
 * the file text and the expected root, so rows can name paths that exist only at run time. A
 * separate test covers a backup root that is too long.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/host/hostfs.h"
#include "tests/settings/settings_window.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using settingstest::Loaded;

namespace {

// "{dir}" stands for the test's folder.
std::string InDir(std::string text, const std::string& dir) {
    // Each round searches from the start again, so the folder's own path must not contain the
    // placeholder, or the loop would not end.
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) {
        // 5 is the length of "{dir}".
        text.replace(at, 5, dir);
    }
    return text;
}

using Serials = std::vector<std::pair<std::string, uint32_t>>;

// The defaults are what a first start without a file yields, so a row names only what differs.
// Designated initializers must follow the order of the members.
struct Expected {
    std::vector<int> ticked = {};
    int32_t move = 0, doImage = 1, doFile = 1, startMin = 0, serialFilter = 0;
    std::string root = "{dir}/BACKUP";
    Serials serials = {};
};

struct LoadCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: no settings file
    Expected expected;
};

// Both spellings in the file give the same 32 bits: 4294967296 - 1062727116 = 3232240180, which is
// 0xC0A81234. Duplicates are kept.
const Serials kC0A8Twice = {{"C0A8-1234", 0xC0A81234u}, {"C0A8-1234", 0xC0A81234u}};

// A missing key and an empty one differ: without DOIMAGE the value is 1, with "DOIMAGE=" it is 0.
// Serials are ordered by their text and not by key: SER-000=-2147483647 becomes 8000-0001 and
// lands after 1234-ABCD from SER-001. With a huge count and SER-002 as the highest key, three
// entries are read, and the absent SER-000 counts as 0.
const LoadCase kLoadCases[] = {
    {"first start", std::nullopt, {}},
    {"crlf file", "[ZELVAN]\r\nDRV-02=1\r\nMOVE=1\r\n", {.ticked = {2}, .move = 1}},
    {"names in any case", "[zelvan]\ndrv-25=1\nstartMin=1\n", {.ticked = {25}, .startMin = 1}},
    {"DOIMAGE 2 kept", "[ZELVAN]\nDOIMAGE=2\n", {.doImage = 2}},
    {"DRV-05 -1 ticks F", "[ZELVAN]\nDRV-05=-1\nDRV-06=0\n", {.ticked = {5}}},
    {"numbers as the library reads them",
     "[ZELVAN]\nMOVE=abc\nDOIMAGE=\nDOFILE=12abc\nSTARTMIN= -3\nSERIALFILTER=+7\n",
     {.move = 0, .doImage = 0, .doFile = 12, .startMin = -3, .serialFilter = 7}},
    {"keys of another section ignored",
     "[OTHER]\nDOIMAGE=0\nDRV-00=1\n[ZELVAN]\nMOVE=1\n",
     {.move = 1}},
    {"signed and unsigned serial",
     "[ZELVAN]\nSERIALS=2\nSER-000=-1062727116\nSER-001=3232240180\n",
     {.serials = kC0A8Twice}},
    {"same serial twice",
     "[ZELVAN]\nSERIALS=2\nSER-000=5\nSER-001=5\n",
     {.serials = {{"0000-0005", 5}, {"0000-0005", 5}}}},
    {"sorted by text",
     "[ZELVAN]\nSERIALS=2\nSER-000=-2147483647\nSER-001=305441741\n",
     {.serials = {{"1234-ABCD", 0x1234ABCDu}, {"8000-0001", 0x80000001u}}}},
    {"stale keys beyond the count",
     "[ZELVAN]\nSERIALS=1\nSER-000=7\nSER-001=8\nSER-002=9\n",
     {.serials = {{"0000-0007", 7}}}},
    {"missing key below the count",
     "[ZELVAN]\nSERIALS=2\nSER-001=7\n",
     {.serials = {{"0000-0000", 0}, {"0000-0007", 7}}}},
    {"negative count", "[ZELVAN]\nSERIALS=-1\nSER-000=7\n", {}},
    // Past the highest serial key every entry would be the default 0: none is read.
    {"huge count, read to the highest key",
     "[ZELVAN]\nSERIALS=2147483647\nSER-002=7\nser-001=5\n",
     {.serials = {{"0000-0000", 0}, {"0000-0005", 5}, {"0000-0007", 7}}}},
    {"huge count, no key", "[ZELVAN]\nSERIALS=2147483647\n", {}},
    {"huge count, keys of other spellings and sections",
     "[ZELVAN]\nSERIALS=2147483647\nSER-000=1\nSER-0004=4\nSER-4x=4\nSER-=4\n"
     "[OTHER]\nSER-009=9\n[ZELVAN]\nSER-008=8\n",
     {.serials = {{"0000-0001", 1}}}},
    {"byte-order mark", "\xEF\xBB\xBF[ZELVAN]\nDRV-02=1\nMOVE=1\n", {.ticked = {2}, .move = 1}},
    {"cr only",
     "[ZELVAN]\rDRV-03=1\rSTARTMIN=1\rSERIALS=1\rSER-000=9\r",
     {.ticked = {3}, .startMin = 1, .serials = {{"0000-0009", 9}}}},
    {"DEFDIR empty falls back to the default", "[ZELVAN]\nDEFDIR=\n", {}},
    {"DEFDIR loses one separator", "[ZELVAN]\nDEFDIR={dir}/deep/er/\n", {.root = "{dir}/deep/er"}},
    {"DEFDIR with two separators", "[ZELVAN]\nDEFDIR={dir}/two//\n", {.root = "{dir}/two/"}},
    {"DEFDIR the file-system root falls back", "[ZELVAN]\nDEFDIR=/\n", {}},
    {"DEFDIR multi-byte", "[ZELVAN]\nDEFDIR={dir}/写真/あ/\n", {.root = "{dir}/写真/あ"}},
    {"DEFDIR quoted trailing space", "[ZELVAN]\nDEFDIR=\"{dir}/end \"\n", {.root = "{dir}/end "}},
};

class SettingsLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(SettingsLoad, LoadsIntoTheWindow) {
    const LoadCase& c = GetParam();
    testsupport::TempDir temp;
    // Resolves symbolic links, so the paths compared below are in their canonical form.
    const std::string dir = fs::canonical(temp.path()).string();
    // A row with nullopt writes nothing, which differs from an empty file.
    if (c.file) testsupport::WriteFile(dir + "/ZVL12.ini", InDir(*c.file, dir));
    const Loaded got = settingstest::LoadIn(dir);
    const Expected& want = c.expected;
    EXPECT_EQ(got.ticked, want.ticked);
    EXPECT_EQ(got.move, want.move);
    EXPECT_EQ(got.doImage, want.doImage);
    EXPECT_EQ(got.doFile, want.doFile);
    EXPECT_EQ(got.startMin, want.startMin);
    EXPECT_EQ(got.serialFilter, want.serialFilter);
    EXPECT_EQ(got.backupRoot, InDir(want.root, dir));
    EXPECT_EQ(got.serials, want.serials);
    // Locations do not depend on the file.
    EXPECT_EQ(got.iniPath, dir + "/ZVL12.ini");
    EXPECT_EQ(got.defaultRoot, dir + "/BACKUP");
    // The test itself creates no such folder, so loading must have made it, even where DEFDIR
    // names another root.
    EXPECT_TRUE(platform::IsDirectory(dir + "/BACKUP"));
    if (!got.backupRoot.empty()) {
        // The chosen root is created as well, including the folders above it, as with deep/er.
        EXPECT_TRUE(platform::IsDirectory(got.backupRoot));
    }
    // Loading never writes the file.
    EXPECT_EQ(fs::exists(dir + "/ZVL12.ini"), c.file.has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsLoad, testing::ValuesIn(kLoadCases),
                         [](const testing::TestParamInfo<LoadCase>& info) {
                             // GoogleTest does not accept spaces or punctuation in case names, so
                             // "first start" becomes "first_start". Names that differ only in such
                             // characters would collide.
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // The cast matters because isalnum is undefined for negative char
                                 // values.
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// A value longer than the read buffer is cut to 255 bytes.
TEST(SettingsLoadLimits, LongBackupRootIsCut) {
    testsupport::TempDir temp;
    const std::string dir = fs::canonical(temp.path()).string();
    // Grows by 41 bytes a step to at least 300. Short components keep each folder name within
    // file-system limits while the whole path exceeds 255.
    std::string root = dir;
    while (root.size() < 300) root += "/" + std::string(40, 'r');
    testsupport::WriteFile(dir + "/ZVL12.ini", "[ZELVAN]\nDEFDIR=" + root + "\n");
    EXPECT_EQ(settingstest::LoadIn(dir).backupRoot, root.substr(0, 255));
}

}  // namespace
