/*
 * Checks what the main window leaves in ZVL12.ini when it ends through the exit command. The table
 * cases put an optional file in a fresh folder, run the window there through SaveIn and compare
 * the whole resulting text. The other tests look at a second run, the file's time, the renames in
 * the folder, a symlinked file and an end without that command. Expected texts carry {dir} as a
 * placeholder, because the table is built before the folder exists.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drives/volumeidentity.h"
#include "tests/settings/settings_window.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Both ends are included, so DrvLines(0, 4) + DrvLines(6, 25) leaves out row 5 for a case whose
// file already holds DRV-05. Numbers are padded to two digits.
std::string DrvLines(int from, int to, std::vector<int> ticked = {}) {
    std::string text;
    for (int i = from; i <= to; ++i) {
        char line[32];
        const bool on = std::find(ticked.begin(), ticked.end(), i) != ticked.end();
        std::snprintf(line, sizeof line, "DRV-%.2d=%d\n", i, on ? 1 : 0);
        text += line;
    }
    return text;
}

// The options as saved after a start with no file. A case whose file already holds one of these
// keys spells out the others, since that key keeps its old place. Must stay defined above
// kSaveCases, which joins it in during static initialization.
const std::string kOptions = "MOVE=0\nDOIMAGE=1\nDOFILE=1\nSTARTMIN=0\nSERIALFILTER=0\n";
const std::string kDefdir = "DEFDIR={dir}/BACKUP\n";

// Expects bare \n; a \r\n passed in would come out as \r\r\n.
std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string Cr(std::string text) {
    for (char& c : text) c = c == '\n' ? '\r' : c;
    return text;
}

// The serial goes on the row AddString returns, which need not be the last one when the list
// orders its texts.
void Register(CMonitorDlg& window, uint32_t serial) {
    const int at = window.m_serialList.AddString(SerialText(serial));
    window.m_serialList.SetItemData(at, serial);
}

struct SaveCase {
    const char* name;
    std::optional<std::string> before;  // nullopt: no settings file
    // May be empty: the window then exits just as start-up left it.
    std::function<void(CMonitorDlg&)> change;
    std::string after;  // "{dir}" stands for the test's folder
};

// Keys already in [ZELVAN] keep their place and get the new value; missing ones go to the end of
// the section in the order DRV, options, SERIALS, SER, DEFDIR. In "strangers survive" MOVE=1 stays
// where it was, the new keys land before the blank line ahead of [LAST], and MOVE=7 under [OTHER]
// is left alone.
const SaveCase kSaveCases[] = {
    {"first start",
     std::nullopt,
     {},
     "[ZELVAN]\n" + DrvLines(0, 25) + kOptions + "SERIALS=0\n" + kDefdir},
    {"ticks and options", std::nullopt,
     [](CMonitorDlg& w) {
         w.m_driveList.SetCheck(0, TRUE);
         w.m_driveList.SetCheck(25, TRUE);
         w.m_moveAfterBackup = 1;
         w.m_doImage = 0;
         w.m_serialFilter = 1;
         w.m_backupRoot = "/srv/zv";
     },
     "[ZELVAN]\n" + DrvLines(0, 25, {0, 25}) +
         "MOVE=1\nDOIMAGE=0\nDOFILE=1\nSTARTMIN=0\nSERIALFILTER=1\nSERIALS=0\nDEFDIR=/srv/zv\n"},
    {"serials in ascending text order", std::nullopt,
     [](CMonitorDlg& w) {
         // Added in descending order on purpose: "1234-ABCD" sorts before "8000-0001", so it
         // becomes SER-000. The top bit of 0x80000001 makes it -2147483647 as a signed number, so
         // ordering by signed value would give the opposite result.
         Register(w, 0x80000001u);
         Register(w, 0x1234ABCDu);
     },
     "[ZELVAN]\n" + DrvLines(0, 25) + kOptions +
         "SERIALS=2\nSER-000=305441741\nSER-001=-2147483647\n" + kDefdir},
    {"unsigned serial written signed",
     "[ZELVAN]\nSERIALS=1\nSER-000=3232240180\n",
     {},
     "[ZELVAN]\nSERIALS=1\nSER-000=-1062727116\n" + DrvLines(0, 25) + kOptions + kDefdir},
    {"shrunk list leaves stale keys", "[ZELVAN]\nSERIALS=2\nSER-000=1\nSER-001=2\n",
     [](CMonitorDlg& w) { w.m_serialList.DeleteString(1); },
     "[ZELVAN]\nSERIALS=1\nSER-000=1\nSER-001=2\n" + DrvLines(0, 25) + kOptions + kDefdir},
    {"DOIMAGE 2 written back",
     "[ZELVAN]\nDOIMAGE=2\n",
     {},
     "[ZELVAN]\nDOIMAGE=2\n" + DrvLines(0, 25) +
         "MOVE=0\nDOFILE=1\nSTARTMIN=0\nSERIALFILTER=0\nSERIALS=0\n" + kDefdir},
    {"DRV-05 -1 saved as 1",
     "[ZELVAN]\nDRV-05=-1\n",
     {},
     "[ZELVAN]\nDRV-05=1\n" + DrvLines(0, 4) + DrvLines(6, 25) + kOptions + "SERIALS=0\n" +
         kDefdir},
    {"empty DEFDIR saved as the default root",
     "[ZELVAN]\nDEFDIR=\n",
     {},
     "[ZELVAN]\n" + kDefdir + DrvLines(0, 25) + kOptions + "SERIALS=0\n"},
    {"strangers survive",
     "; mine\n[OTHER]\nX=1\nMOVE=7\n[ZELVAN]\n; note\nFOO = bar \nMOVE=1\n\n[LAST]\nY=2",
     {},
     "; mine\n[OTHER]\nX=1\nMOVE=7\n[ZELVAN]\n; note\nFOO = bar \nMOVE=1\n" + DrvLines(0, 25) +
         "DOIMAGE=1\nDOFILE=1\nSTARTMIN=0\nSERIALFILTER=0\nSERIALS=0\n" + kDefdir +
         "\n[LAST]\nY=2"},
    {"byte-order mark kept",
     "\xEF\xBB\xBF[ZELVAN]\nMOVE=1\n",
     {},
     "\xEF\xBB\xBF[ZELVAN]\nMOVE=1\n" + DrvLines(0, 25) +
         "DOIMAGE=1\nDOFILE=1\nSTARTMIN=0\nSERIALFILTER=0\nSERIALS=0\n" + kDefdir},
    {"cr-only file stays cr only",
     Cr("[ZELVAN]\nSTARTMIN=1\n"),
     {},
     Cr("[ZELVAN]\nSTARTMIN=1\n" + DrvLines(0, 25) +
        "MOVE=0\nDOIMAGE=1\nDOFILE=1\nSERIALFILTER=0\nSERIALS=0\n" + kDefdir)},
    {"crlf file stays crlf",
     Crlf("[ZELVAN]\nSTARTMIN=1\n"),
     {},
     Crlf("[ZELVAN]\nSTARTMIN=1\n" + DrvLines(0, 25) +
          "MOVE=0\nDOIMAGE=1\nDOFILE=1\nSERIALFILTER=0\nSERIALS=0\n" + kDefdir)},
};

// Searches from the start again after each replacement, so dir must not contain "{dir}" itself or
// the loop would not end. The 5 is the placeholder's length.
std::string InDir(std::string text, const std::string& dir) {
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) {
        text.replace(at, 5, dir);
    }
    return text;
}

class SettingsSave : public testing::TestWithParam<SaveCase> {};

TEST_P(SettingsSave, WritesTheFile) {
    const SaveCase& c = GetParam();
    testsupport::TempDir temp;
    // Links in the temp path are resolved, which is the form getcwd reports for a current
    // directory.
    const std::string dir = fs::canonical(temp.path()).string();
    if (c.before) testsupport::WriteFile(dir + "/ZVL12.ini", *c.before);
    EXPECT_EQ(settingstest::SaveIn(dir, c.change), InDir(c.after, dir));
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsSave, testing::ValuesIn(kSaveCases),
                         [](const testing::TestParamInfo<SaveCase>& info) {
                             // GoogleTest accepts just letters, digits and underscores here, and
                             // the names must stay distinct: "DRV-05 -1 saved as 1" turns into
                             // DRV_05__1_saved_as_1.
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // isalnum is undefined for negative values, which a plain char
                                 // can hold.
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// What one run saves, the next run loads.
TEST(SettingsRoundTrip, NextStartSeesWhatTheExitSaved) {
    testsupport::TempDir temp;
    const std::string dir = fs::canonical(temp.path()).string();
    settingstest::SaveIn(dir, [&](CMonitorDlg& w) {
        w.m_driveList.SetCheck(4, TRUE);
        w.m_doFile = 0;
        w.m_startMinimized = 1;
        w.m_backupRoot = dir + "/elsewhere/あ";
        Register(w, 0xC0A81234u);
        Register(w, 0x00000001u);
    });
    // This run ends without the exit command, so it reads the file and does not save over it.
    const settingstest::Loaded got = settingstest::LoadIn(dir);
    EXPECT_EQ(got.ticked, std::vector<int>{4});
    EXPECT_EQ(got.doFile, 0);
    EXPECT_EQ(got.startMin, 1);
    EXPECT_EQ(got.backupRoot, dir + "/elsewhere/あ");
    EXPECT_TRUE(fs::is_directory(dir + "/elsewhere/あ"));
    // Ascending text order, although the larger serial was registered first.
    const std::vector<std::pair<std::string, uint32_t>> serials = {{"0000-0001", 1},
                                                                   {"C0A8-1234", 0xC0A81234u}};
    EXPECT_EQ(got.serials, serials);
}

// The exit writes the file even when it changes nothing in it.
TEST(SettingsRoundTrip, ExitWritesTheFileEvenWhenNothingChanged) {
    testsupport::TempDir temp;
    const std::string dir = fs::canonical(temp.path()).string();
    const std::string ini = dir + "/ZVL12.ini";
    settingstest::SaveIn(dir, [](CMonitorDlg&) {});
    const std::string first = testsupport::ReadFile(ini);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    // Backdating by a day makes a rewrite visible without a sleep, even where file times are
    // coarse.
    fs::last_write_time(ini, old);
    settingstest::SaveIn(dir, [](CMonitorDlg&) {});
    EXPECT_EQ(testsupport::ReadFile(ini), first);
    // A rewritten file is dated about old + 24 h and passes; an untouched one still has old and
    // fails. The hour between is slack.
    EXPECT_GT(fs::last_write_time(ini), old + std::chrono::hours(23));
}

// Files made in a folder and renames onto one name, counted by inotify.
class FolderEvents {
  public:
    // Counting starts here, so construct this before the run to be watched. Non-blocking mode lets
    // Take stop at an empty queue instead of hanging.
    FolderEvents(const std::string& dir, std::string name)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_name(std::move(name)) {
        EXPECT_GE(inotify_add_watch(m_fd, dir.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    }
    ~FolderEvents() { close(m_fd); }
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    // Files (not folders) created, and renames onto the name, since the last call.
    std::pair<int, int> Take() {
        int created = 0, renamedOnto = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        // One read may return several events, and read gives -1 once the queue is empty, which
        // ends the loop.
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_CREATE) && !(event->mask & IN_ISDIR)) ++created;
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && m_name == event->name) {
                    ++renamedOnto;
                }
                // Records vary in size: len counts the name with its padding and is 0 when there
                // is no name.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return {created, renamedOnto};
    }

  private:
    int m_fd;
    std::string m_name;
};

// The exit puts the whole file in place by one rename, new or replaced.
TEST(SettingsRoundTrip, ExitReplacesTheFileOnce) {
    testsupport::TempDir temp;
    const std::string dir = fs::canonical(temp.path()).string();
    FolderEvents events(dir, "ZVL12.ini");
    settingstest::SaveIn(dir, [](CMonitorDlg& w) { Register(w, 7); });
    // One temporary file created and one rename onto the name. Writing in place would give (1, 0)
    // here and (0, 0) on the second exit. The BACKUP folder is not counted, being a directory.
    EXPECT_EQ(events.Take(), std::make_pair(1, 1)) << "first exit";
    settingstest::SaveIn(dir, [](CMonitorDlg& w) { Register(w, 8); });
    EXPECT_EQ(events.Take(), std::make_pair(1, 1)) << "exit over an existing file";
    EXPECT_EQ(testsupport::NamesIn(dir), (std::vector<std::string>{"BACKUP", "ZVL12.ini"}));
}

// A settings file that is a link stays one; what it points to is written.
TEST(SettingsRoundTrip, LinkedFileIsWrittenThrough) {
    testsupport::TempDir temp;
    const std::string dir = fs::canonical(temp.path()).string();
    fs::create_directory(dir + "/conf");
    testsupport::WriteFile(dir + "/conf/zelvan.ini", "[ZELVAN]\nDOFILE=0\n");
    // A relative link target is resolved from the link's own folder.
    fs::create_symlink("conf/zelvan.ini", dir + "/ZVL12.ini");
    settingstest::SaveIn(dir);
    // A rename onto ZVL12.ini itself would have put a plain file in the link's place.
    EXPECT_TRUE(fs::is_symlink(dir + "/ZVL12.ini"));
    EXPECT_EQ(testsupport::ReadFile(dir + "/conf/zelvan.ini"),
              "[ZELVAN]\nDOFILE=0\n" + DrvLines(0, 25) +
                  "MOVE=0\nDOIMAGE=1\nSTARTMIN=0\nSERIALFILTER=0\nSERIALS=0\nDEFDIR=" + dir +
                  "/BACKUP\n");
    EXPECT_EQ(testsupport::NamesIn(dir + "/conf"), std::vector<std::string>{"zelvan.ini"});
}

// Ending the window any other way than by the exit command saves nothing.
TEST(SettingsRoundTrip, OnlyTheExitCommandSaves) {
    testsupport::TempDir temp;
    const std::string dir = fs::canonical(temp.path()).string();
    settingstest::RunWindowIn(
        dir, [](CMonitorDlg& w) { w.m_doImage = 0; }, false);
    EXPECT_FALSE(fs::exists(dir + "/ZVL12.ini"));
}

}  // namespace
