/*
 * Checks raw volume reads against dd's reading of the same image, leaving partitioning and
 * comparison to command-line tools. A test can lay a table on the image, collect a volume's bytes
 * with ReadTracks and pass them to ExpectSameAsDd along with the range they should cover.
 */
#include "tests/support/volumewindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/rawvolume.h"
#include "tests/support/volumemedia.h"

namespace testsupport {

void WritePartitionTable(const std::string& image, const std::string& script) {
    const std::string layout = image + ".sfdisk";
    WriteFile(layout, script);
    RunChecked("sfdisk -q " + Quote(image) + " < " + Quote(layout));
}

std::string ReadTracks(platform::RawVolume& volume) {
    DISK_GEOMETRY g = volume.Geometry();
    uint64_t track = uint64_t{g.SectorsPerTrack} * g.BytesPerSector;
    uint64_t tracks = static_cast<uint64_t>(g.Cylinders) * g.TracksPerCylinder;
    std::string out;
    std::vector<char> buf(track);
    for (uint64_t t = 0; t < tracks; ++t) {
        auto n = volume.Read(buf.data(), buf.size());
        // A failed or short read is recorded without ending the loop, so the result may be shorter
        // than tracks * track.
        if (!n.ok() || n.value() != track) ADD_FAILURE() << "track " << t << " short";
        out.append(buf.data(), n.ok() ? n.value() : 0);
    }
    return out;
}

void ExpectSameAsDd(const TempDir& dir, const std::string& image, uint64_t offset, uint64_t length,
                    const std::string& got) {
    WriteFile(dir / "got", got);
    // Both flags make skip and count bytes instead of blocks, so offsets need no alignment.
    RunChecked("dd if=" + Quote(image) + " of=" + Quote(dir / "want") +
               " iflag=skip_bytes,count_bytes skip=" + std::to_string(offset) +
               " count=" + std::to_string(length) + " status=none");
    CommandResult r = Run("cmp " + Quote(dir / "want") + " " + Quote(dir / "got"));
    EXPECT_EQ(r.status, 0) << r.output;
}

}  // namespace testsupport
