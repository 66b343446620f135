/*
 * Checks CreateFolderChain by calling it in a temporary folder and comparing the tree found there
 * afterwards. A table covers the shapes of path, a second test covers existing content and a file
 * in the way, and the last tests the length limit from both sides. The function's effect is judged
 * by the disk alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/folderchain.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Every path below root, relative to it, sorted.
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        paths.push_back(fs::relative(entry.path(), root).string());
    }
    // Directory iteration has no fixed order, so the lists are comparable only once sorted.
    std::sort(paths.begin(), paths.end());
    return paths;
}

struct ChainCase {
    const char* name;
    std::string path;               // "{dir}" stands for the test's folder; else relative to it
    std::vector<std::string> tree;  // what is there afterwards
};

std::string InDir(std::string text, const std::string& dir) {
    // The marker is 5 characters long; a text without it is returned as it is.
    const std::size_t at = text.find("{dir}");
    return at == std::string::npos ? text : text.replace(at, 5, dir);
}

TEST(CreateFolderChain, CreatesEachLevel) {
    // A path without any separator is expected to create nothing, although "rel/x/y" does create
    // its last name.
    const ChainCase cases[] = {
        // The first level asked for is the empty text, which fails quietly.
        {"absolute", "{dir}/a/b/c", {"a", "a/b", "a/b/c"}},
        {"relative", "rel/x/y", {"rel", "rel/x", "rel/x/y"}},
        {"trailing separator", "{dir}/t/u/", {"t", "t/u"}},
        {"double separator", "{dir}/d//e", {"d", "d/e"}},
        {"multi-byte names", "{dir}/あ/\xC3\x80/日本", {"あ", "あ/À", "あ/À/日本"}},
        {"one name creates nothing", "single", {}},
        {"empty path", "", {}},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir temp;
        const std::string dir = fs::canonical(temp.path()).string();
        // The relative case resolves against the current directory, so that has to be the folder
        // whose tree is checked.
        testsupport::ScopedChdir here(dir);
        CreateFolderChain(InDir(c.path, dir));
        EXPECT_EQ(Tree(dir), c.tree);
        // Tree lists files as well as folders, so the kind is checked separately.
        for (const std::string& p : c.tree) EXPECT_TRUE(fs::is_directory(fs::path(dir) / p)) << p;
    }
}

TEST(CreateFolderChain, LeavesWhatIsThereAndSkipsWhatBlocks) {
    testsupport::TempDir temp;
    const std::string dir = fs::canonical(temp.path()).string();
    fs::create_directories(dir + "/keep/sub");
    testsupport::WriteFile(dir + "/keep/sub/file.txt", "data");
    testsupport::WriteFile(dir + "/blocker", "not a folder");
    CreateFolderChain(dir + "/keep/sub/new");
    // Nothing can exist below a regular file, so neither x nor y may appear in the tree.
    CreateFolderChain(dir + "/blocker/x/y");
    const std::vector<std::string> tree = {"blocker", "keep", "keep/sub", "keep/sub/file.txt",
                                           "keep/sub/new"};
    EXPECT_EQ(Tree(dir), tree);
    EXPECT_EQ(testsupport::ReadFile(dir + "/keep/sub/file.txt"), "data");
    EXPECT_EQ(testsupport::ReadFile(dir + "/blocker"), "not a folder");
}

// Builds dir/ddd.../ddd of exactly length bytes.
std::string PathOfLength(const std::string& dir, std::size_t length) {
    // Each round adds 201 bytes, and the last name fills the rest with at most 200, short enough
    // for one file name. With a dir of 20 bytes and length 2080, ten rounds reach 2030 and the
    // last name has 49 bytes: 2030 + 1 + 49 = 2080.
    std::string path = dir;
    while (path.size() + 201 < length) path += "/" + std::string(200, 'd');
    path += "/" + std::string(length - path.size() - 1, 'e');
    return path;
}

TEST(CreateFolderChain, OverLongPathIsRefused) {
    testsupport::TempDir temp;
    const std::string dir = fs::canonical(temp.path()).string();
    CreateFolderChain(PathOfLength(dir, 2080));
    // An empty tree shows that the path is refused as a whole, before even its short leading
    // levels are made. This check must precede the 2079-byte call, which fills the same folder.
    EXPECT_TRUE(Tree(dir).empty());
    const std::string longest = PathOfLength(dir, 2079);
    CreateFolderChain(longest);
    EXPECT_TRUE(fs::is_directory(longest));
}

}  // namespace
