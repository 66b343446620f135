// Copies made by the batch's helper threads (the small ones whole, the big
// ones written as they are read), for a plain backup (named as made) and for
// a move (made unnamed, named after their batch's sync): each
// outcome comes back for its own copy and in the order the copies were held,
// whichever helper finished first; every copy made holds its data and stamps
// under its final name, a move's only once its batch was synced, and nothing
// is left under a temporary name, also when a big copy's write fails part way
// or the batch ends before its copies were taken.
#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "platform/copy/copybatch.h"
#include "platform/copy/copyhelpers.h"
#include "platform/copy/hostcopy.h"
#include "platform/fatcopy/copytohost.h"
#include "platform/host/hostfs.h"
#include "platform/host/ownfolders.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using platform::CopyBatch;
using platform::CopyDurability;
using platform::FileError;
using platform::fat::HostCopy;

namespace {

constexpr int64_t kStamp = 1557146096;
constexpr size_t kHelpers = 3;

enum class Occupant { Nothing, ReadOnlyFile, Folder };

// Every seventh name is held by a read-only file, every eleventh by a folder.
Occupant OccupantOf(int k) {
    if (k % 7 == 3) return Occupant::ReadOnlyFile;
    if (k % 11 == 5) return Occupant::Folder;
    return Occupant::Nothing;
}

std::optional<FileError> ExpectedError(int k) {
    switch (OccupantOf(k)) {
        case Occupant::ReadOnlyFile:
            return FileError::ReadOnly;
        case Occupant::Folder:
            return FileError::HostIo;
        case Occupant::Nothing:
            break;
    }
    return std::nullopt;
}

std::string NameOf(int k) {
    return "F" + std::to_string(k) + ".BIN";
}

// Sizes from none to the largest a helper takes.
std::string DataOf(int k) {
    const size_t size = k % 5 == 0 ? 0 : (static_cast<size_t>(k) * 7919) % (size_t{64} * 1024);
    return std::string(size, static_cast<char>('a' + k % 26));
}

void Occupy(const std::string& path, Occupant occupant) {
    if (occupant == Occupant::Folder) {
        fs::create_directory(path);
        testsupport::WriteFile(path + "/inside", "kept");
    } else if (occupant == Occupant::ReadOnlyFile) {
        testsupport::WriteFile(path, "old");
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    }
}

// Seals a deferred copy of the k-th file and hands it to the batch; held for
// a sync, its name is judged as it is made, as the copy to the host does.
CopyBatch::Held HoldCopy(CopyBatch& batch, const std::string& folder, int k) {
    const std::string path = folder + "/" + NameOf(k);
    const std::string data = DataOf(k);
    EXPECT_TRUE(batch.Defers(data.size()));
    const bool synced = batch.durability() == CopyDurability::StableStorage;
    auto copy = HostCopy::Deferred(path, false, platform::HostWriter::Naming::Unnamed,
                                   batch.FolderFor(path),
                                   synced ? HostCopy::Check::AtBegin : HostCopy::Check::AtPublish);
    EXPECT_TRUE(copy->Write(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    EXPECT_TRUE(copy->Seal(kStamp + k, k % 13 == 0, false));
    auto held = batch.Hold(std::move(copy), data.size());
    EXPECT_TRUE(held.ok()) << "a deferred copy fails only when it is made";
    return held ? *held : CopyBatch::Held::Settled;
}

void ExpectMade(const std::string& folder, int k, const std::string& data) {
    const std::string path = folder + "/" + NameOf(k);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(testsupport::ReadFile(path), data) << path;
    EXPECT_EQ(st.st_mtime, kStamp + k) << path;
    EXPECT_EQ(platform::IsReadOnly(path), k % 13 == 0) << path;
}

void ExpectNoTemporaries(const std::string& folder) {
    for (const std::string& name : testsupport::NamesIn(folder)) {
        EXPECT_EQ(name.rfind(platform::kTemporaryPrefix, 0), std::string::npos) << name;
    }
}

struct TakeCase {
    const char* name;
    CopyDurability durability;
    bool waitEach;  // every outcome waited for, or taken when ready and the rest at the end
};

void PrintTo(const TakeCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyHelpersOrder : public testing::TestWithParam<TakeCase> {};

TEST_P(CopyHelpersOrder, EachOutcomeIsItsCopysInTheOrderHeld) {
    testsupport::TempDir dest;
    // More copies than may wait at once, so that holding waits for the helpers too.
    constexpr int kCopies = 2 * static_cast<int>(platform::CopyHelpers::kMaxWaiting) + 17;
    for (int k = 0; k < kCopies; ++k) Occupy(dest / NameOf(k), OccupantOf(k));
    CopyBatch batch(GetParam().durability, kHelpers);
    std::vector<std::optional<FileError>> outcomes;
    auto take = [&](bool wait) {
        while (auto made = batch.TakeMade(wait)) {
            outcomes.push_back(made->ok() ? std::nullopt : std::optional(made->error()));
        }
    };
    for (int k = 0; k < kCopies; ++k) {
        ASSERT_EQ(HoldCopy(batch, dest.path(), k), CopyBatch::Held::WithHelper);
        take(GetParam().waitEach);
    }
    take(true);
    if (GetParam().durability == CopyDurability::StableStorage) {
        // The last batch is not synced yet: none of its copies has a name.
        for (int k = 2 * static_cast<int>(CopyBatch::kMaxHeld); k < kCopies; ++k) {
            if (OccupantOf(k) == Occupant::Nothing) {
                EXPECT_FALSE(fs::exists(dest / NameOf(k))) << NameOf(k);
            }
        }
    }
    EXPECT_TRUE(batch.Finish(dest.path()));
    ASSERT_EQ(outcomes.size(), static_cast<size_t>(kCopies));
    for (int k = 0; k < kCopies; ++k) {
        EXPECT_EQ(outcomes[k], ExpectedError(k)) << NameOf(k);
        if (!ExpectedError(k)) ExpectMade(dest.path(), k, DataOf(k));
    }
    EXPECT_EQ(testsupport::ReadFile(dest / NameOf(3)), "old");
    EXPECT_EQ(testsupport::ReadFile(dest / (NameOf(5) + "/inside")), "kept");
    ExpectNoTemporaries(dest.path());
}

// No file of the process may grow past `bytes` while it lives: a write across
// fails as on a full disk, on every thread.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : m_signal(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit m_old{};
    void (*m_signal)(int);
};

constexpr size_t kSizeLimit = size_t{2} << 20;

// Every third copy is big (a helper writes it as it is read), some of them
// past the size limit; the rest as before.
std::string MixedDataOf(int k) {
    if (k % 3 != 0) return DataOf(k);
    const size_t size =
        CopyBatch::kMaxDeferredBytes + 1 + (static_cast<size_t>(k) * 104729) % (size_t{3} << 20);
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31 + i / 4093 + k) & 0xff);
    return data;
}

// Held for a sync, a copy's name is judged before it is written.
std::optional<FileError> MixedExpectedError(int k, CopyDurability durability) {
    const bool judgedFirst = durability == CopyDurability::StableStorage;
    if (MixedDataOf(k).size() > kSizeLimit && !(judgedFirst && ExpectedError(k))) {
        return FileError::HostIo;
    }
    return ExpectedError(k);
}

// Copies the k-th file as an engine does, in pieces of a cluster run.
platform::Result<platform::CopyReport, FileError> CopyMixed(CopyBatch& batch,
                                                            const std::string& folder, int k) {
    const std::string data = MixedDataOf(k);
    const platform::fat::CopyStamps stamps{kStamp + k, k % 13 == 0, data.size()};
    return platform::fat::CopyToHost(
        folder + "/" + NameOf(k), false, &batch, stamps,
        [&](HostCopy& copy) -> platform::Result<platform::fat::ReadOutcome, FileError> {
            constexpr size_t kRun = size_t{96} << 10;
            for (size_t at = 0; at < data.size(); at += kRun) {
                const size_t n = std::min(kRun, data.size() - at);
                if (!copy.Write(reinterpret_cast<const uint8_t*>(data.data()) + at, n)) {
                    return FileError::HostIo;
                }
            }
            return platform::fat::ReadOutcome{data.size(), true, false};
        });
}

TEST_P(CopyHelpersOrder, BigCopiesWrittenAsTheyAreReadKeepTheirPlace) {
    testsupport::TempDir dest;
    constexpr int kCopies = 60;
    for (int k = 0; k < kCopies; ++k) Occupy(dest / NameOf(k), OccupantOf(k));
    std::vector<std::optional<FileError>> outcomes;
    {
        const FileSizeLimit limit(kSizeLimit);
        CopyBatch batch(GetParam().durability, kHelpers);
        // As the backup counts them: an outcome known at once waits behind those still made.
        struct Copied {
            bool pending = false;
            std::optional<FileError> error;
        };
        std::deque<Copied> uncounted;
        auto count = [&](bool wait) {
            while (!uncounted.empty()) {
                Copied& oldest = uncounted.front();
                if (oldest.pending) {
                    auto made = batch.TakeMade(wait);
                    if (!made) return;
                    if (!*made) oldest.error = made->error();
                }
                outcomes.push_back(oldest.error);
                uncounted.pop_front();
            }
        };
        for (int k = 0; k < kCopies; ++k) {
            auto copied = CopyMixed(batch, dest.path(), k);
            if (copied) {
                EXPECT_EQ(
                    copied->digest,
                    platform::DigestOf(reinterpret_cast<const uint8_t*>(MixedDataOf(k).data()),
                                       MixedDataOf(k).size()))
                    << NameOf(k);
            }
            uncounted.push_back(
                {copied && copied->pending, copied ? std::nullopt : std::optional(copied.error())});
            count(GetParam().waitEach);
        }
        count(true);
        if (GetParam().durability == CopyDurability::StableStorage) {
            // One batch, not synced yet: made, big ones too, but none named.
            for (int k = 0; k < kCopies; ++k) {
                if (OccupantOf(k) == Occupant::Nothing) {
                    EXPECT_FALSE(fs::exists(dest / NameOf(k))) << NameOf(k);
                }
            }
        }
        EXPECT_TRUE(batch.Finish(dest.path()));
    }
    ASSERT_EQ(outcomes.size(), static_cast<size_t>(kCopies));
    for (int k = 0; k < kCopies; ++k) {
        EXPECT_EQ(outcomes[k], MixedExpectedError(k, GetParam().durability)) << NameOf(k);
        if (!MixedExpectedError(k, GetParam().durability)) {
            ExpectMade(dest.path(), k, MixedDataOf(k));
        } else if (OccupantOf(k) == Occupant::Nothing) {
            EXPECT_FALSE(fs::exists(dest / NameOf(k))) << NameOf(k);
        }
    }
    EXPECT_EQ(testsupport::ReadFile(dest / NameOf(3)), "old");
    ExpectNoTemporaries(dest.path());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyHelpersOrder,
    testing::Values(TakeCase{"WaitedForOneByOne", CopyDurability::Writeback, true},
                    TakeCase{"TakenWhenReady", CopyDurability::Writeback, false},
                    TakeCase{"HeldForASyncWaitedForOneByOne", CopyDurability::StableStorage, true},
                    TakeCase{"HeldForASyncTakenWhenReady", CopyDurability::StableStorage, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A batch that ends before its copies were taken (a stop, an early return):
// every copy is either whole under its name or not there at all.
class CopyHelpersEnd : public testing::TestWithParam<CopyDurability> {};

TEST_P(CopyHelpersEnd, EndingEarlyLeavesWholeCopiesOrNone) {
    testsupport::TempDir dest;
    constexpr int kCopies = 600;
    {
        CopyBatch batch(GetParam(), kHelpers);
        for (int k = 0; k < kCopies; ++k) {
            if (OccupantOf(k) == Occupant::Nothing) HoldCopy(batch, dest.path(), k);
        }
    }
    for (const std::string& name : testsupport::NamesIn(dest.path())) {
        const int k = std::stoi(name.substr(1));
        ExpectMade(dest.path(), k, DataOf(k));
    }
    ExpectNoTemporaries(dest.path());
}

INSTANTIATE_TEST_SUITE_P(Durability, CopyHelpersEnd,
                         testing::Values(CopyDurability::Writeback, CopyDurability::StableStorage),
                         [](const auto& info) {
                             return info.param == CopyDurability::Writeback ? "Writeback"
                                                                            : "HeldForASync";
                         });

}  // namespace
