/*
 * Adjusts the hints in a FAT32 volume's FSInfo with one read, two changes in memory and one write
 * back. Volumes of another FAT type, or without a signed FSInfo, succeed with nothing written.
 */
#include "platform/fatwrite/fsinfo.h"

namespace platform::fat {
namespace {

bool Signed(const FsInfo& info) {
    return Load32(info.leadSignature) == kFsInfoLead &&
           Load32(info.structSignature) == kFsInfoStruct &&
           Load32(info.trailSignature) == kFsInfoTrail;
}

void AdjustCount(FsInfo& info, int64_t delta, uint32_t clusterCount) {
    uint32_t count = Load32(info.freeCount);
    if (count == kFsInfoUnknown) return;
    // Signed 64-bit arithmetic lets a drop below zero show: a count of 5 with a delta of -6 gives
    // -1 and is stored as unknown.
    int64_t now = static_cast<int64_t>(count) + delta;
    // A count that was already wrong is better marked unknown than kept wrong.
    bool plausible = count <= clusterCount && now >= 0 && now <= clusterCount;
    Store32(info.freeCount, plausible ? static_cast<uint32_t>(now) : kFsInfoUnknown);
}

void AdjustNextFree(FsInfo& info, const Layout& layout, uint32_t lowestFreed, uint32_t taken) {
    uint32_t next = Load32(info.nextFree);
    if (taken != 0) {
        // The search resumes after the taken cluster and wraps to 2, the first data cluster: if
        // 101 is the last, taking 101 stores 2.
        Store32(info.nextFree, layout.IsCluster(taken + 1) ? taken + 1 : 2);
        return;
    }
    // An unknown hint stays unknown, and a lowestFreed of 0 moves nothing.
    if (next != kFsInfoUnknown && lowestFreed != 0 &&
        (lowestFreed < next || !layout.IsCluster(next))) {
        Store32(info.nextFree, lowestFreed);
    }
}

}  // namespace

Result<void, FileError> AdjustFsInfo(FatVolume& volume, int64_t freeDelta, uint32_t lowestFreed,
                                     uint32_t nextFreeAfterTaking) {
    const Layout& l = volume.layout();
    if (l.type != FatType::Fat32 || l.fsInfoOffset == 0) return {};
    FsInfo info;
    ZLV_TRY(ReadFully(volume.source(), l.fsInfoOffset, &info, sizeof info));
    if (!Signed(info)) return {};
    AdjustCount(info, freeDelta, l.clusterCount);
    AdjustNextFree(info, l, lowestFreed, nextFreeAfterTaking);
    ZLV_TRY(WriteFully(volume.source(), l.fsInfoOffset, &info, sizeof info));
    return {};
}

}  // namespace platform::fat
