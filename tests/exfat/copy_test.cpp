#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/drivesession.h"
#include "tests/exfat/exfatcard.h"
#include "tests/exfat/treecopy.h"

namespace {

using exfattest::ExfatCard;
using testsupport::Quote;

// Japanese names, a deep and a wide folder, two files made fragmented by
// appends in turn (chained in the FAT), a hole left by a delete, odd seconds,
// an empty file and one of many clusters.
constexpr char kTree[] = R"(
mkdir -p "$M/DCIM/100CANON" "$M/写真/二段目/三段目/四段目/五段目/六段目/七段目/八段目"
for i in $(seq 1 300); do echo "$i" > "$M/DCIM/100CANON/IMG_$i.JPG"; done
head -c 70000 /dev/urandom > "$M/写真/二段目/とても長い日本語の名前の写真ファイル.jpg"
echo deep > "$M/写真/二段目/三段目/四段目/五段目/六段目/七段目/八段目/底.txt"
head -c 200000 /dev/urandom > "$M/a.bin"; head -c 200000 /dev/urandom > "$M/b.bin"
rm "$M/a.bin"
for i in 1 2 3 4 5 6; do
  head -c 90000 /dev/urandom >> "$M/DCIM/MVI_1.MOV"; sync "$M/DCIM/MVI_1.MOV"
  head -c 90000 /dev/urandom >> "$M/DCIM/MVI_2.MOV"; sync "$M/DCIM/MVI_2.MOV"
done
head -c 1500000 /dev/urandom > "$M/big.MOV"
: > "$M/empty.txt"
touch -d "2024-05-06 07:08:09.57" "$M/DCIM/100CANON/IMG_7.JPG"
touch -d "1999-12-31 23:59:59" "$M/写真/二段目/とても長い日本語の名前の写真ファイル.jpg"
)";

struct CardSize {
    const char* name;
    uint64_t mib;
    uint32_t clusterKiB;
};

class CopyTest : public ::testing::TestWithParam<CardSize> {};

// The copy equals what exfat-fuse shows, byte for byte and second for second,
// at the cluster sizes cameras use, and on a 64 GB card (a sparse image).
TEST_P(CopyTest, TreeEqualsTheFuseMount) {
    if (auto why = exfattest::UnavailableReason(); !why.empty()) GTEST_SKIP() << why;
    ExfatCard card(GetParam().mib, GetParam().clusterKiB, "CARD");
    card.Fill(kTree);
    const std::string out = card.Temp("out");
    exfattest::TreeCopy copied;
    ASSERT_TRUE(exfattest::CopyDrive(card.Map(), out, copied));
    for (const auto& [path, c] : copied) {
        EXPECT_TRUE(c.ok) << path;
        if (path.back() != '\\') {
            EXPECT_TRUE(c.report.verified) << path;
        }
    }
    ExfatCard::Mount mount(card);
    auto diff = testsupport::Run("diff -r " + Quote(mount.folder()) + " " + Quote(out));
    EXPECT_EQ(diff.status, 0) << diff.output;
    EXPECT_EQ(exfattest::Times(mount.folder()), exfattest::Times(out));
}

INSTANTIATE_TEST_SUITE_P(Cards, CopyTest,
                         ::testing::Values(CardSize{"Clusters4KiB", 256, 4},
                                           CardSize{"Clusters32KiB", 256, 32},
                                           CardSize{"Clusters128KiB", 256, 128},
                                           CardSize{"Clusters512KiB", 256, 512},
                                           CardSize{"Sparse64GB", 65536, 128}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
