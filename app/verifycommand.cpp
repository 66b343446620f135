/*
 * Checks backed-up files against their checksum lists and reports the outcome as text and exit
 * status. VerifyBackups finds the lists, ReadLists loads them all, and CheckOne then takes the
 * files one at a time. A single Tally passes through these steps and gathers the counts that
 * decide the result. Findings go to standard output and the progress line to standard error, so
 * redirected results stay free of it.
 */
#include "app/verifycommand.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/copy/checksumlist.h"
#include "platform/session/terminal.h"
#include "platform/sys/clock.h"

namespace {

constexpr int kAllEqual = 0;
constexpr int kNotAllEqual = 1;
constexpr uint32_t kProgressEveryMs = 200;

struct ListToCheck {
    std::string folder;
    std::vector<platform::ChecksumLine> lines;
};

// checked is the sum of equal, differs, missing and unreadable. Lists that could not be read count
// only in badLists, and their files are not in total.
struct Tally {
    size_t checked = 0, equal = 0, differs = 0, missing = 0, unreadable = 0, badLists = 0;
    size_t total = 0;
    bool progress = false;
    uint32_t shownAt = 0;
};

// The folder that the list's entries are relative to: "a/b/list" gives "a/b", "/list" gives "/",
// and a bare "list" gives ".".
std::string FolderOf(const std::string& list) {
    const size_t slash = list.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : list.substr(0, slash);
}

void ShowProgress(Tally& tally, bool last) {
    if (!tally.progress) return;
    const uint32_t now = platform::GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0xD0 is 224
    // ms, so the line is drawn again.
    if (!last && now - tally.shownAt < kProgressEveryMs) return;
    tally.shownAt = now;
    std::fprintf(stderr, "\r確認中 %zu / %zu ファイル", tally.checked, tally.total);
    if (last) std::fputs("\r\033[K", stderr);
}

// The lists read whole first, so that the progress knows the total.
std::vector<ListToCheck> ReadLists(const std::vector<std::string>& paths, Tally& tally) {
    std::vector<ListToCheck> lists;
    for (const std::string& path : paths) {
        auto lines = platform::ReadChecksumList(path);
        if (!lines) {
            ++tally.badLists;
            // Error 0 stands for the list as a whole, any other value for the line that failed.
            // Either way the remaining lists are still checked.
            if (lines.error() == 0) {
                std::printf("チェックサムリスト %s を読み取れません\n", path.c_str());
            } else {
                std::printf("チェックサムリスト %s の %zu 行目を読み取れません\n", path.c_str(),
                            lines.error());
            }
            continue;
        }
        tally.total += lines->size();
        lists.push_back({FolderOf(path), std::move(*lines)});
    }
    return lists;
}

void CheckOne(const ListToCheck& list, const platform::ChecksumLine& line, Tally& tally) {
    const std::string path = list.folder + "/" + line.path;
    const char* said = nullptr;
    switch (platform::CheckListedFile(list.folder, line)) {
        case platform::ListedState::Equal:
            ++tally.equal;
            break;
        case platform::ListedState::Differs:
            ++tally.differs;
            said = "一致しません";
            break;
        case platform::ListedState::Missing:
            ++tally.missing;
            said = "ありません";
            break;
        case platform::ListedState::Unreadable:
            ++tally.unreadable;
            said = "読み取れません";
            break;
    }
    ++tally.checked;
    if (said != nullptr) {
        // The progress line has no line end, so it is wiped before the finding is printed. The
        // flush below puts the finding out before the progress is drawn again.
        if (tally.progress) std::fputs("\r\033[K", stderr);
        std::printf("%s: %s\n", said, path.c_str());
        std::fflush(stdout);
    }
    ShowProgress(tally, false);
}

}  // namespace

int VerifyBackups(const std::string& path) {
    auto paths = platform::FindChecksumLists(path);
    if (!paths) {
        std::printf("%s を確認できません\n%s\n", path.c_str(),
                    platform::DescribeHostError(paths.error()).c_str());
        return kNotAllEqual;
    }
    // With no list nothing has been verified, so this must not end with status 0.
    if (paths->empty()) {
        std::printf("%s にはチェックサムリストがありません\n", path.c_str());
        return kNotAllEqual;
    }
    Tally tally;
    tally.progress = platform::StandardErrorIsTerminal();
    const std::vector<ListToCheck> lists = ReadLists(*paths, tally);
    for (const ListToCheck& list : lists) {
        for (const platform::ChecksumLine& line : list.lines) CheckOne(list, line, tally);
    }
    ShowProgress(tally, true);
    std::printf(
        "チェックサムリスト %zu 個、ファイル %zu 個を確認しました: 一致 %zu 個、不一致 %zu "
        "個、欠落 %zu 個、読み取り不可 %zu 個\n",
        paths->size(), tally.checked, tally.equal, tally.differs, tally.missing, tally.unreadable);
    // badLists is needed besides the counts, since a skipped list adds nothing to checked. With
    // ten equal files and one unreadable list, 10 equals 10, yet the status is 1.
    const bool good = tally.equal == tally.checked && tally.badLists == 0;
    std::puts(good ? "すべてのファイルがリストどおりです" : "リストどおりでないファイルがあります");
    return good ? kAllEqual : kNotAllEqual;
}
