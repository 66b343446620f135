#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "platform/drivesession.h"
#include "tests/exfat/exfatcard.h"

namespace {

using exfattest::ExfatCard;
using testsupport::Quote;

// Copies the drive folder's tree below host, as the file backup walks it.
void CopyTree(platform::DriveSession& session, const std::string& folder, const std::string& host) {
    platform::FindData found;
    platform::SearchHandle search = session.FindFirst(folder + "*", found);
    for (bool more = static_cast<bool>(search); more;
         more = platform::FindNextFileA(search, found)) {
        if (found.name == "." || found.name == "..") continue;
        if (found.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) {
            std::filesystem::create_directory(host + "/" + found.name);
            CopyTree(session, folder + found.name + "\\", host + "/" + found.name);
        } else {
            auto copied = session.CopyFound(search, host + "/" + found.name, true, nullptr);
            ASSERT_TRUE(copied.ok()) << folder << found.name;
            EXPECT_TRUE(copied->verified) << folder << found.name;
        }
    }
}

// Every file's modification time below a folder, in whole seconds, by path.
std::map<std::string, int64_t> Times(const std::string& root) {
    std::map<std::string, int64_t> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        struct stat st {};
        stat(e.path().c_str(), &st);
        out[std::filesystem::relative(e.path(), root)] = st.st_mtim.tv_sec;
    }
    return out;
}

// Japanese names, a deep and a wide folder, a chained file made fragmented
// by a delete in the middle, odd seconds, an empty file and one of many clusters.
constexpr char kTree[] = R"(
mkdir -p "$M/DCIM/100CANON" "$M/写真/二段目/三段目/四段目/五段目/六段目/七段目/八段目"
for i in $(seq 1 300); do echo "$i" > "$M/DCIM/100CANON/IMG_$i.JPG"; done
head -c 70000 /dev/urandom > "$M/写真/二段目/とても長い日本語の名前の写真ファイル.jpg"
echo deep > "$M/写真/二段目/三段目/四段目/五段目/六段目/七段目/八段目/底.txt"
head -c 200000 /dev/urandom > "$M/a.bin"; head -c 200000 /dev/urandom > "$M/b.bin"
head -c 200000 /dev/urandom > "$M/c.bin"; rm "$M/b.bin"
head -c 1500000 /dev/urandom > "$M/fragmented.MOV"
: > "$M/empty.txt"
touch -d "2024-05-06 07:08:09.57" "$M/DCIM/100CANON/IMG_7.JPG"
touch -d "1999-12-31 23:59:59" "$M/写真/二段目/とても長い日本語の名前の写真ファイル.jpg"
)";

class CopyTest : public ::testing::TestWithParam<uint32_t> {};

// The copy equals what exfat-fuse shows, byte for byte and second for second,
// at the cluster sizes cameras use.
TEST_P(CopyTest, TreeEqualsTheFuseMount) {
    if (auto why = exfattest::UnavailableReason(); !why.empty()) GTEST_SKIP() << why;
    ExfatCard card(256, GetParam(), "CARD");
    card.Fill(kTree);
    const std::string out = card.Temp("out");
    std::filesystem::create_directory(out);
    {
        auto session = platform::DriveSession::Open(card.Map(), 'E', platform::VolumeAccess::Read);
        ASSERT_TRUE(session.ok());
        CopyTree(**session, "E:\\", out);
    }
    ExfatCard::Mount mount(card);
    auto diff = testsupport::Run("diff -r " + Quote(mount.folder()) + " " + Quote(out));
    EXPECT_EQ(diff.status, 0) << diff.output;
    EXPECT_EQ(Times(mount.folder()), Times(out));
}

INSTANTIATE_TEST_SUITE_P(Clusters, CopyTest, ::testing::Values(4, 32, 128, 512),
                         [](const auto& info) { return std::to_string(info.param) + "KiB"; });

}  // namespace
