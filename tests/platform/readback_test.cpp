// Copies read back from the disk, asked for ahead of their check: a copy
// that differs from what was written in any byte, or in length, never reads
// back equal, whether its head came through the kernel's I/O ring or by
// advice, and whatever the order of the checks.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/copy/readback.h"
#include "platform/copy/readbackworker.h"
#include "platform/sys/digest.h"
#include "platform/sys/ioring.h"
#include "tests/support/testsupport.h"

using platform::CopyReport;
using platform::ReadBackQueue;
using platform::ReadBackWorker;

namespace {

CopyReport ReportOf(const std::string& content) {
    return {content.size(), false, true,
            platform::DigestOf(reinterpret_cast<const uint8_t*>(content.data()), content.size())};
}

std::string Pattern(size_t size, char salt) {
    std::string s(size, '\0');
    for (size_t k = 0; k < size; ++k) s[k] = static_cast<char>((k * 131 + k / 7) ^ salt);
    return s;
}

struct Change {
    const char* name;
    size_t size;
    // What is on the disk when it is read back; empty: as written.
    std::string (*changed)(const std::string& written);
    bool equal;
};

std::string OneByte(const std::string& w) {
    std::string s = w;
    s[s.size() / 2] = static_cast<char>(s[s.size() / 2] ^ 1);
    return s;
}
std::string CutShort(const std::string& w) {
    return w.substr(0, w.size() - 1);
}
std::string Grown(const std::string& w) {
    return w + "x";
}
std::string LastByte(const std::string& w) {
    std::string s = w;
    s.back() = static_cast<char>(s.back() ^ 0x80);
    return s;
}

constexpr size_t kHead = ReadBackQueue::kHeadBytes;

const Change kChanges[] = {
    {"Empty", 0, nullptr, true},
    {"OneByteFile", 1, nullptr, true},
    {"Small", 4095, nullptr, true},
    {"JustBelowTheHead", kHead - 1, nullptr, true},
    {"TheHeadExactly", kHead, nullptr, true},
    {"JustPastTheHead", kHead + 1, nullptr, true},
    {"Big", (size_t{1} << 20) + 3, nullptr, true},
    {"SmallOneByteChanged", 4095, OneByte, false},
    {"SmallCutShort", 4095, CutShort, false},
    {"SmallGrown", 4095, Grown, false},
    {"EmptyGrown", 0, Grown, false},
    {"TheHeadGrownPastIt", kHead, Grown, false},
    {"BigLastByteChanged", (size_t{1} << 20) + 3, LastByte, false},
    {"BigCutShort", (size_t{1} << 20) + 3, CutShort, false},
};

class ReadBack : public testing::TestWithParam<ReadBackQueue::Reads> {
  protected:
    testsupport::TempDir dir;
    std::vector<std::string> paths;
    std::vector<CopyReport> written;

    void SetUp() override {
        for (const Change& c : kChanges) {
            const std::string content = Pattern(c.size, static_cast<char>(paths.size()));
            const std::string path = dir / c.name;
            testsupport::WriteFile(path, c.changed ? c.changed(content) : content);
            paths.push_back(path);
            written.push_back(ReportOf(content));
        }
        sync();  // clean pages: the read-back drops them and reads the disk
    }
};

TEST_P(ReadBack, EqualOnlyWhenEveryByteAndTheLengthAre) {
    ReadBackQueue queue(GetParam());
    if (GetParam() == ReadBackQueue::Reads::Ring && !platform::IoRing::Open(8)) {
        GTEST_SKIP() << "the kernel offers no I/O ring here";
    }
    for (size_t k = 0; k < paths.size(); ++k) {
        ASSERT_TRUE(queue.Ahead(paths[k], written[k].bytes)) << kChanges[k].name;
    }
    EXPECT_EQ(queue.throughRing(), GetParam() == ReadBackQueue::Reads::Ring);
    for (size_t k = 0; k < paths.size(); ++k) {
        EXPECT_EQ(queue.ReadsBackEqual(paths[k], written[k]), kChanges[k].equal)
            << kChanges[k].name;
    }
}

// Checked out of order: a copy passed over is dropped from the queue and
// read again on its own when its check comes; a missing copy is never equal.
TEST_P(ReadBack, OutOfOrderAndMissing) {
    ReadBackQueue queue(GetParam());
    for (size_t k = 0; k < paths.size(); ++k) ASSERT_TRUE(queue.Ahead(paths[k], written[k].bytes));
    const size_t last = paths.size() - 1;
    EXPECT_EQ(queue.ReadsBackEqual(paths[last], written[last]), kChanges[last].equal);
    for (size_t k = 0; k < last; ++k) {
        EXPECT_EQ(queue.ReadsBackEqual(paths[k], written[k]), kChanges[k].equal)
            << kChanges[k].name;
    }
    unlink(paths[2].c_str());
    EXPECT_FALSE(queue.ReadsBackEqual(paths[2], written[2]));
}

// The queue takes no more than its bound, and takes more after each check;
// every head buffer comes back into use.
TEST_P(ReadBack, BoundedAndReused) {
    ReadBackQueue queue(GetParam());
    const std::string& path = paths[2];  // "Small", as written
    size_t asked = 0;
    while (asked < 4 * ReadBackQueue::kMaxFiles && queue.Ahead(path, written[2].bytes)) ++asked;
    EXPECT_EQ(asked, ReadBackQueue::kMaxFiles);
    for (size_t round = 0; round < 3 * ReadBackQueue::kMaxFiles; ++round) {
        ASSERT_TRUE(queue.ReadsBackEqual(path, written[2])) << round;
        ASSERT_TRUE(queue.Ahead(path, written[2].bytes)) << round;
    }
}

// On the read-back's own thread: every outcome comes back, in the order the
// copies were handed over, as the queue alone would give it.
TEST_P(ReadBack, TheWorkerGivesEveryOutcomeInOrder) {
    ReadBackWorker worker(GetParam());
    for (size_t k = 0; k < paths.size(); ++k) {
        ASSERT_TRUE(worker.Post(k, paths[k], written[k])) << kChanges[k].name;
    }
    for (size_t k = 0; k < paths.size(); ++k) {
        std::optional<ReadBackWorker::Done> done;
        while (!done) done = worker.Await(std::chrono::milliseconds(100));
        ASSERT_EQ(done->tag, k);
        EXPECT_EQ(done->outcome, kChanges[k].equal ? ReadBackWorker::Outcome::Equal
                                                   : ReadBackWorker::Outcome::Differs)
            << kChanges[k].name;
    }
    EXPECT_EQ(worker.pending(), 0u);
    EXPECT_FALSE(worker.Await(std::chrono::milliseconds(1))) << "nothing was pending";
}

// It holds a bounded number of copies handed over and not taken back; a stop
// ends a long read-back inside its file, as stopped, not as differing.
TEST_P(ReadBack, TheWorkerIsBoundedAndStops) {
    ReadBackWorker worker(GetParam());
    size_t handed = 0;
    while (handed <= ReadBackWorker::kMaxPending && worker.Post(handed, paths[2], written[2])) {
        ++handed;
    }
    EXPECT_EQ(handed, ReadBackWorker::kMaxPending);
    while (worker.pending() > 0) {
        const auto done = worker.Await(std::chrono::milliseconds(100));
        if (done) {
            ASSERT_EQ(done->outcome, ReadBackWorker::Outcome::Equal);
        }
    }

    const std::string big = Pattern(3 * platform::StopPacer::kPiece, 'b');
    const std::string path = dir / "big";
    testsupport::WriteFile(path, big);
    sync();
    worker.Stop();
    ASSERT_TRUE(worker.Post(7, path, ReportOf(big)));
    std::optional<ReadBackWorker::Done> done;
    while (!done) done = worker.Await(std::chrono::milliseconds(100));
    EXPECT_EQ(done->tag, 7u);
    EXPECT_EQ(done->outcome, ReadBackWorker::Outcome::Stopped);
}

INSTANTIATE_TEST_SUITE_P(Reads, ReadBack,
                         testing::Values(ReadBackQueue::Reads::Ring, ReadBackQueue::Reads::Advice),
                         [](const auto& info) {
                             return std::string(info.param == ReadBackQueue::Reads::Ring
                                                    ? "ThroughTheRing"
                                                    : "ByAdvice");
                         });

}  // namespace
