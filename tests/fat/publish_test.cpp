// What holds a copy's name when the copy is published, not when it began,
// decides whether it may be replaced: a read-only file or a folder that
// appears meanwhile stays, and the copy fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <sys/stat.h>

#include "platform/copy/copybatch.h"
#include "platform/copy/hostcopy.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostfs.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using platform::CopyBatch;
using platform::CopyDurability;
using platform::FileError;
using platform::fat::HostCopy;

namespace {

// What is put under the copy's name after the copy has begun and before it is published.
enum class Occupant { Nothing, ReadOnlyFile, WritableFile, Folder };
// How the copy gets its name: by its own Commit, or through a CopyBatch of stable-storage or of
// writeback durability.
enum class Way { Commit, HeldForStableStorage, Writeback };

struct RaceCase {
    const char* name;
    Occupant occupant;
    Way way;
    // Whether even a writable file under the name must stop the copy.
    bool failIfExists;
    bool published;   // the new copy holds the name afterwards
    // Means nothing where published is true. For HeldForStableStorage it is not compared either,
    // as only the batch's yes or no is checked there.
    FileError error;  // Commit's error when not published
};

// gtest finds this by argument lookup, so it must stay in the namespace of RaceCase; without it a
// failure would print the struct as raw bytes.
void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr int64_t kStamp = 1557146096;

void Occupy(const std::string& path, Occupant occupant) {
    if (occupant == Occupant::Nothing) return;
    if (occupant == Occupant::Folder) {
        fs::create_directory(path);
        // The file inside lets the test see afterwards that the folder was left with its contents.
        testsupport::WriteFile(path + "/inside", "kept");
        return;
    }
    testsupport::WriteFile(path, "old");
    if (occupant == Occupant::ReadOnlyFile) {
        // The mode is changed after the write, since a file that is already read-only could not be
        // opened for writing by an ordinary user. A failed ASSERT leaves only this function, and
        // the caller goes on.
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    }
}

// Seals, hands to a batch of that durability and finishes it: whether all
// went in place. A copy left to the writeback brings its own error back.
platform::Result<bool, FileError> PublishThroughBatch(std::unique_ptr<HostCopy> copy,
                                                      CopyDurability durability,
                                                      const std::string& root) {
    CopyBatch batch(durability);
    const bool stable = durability == CopyDurability::StableStorage;
    // Sealing comes before the batch takes the copy, and is told whether this batch is one for
    // stable storage.
    if (!copy->Seal(kStamp, false, stable)) return FileError::HostIo;
    // The copy is moved into the batch, so from here on its outcome can be learnt only from Hold
    // and Finish.
    auto held = batch.Hold(std::move(copy), 0);
    // Finish runs even when Hold has failed, but then Hold's error is what the caller gets. A
    // Finish that fails comes back as a result that is ok and holds false, so callers must look at
    // both.
    const bool finished = batch.Finish(root);
    if (!held) return held.error();
    return finished;
}

class PublishRace : public testing::TestWithParam<RaceCase> {};

TEST_P(PublishRace, NameTakenAfterTheCopyBegan) {
    const RaceCase& c = GetParam();
    testsupport::TempDir dest;
    const std::string path = dest / "PHOTO.JPG";
    // As the copy of a file backup makes it: a copy left to the writeback
    // unnamed, made and named in its folder held open.
    const auto naming = c.way == Way::Writeback ? platform::HostWriter::Naming::Unnamed
                                                : platform::HostWriter::Naming::Temporary;
    std::shared_ptr<const platform::HostFolder> folder;
    if (c.way == Way::Writeback) {
        auto opened = platform::HostFolder::Open(dest.path());
        ASSERT_TRUE(opened.ok());
        folder = std::move(opened.value());
    }
    // The folder is still empty here, so Begin must succeed even with failIfExists set. That
    // leaves the decision to the publish, which is what these cases are about.
    auto begun = HostCopy::Begin(path, c.failIfExists, naming, folder);
    ASSERT_TRUE(begun.ok()) << "the name was free when the copy began";
    std::unique_ptr<HostCopy> copy = std::move(*begun);
    const std::string data = "new copy";
    ASSERT_TRUE(copy->Write(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    // The name is taken after the data is written and before the publish: any check that Begin
    // made is out of date by now.
    Occupy(path, c.occupant);

    if (c.way == Way::Commit) {
        auto committed = copy->Commit(kStamp, false);
        EXPECT_EQ(committed.ok(), c.published);
        if (!committed) {
            EXPECT_EQ(committed.error(), c.error);
        }
        // Ends the copy's life before the folder is listed below, so whatever its destructor
        // clears away is gone by then. In the other branch the copy has been moved away.
        copy.reset();
    } else {
        const auto durability =
            c.way == Way::Writeback ? CopyDurability::Writeback : CopyDurability::StableStorage;
        auto published = PublishThroughBatch(std::move(copy), durability, dest.path());
        // Both halves are needed: an error means that Hold refused the copy, and a false value
        // that the batch did not finish well.
        EXPECT_EQ(published.ok() && *published, c.published);
        if (c.way == Way::Writeback && !published) {
            EXPECT_EQ(published.error(), c.error);
        }
    }

    // Holds for each outcome, since the name is taken either by the occupant or by the new copy.
    // Any second name would be a leftover.
    EXPECT_EQ(testsupport::NamesIn(dest.path()), std::vector<std::string>{"PHOTO.JPG"})
        << "no temporary file left";
    if (c.published) {
        EXPECT_EQ(testsupport::ReadFile(path), data);
    } else if (c.occupant == Occupant::Folder) {
        EXPECT_EQ(testsupport::ReadFile(path + "/inside"), "kept");
    } else {
        EXPECT_EQ(testsupport::ReadFile(path), "old");
        // A read-only file must keep its mode as well as its contents, and a writable one must not
        // have become read-only.
        EXPECT_EQ(platform::IsReadOnly(path), c.occupant == Occupant::ReadOnlyFile);
    }
}

// In WritableFileStaysWhenExistingMayNotBeReplaced, for example, Begin finds the name free, "old"
// is then written there, and Commit must fail with Exists and leave "old" in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, PublishRace,
    testing::Values(
        RaceCase{"ReadOnlyFileStaysOnCommit", Occupant::ReadOnlyFile, Way::Commit, false, false,
                 FileError::ReadOnly},
        RaceCase{"ReadOnlyFileStaysInAHeldBatch", Occupant::ReadOnlyFile, Way::HeldForStableStorage,
                 false, false, FileError::ReadOnly},
        RaceCase{"ReadOnlyFileStaysInAWritebackBatch", Occupant::ReadOnlyFile, Way::Writeback,
                 false, false, FileError::ReadOnly},
        RaceCase{"FolderStays", Occupant::Folder, Way::Commit, false, false, FileError::HostIo},
        RaceCase{"FolderStaysInAHeldBatch", Occupant::Folder, Way::HeldForStableStorage, false,
                 false, FileError::HostIo},
        RaceCase{"WritableFileIsReplaced", Occupant::WritableFile, Way::Commit, false, true,
                 FileError::HostIo},
        RaceCase{"WritableFileStaysWhenExistingMayNotBeReplaced", Occupant::WritableFile,
                 Way::Commit, true, false, FileError::Exists},
        RaceCase{"FreeNameTakesTheWritebackCopy", Occupant::Nothing, Way::Writeback, true, true,
                 FileError::HostIo},
        RaceCase{"FolderStaysInAWritebackBatch", Occupant::Folder, Way::Writeback, false, false,
                 FileError::HostIo},
        RaceCase{"WritableFileIsReplacedInAWritebackBatch", Occupant::WritableFile, Way::Writeback,
                 false, true, FileError::HostIo},
        RaceCase{"WritableFileStaysInAWritebackBatchWhenItMayNotBeReplaced", Occupant::WritableFile,
                 Way::Writeback, true, false, FileError::Exists}),
    [](const testing::TestParamInfo<RaceCase>& info) { return info.param.name; });

// What is under the name when a copy begins: refused alike whether the name
// is looked up by its path or in its folder held open, or judged only by the
// publish of a copy left to the writeback.
struct Existing {
    const char* name;
    // Gets the full path of the copy to come and puts there whatever the case needs; it may add
    // files beside it.
    std::function<void(const std::string& path)> make;
    bool failIfExists;
    // Whether the copy is accepted. For Judged::ByThePublish, where Begin does not check, this is
    // the verdict of the publish.
    bool begins;
    // Compared only when begins is false.
    FileError error;
};

void PrintTo(const Existing& c, std::ostream* os) {
    *os << c.name;
}

class BeginOver : public testing::TestWithParam<Existing> {};

// ByPath gives Begin no folder; the other two pass it the open folder, and ByThePublish also puts
// the check off until the publish.
enum class Judged { ByPath, InItsFolder, ByThePublish };

// Begins a copy of that way and, judged by the publish, writes and publishes it.
platform::Result<bool, FileError> CopyOver(const std::string& path, const std::string& root,
                                           bool failIfExists, Judged judged) {
    std::shared_ptr<const platform::HostFolder> folder;
    // For ByPath the pointer stays null, which is how Begin is told to go by the path.
    if (judged != Judged::ByPath) folder = platform::HostFolder::Open(root).value();
    const auto check =
        judged == Judged::ByThePublish ? HostCopy::Check::AtPublish : HostCopy::Check::AtBegin;
    auto begun =
        HostCopy::Begin(path, failIfExists, platform::HostWriter::Naming::Unnamed, folder, check);
    if (!begun) return begun.error();
    // The first two ways end here: Begin has given its verdict, and the unfinished copy is dropped
    // without being published.
    if (judged != Judged::ByThePublish) return true;
    const std::string data = "new copy";
    if (!(*begun)->Write(reinterpret_cast<const uint8_t*>(data.data()), data.size())) {
        return FileError::HostIo;
    }
    return PublishThroughBatch(std::move(*begun), CopyDurability::Writeback, root);
}

TEST_P(BeginOver, RefusesAlikeByPathInItsFolderAndByThePublish) {
    const Existing& c = GetParam();
    for (const Judged judged : {Judged::ByPath, Judged::InItsFolder, Judged::ByThePublish}) {
        // A new folder for each way, because the publishing way replaces what make has put there.
        testsupport::TempDir dest;
        const std::string path = dest / "PHOTO.JPG";
        c.make(path);
        auto copied = CopyOver(path, dest.path(), c.failIfExists, judged);
        const int way = static_cast<int>(judged);
        EXPECT_EQ(copied.ok(), c.begins) << "way " << way;
        if (!copied.ok()) {
            EXPECT_EQ(copied.error(), c.error) << "way " << way;
        }
        // ok() is also true when the batch finished with false, so the contents are read to show
        // that the copy really arrived.
        if (judged == Judged::ByThePublish && copied.ok()) {
            EXPECT_EQ(testsupport::ReadFile(path), "new copy") << "way " << way;
        }
    }
}

// Has the signature of Existing::make, so the table can name it directly, and the link case calls
// it for the link's target.
void ReadOnlyFile(const std::string& path) {
    Occupy(path, Occupant::ReadOnlyFile);
}

// With DanglingLink nothing exists behind the name, so the copy is accepted, though a link stands
// there.
INSTANTIATE_TEST_SUITE_P(
    Cases, BeginOver,
    testing::Values(Existing{"Nothing", [](const std::string&) {}, true, true, FileError::HostIo},
                    Existing{"ReadOnlyFile", ReadOnlyFile, false, false, FileError::ReadOnly},
                    Existing{"WritableFile",
                             [](const std::string& p) { Occupy(p, Occupant::WritableFile); }, false,
                             true, FileError::HostIo},
                    Existing{"WritableFileThatMustNotExist",
                             [](const std::string& p) { Occupy(p, Occupant::WritableFile); }, true,
                             false, FileError::Exists},
                    Existing{"Folder", [](const std::string& p) { Occupy(p, Occupant::Folder); },
                             false, false, FileError::HostIo},
                    Existing{"LinkToAReadOnlyFile",
                             [](const std::string& p) {
                                 // The read-only file is the link's target, so the expected
                                 // ReadOnly shows that the link is followed when the name is
                                 // judged.
                                 ReadOnlyFile(p + ".target");
                                 fs::create_symlink(p + ".target", p);
                             },
                             false, false, FileError::ReadOnly},
                    Existing{"DanglingLink",
                             [](const std::string& p) { fs::create_symlink(p + ".nowhere", p); },
                             false, true, FileError::HostIo}),
    [](const testing::TestParamInfo<Existing>& info) { return info.param.name; });

}  // namespace
