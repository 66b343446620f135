#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Volumes for the file backup tests, made with mkfs.fat and mtools, and the
// independent views of them (mcopy -s, diff -r, fsck.fat -n) the tests compare.
namespace filebackuptest {

constexpr int64_t kFolder = -1;

struct Entry {
    std::string path;        // below the root, with '/'
    int64_t size = kFolder;  // kFolder for a folder
    std::string attributes;  // mattrib flags, e.g. "+h +s"
};

// Bytes that differ per name, so that a misplaced copy shows in a diff.
std::string Pattern(const std::string& seed, uint64_t size);
// Writes the entries in order; work is a scratch folder on the host.
void BuildVolume(const std::string& image, const std::string& work,
                 const std::vector<Entry>& entries);
// Adds `name` in the root, laid out in two cluster runs with other data between.
void AddFragmentedFile(const std::string& image, const std::string& work, const std::string& name);
uint64_t FreeBytes(const std::string& image);

// The volume's whole tree as mcopy -s extracts it (times kept).
void Extract(const std::string& image, const std::string& outDir);
// diff -r output; empty when the trees are equal.
std::string DiffTrees(const std::string& a, const std::string& b);
// fsck.fat -n output; empty when it found nothing wrong.
std::string FsckProblems(const std::string& image);

// `xxhsum -c` of every checksum list below dir, each run in its list's
// folder: status 0 when every list checks; the output names what failed.
struct ListCheck {
    int status = 0;
    int lists = 0;
    std::string output;
};
ListCheck XxhsumCheckAll(const std::string& dir);

// Relative paths below dir, sorted.
std::vector<std::string> ListFiles(const std::string& dir);
std::vector<std::string> ListFolders(const std::string& dir);
// Relative path -> last-write time in seconds.
std::map<std::string, int64_t> FileTimes(const std::string& dir);
// The only entry of dir ("" when there are none or several).
std::string OnlyEntry(const std::string& dir);

}  // namespace filebackuptest
