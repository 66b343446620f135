// A mounted volume's tree as the file backup walks it, over a plain folder:
// what is listed, copied and deleted, and what taking a name's place meanwhile does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/copy/copybatch.h"
#include "platform/host/hostfs.h"
#include "platform/tree/mountedtree.h"
#include "platform/tree/treesearch.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using platform::FileError;
using platform::FindData;

namespace {

// A plain folder holding "sub" and "a.txt", opened as a MountedTree. A failed Open leaves tree
// null, and List and At use it unchecked, so each test asserts it first.
struct Tree {
    testsupport::TempDir dir;
    // Declared after dir, which its initializer reads. The tree is a folder below dir, so copies
    // made directly in dir stay outside what is searched.
    std::string root = dir / "tree";
    std::shared_ptr<const void> session = std::make_shared<char>(0);
    std::unique_ptr<platform::MountedTree> tree;
    size_t unsafe = 0;

    explicit Tree(const std::string& label = "") {
        fs::create_directories(root + "/sub");
        testsupport::WriteFile(root + "/a.txt", "the card's file");
        auto opened = platform::MountedTree::Open(root, label);
        if (opened) tree = std::move(*opened);
    }
    // Every entry the search of the folder reports, in order.
    std::vector<FindData> List(const std::vector<std::string>& parts) {
        std::vector<FindData> all;
        FindData found;
        platform::SearchHandle search = tree->Search(parts, found, session, &unsafe);
        // Search itself fills found with the first entry, so the loop stores before it calls Next.
        // A null handle means nothing to report and gives an empty list.
        for (bool more = static_cast<bool>(search); more; more = search->Next(found)) {
            all.push_back(found);
        }
        return all;
    }
    // A search of the root that has just reported `name`.
    platform::SearchHandle At(const std::string& name, FindData& found) {
        platform::SearchHandle search = tree->Search({}, found, session, &unsafe);
        // Ends with the search standing on the entry and found holding it, or with a null handle
        // when the name does not come up.
        while (search && found.name != name) {
            if (!search->Next(found)) search.reset();
        }
        return search;
    }
    const platform::TreeSearch& Of(const platform::SearchHandle& search) {
        // A cast to a reference throws on a wrong type instead of giving null. The result is valid
        // only as long as the handle lives.
        return dynamic_cast<const platform::TreeSearch&>(*search);
    }
};

std::vector<std::string> NamesOf(const std::vector<FindData>& entries) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const FindData& e : entries) names.push_back(e.name);
    // Sorted because a directory returns its names in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MountedTree, ListsOnlyTheFilesAndFoldersOfItsFileSystem) {
    Tree t("LABEL");
    ASSERT_TRUE(t.tree);
    fs::create_symlink("a.txt", t.root + "/link");
    fs::create_symlink("sub", t.root + "/folderlink");
    ASSERT_EQ(mkfifo((t.root + "/fifo").c_str(), 0600), 0);
    testsupport::WriteFile(t.root + "/back\\slash", "x");
    testsupport::WriteFile(t.root + "/line\nbreak", "x");
    // This name equals the label given to Tree. Left out of the root's listing, it must still
    // appear in "sub", where the same name is an ordinary file.
    testsupport::WriteFile(t.root + "/LABEL", "");
    testsupport::WriteFile(t.root + "/sub/LABEL", "");
    testsupport::WriteFile(t.root + "/sub/locked.txt", "12345");
    ASSERT_EQ(chmod((t.root + "/sub/locked.txt").c_str(), 0444), 0);

    const std::vector<FindData> root = t.List({});
    EXPECT_EQ(NamesOf(root), (std::vector<std::string>{"a.txt", "sub"}));
    // Six of the entries made above are missing from the root's listing, yet only two of them are
    // counted. Checked before another search is handed the same counter.
    EXPECT_EQ(t.unsafe, 2u);
    const std::vector<FindData> sub = t.List({"sub"});
    // Asserted before indexing. A subfolder reports "." and ".." first, while the root reports
    // neither.
    ASSERT_EQ(sub.size(), 4u);
    EXPECT_EQ(sub[0].name, ".");
    EXPECT_EQ(sub[1].name, "..");
    EXPECT_EQ(NamesOf(sub), (std::vector<std::string>{".", "..", "LABEL", "locked.txt"}))
        << "only the root holds the label";
    // A folder is known by its inode, a file by its place: distinct, and the
    // same at the next listing.
    std::set<uint64_t> places;
    const std::vector<FindData> again = t.List({});
    for (size_t k = 0; k < root.size(); ++k) {
        const FindData& e = root[k];
        struct stat st {};
        ASSERT_EQ(lstat((t.root + "/" + e.name).c_str(), &st), 0);
        if (S_ISDIR(st.st_mode)) {
            EXPECT_EQ(e.entryOffset, st.st_ino);
        }
        // insert gives false for a value already present, so two entries sharing a place would
        // fail here.
        EXPECT_TRUE(places.insert(e.entryOffset).second) << e.name;
        // at() throws if the second listing is shorter, which keeps the plain index on the next
        // line in range.
        ASSERT_EQ(again.at(k).name, e.name);
        EXPECT_EQ(again[k].entryOffset, e.entryOffset) << e.name;
        EXPECT_EQ(e.lastWriteTime, st.st_mtime);
        EXPECT_EQ((e.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0, S_ISDIR(st.st_mode));
        // A folder reports size 0, whatever st_size the host gives it.
        EXPECT_EQ(e.size, S_ISDIR(st.st_mode) ? 0u : static_cast<uint64_t>(st.st_size));
    }
    for (const FindData& e : sub) {
        // Mode 0444 set above is what makes locked.txt read-only; the folders and the writable
        // file must not carry the flag.
        EXPECT_EQ((e.attributes & platform::FILE_ATTRIBUTE_READONLY) != 0, e.name == "locked.txt");
    }
    EXPECT_TRUE(t.List({"link"}).empty()) << "a link is no folder to search";
    EXPECT_TRUE(t.List({"folderlink"}).empty());
    EXPECT_TRUE(t.List({".."}).empty());
}

// What takes the listed file's place between the search and the copy or delete.
struct SwapCase {
    const char* name;
    // Runs after the search has reported the file, with the file's full path.
    std::function<void(const std::string& path)> swap;
    bool same;  // still the listed file: copied and deleted
};

// gtest finds this by argument-dependent lookup and prints the name; without it a failure would
// show the struct's raw bytes.
void PrintTo(const SwapCase& c, std::ostream* os) {
    *os << c.name;
}

const SwapCase kSwaps[] = {
    {"Nothing", [](const std::string&) {}, true},
    {"ALinkToAnotherFile",
     [](const std::string& path) {
         fs::remove(path);
         fs::create_symlink("/etc/hostname", path);
     },
     false},
    {"AFifo",
     [](const std::string& path) {
         fs::remove(path);
         ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
     },
     false},
    {"AnotherFileOfTheSameName",
     [](const std::string& path) {
         // Made while the listed one still exists, so it cannot take its inode.
         testsupport::WriteFile(path + ".new", "the card's file");
         // Name, bytes and size of 15 match the listed file, but the write time is now instead of
         // 1500000000 and the inode differs, so it counts as another file.
         fs::rename(path + ".new", path);
     },
     false},
    // As FUSE shows a file again after it forgot it: the same file, a new inode.
    {"TheSameFileUnderANewInode",
     [](const std::string& path) {
         fs::copy_file(path, path + ".new");
         // copy_file does not carry the write time over. Set to the value the test gave the listed
         // file, it leaves the inode as the difference, and that alone must not refuse the file.
         ASSERT_TRUE(platform::SetLastWriteTime(path + ".new", 1500000000).ok());
         fs::rename(path + ".new", path);
     },
     true},
    {"AFolder",
     [](const std::string& path) {
         fs::remove(path);
         fs::create_directory(path);
     },
     false},
};

class MountedTreeSwap : public testing::TestWithParam<SwapCase> {};

TEST_P(MountedTreeSwap, CopiesAndDeletesOnlyTheListedFile) {
    Tree t;
    ASSERT_TRUE(t.tree);
    const std::string path = t.root + "/a.txt";
    // A fixed time in the past, so that a file made during the swap cannot match it by chance.
    ASSERT_TRUE(platform::SetLastWriteTime(path, 1500000000).ok());
    FindData found;
    const platform::SearchHandle search = t.At("a.txt", found);
    ASSERT_TRUE(search);
    // The search has already reported the file, so found and the handle describe it as it was,
    // while the path now leads to whatever the swap put there.
    GetParam().swap(path);

    const std::string copy = t.dir / "copy.txt";
    auto copied = t.tree->Copy(t.Of(search), found, copy, false, nullptr);
    EXPECT_EQ(copied.ok(), GetParam().same);
    if (GetParam().same) {
        EXPECT_TRUE(copied->complete && copied->verified);
        EXPECT_EQ(testsupport::ReadFile(copy), "the card's file");
        struct stat st {};
        ASSERT_EQ(stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, 1500000000);
    } else {
        EXPECT_EQ(copied.error(), FileError::NotFound);
        // A refused copy must not leave a file, not even an empty one, under the destination name.
        EXPECT_FALSE(fs::exists(copy));
    }
    auto deleted = t.tree->Delete(t.Of(search), found);
    EXPECT_EQ(deleted.ok(), GetParam().same);
    // symlink_status does not follow a link, so a link in the file's place counts by itself. What
    // took the place must survive the refused delete.
    EXPECT_EQ(fs::exists(fs::symlink_status(path)), !GetParam().same);
    // In the link case this shows that the delete did not reach through to the link's target.
    EXPECT_TRUE(fs::exists("/etc/hostname"));
}

INSTANTIATE_TEST_SUITE_P(Cases, MountedTreeSwap, testing::ValuesIn(kSwaps),
                         [](const auto& info) { return std::string(info.param.name); });

// A file changed since it was listed, or read-only, is not deleted.
TEST(MountedTree, DeleteKeepsAChangedOrReadOnlyFile) {
    Tree t;
    ASSERT_TRUE(t.tree);
    testsupport::WriteFile(t.root + "/locked.txt", "kept");
    ASSERT_EQ(chmod((t.root + "/locked.txt").c_str(), 0444), 0);
    FindData a, locked;
    // Two searches are open at once, each with its own FindData, since Delete needs the handle and
    // the entry that belong together.
    const platform::SearchHandle atA = t.At("a.txt", a);
    const platform::SearchHandle atLocked = t.At("locked.txt", locked);
    ASSERT_TRUE(atA && atLocked);
    // Written in place, so the inode stays and only the size tells.
    fs::resize_file(t.root + "/a.txt", a.size + 1);

    EXPECT_EQ(t.tree->Delete(t.Of(atA), a).error(), FileError::NotFound);
    EXPECT_EQ(t.tree->Delete(t.Of(atLocked), locked).error(), FileError::ReadOnly);
    EXPECT_TRUE(fs::exists(t.root + "/a.txt"));
    EXPECT_TRUE(fs::exists(t.root + "/locked.txt"));
}

// Copies left to the writeback, published as soon as made, are whole too.
TEST(MountedTree, LargeCopyIntoABatchIsWhole) {
    Tree t;
    ASSERT_TRUE(t.tree);
    // 3145745 bytes: the 17 beyond 3 MiB make the last 4096-byte block a partial one.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    // i * 7 alone repeats every 256 bytes, so all blocks would look alike. Adding i / 4096 shifts
    // each block: byte 0 is 0, byte 4096 is 1, and a block copied to its neighbour's place shows.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    testsupport::WriteFile(t.root + "/big.bin", bytes);
    for (auto durability :
         {platform::CopyDurability::Writeback, platform::CopyDurability::StableStorage}) {
        FindData found;
        const platform::SearchHandle search = t.At("big.bin", found);
        ASSERT_TRUE(search);
        const std::string copy = t.dir / "big.copy";
        // The second round uses the same name, so the first round's copy must go; in the first
        // round there is nothing to remove, which is no error.
        fs::remove(copy);
        platform::CopyBatch batch(durability);
        auto copied = t.tree->Copy(t.Of(search), found, copy, false, &batch);
        ASSERT_TRUE(copied.ok());
        EXPECT_TRUE(copied->complete);
        EXPECT_EQ(copied->bytes, bytes.size());
        // The batch is finished after the copy was handed to it and before the bytes are compared.
        ASSERT_TRUE(batch.Finish(t.dir.path()));
        EXPECT_EQ(testsupport::ReadFile(copy), bytes);
        if (durability == platform::CopyDurability::StableStorage) {
            // Reading back is asked only for StableStorage, with the result Copy returned for this
            // same file.
            EXPECT_TRUE(platform::ReadsBackEqual(copy, *copied));
        }
    }
}

}  // namespace
