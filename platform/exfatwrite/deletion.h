#pragma once

#include "platform/drivefiles.h"
#include "platform/exfat/entryset.h"
#include "platform/exfat/volume.h"
#include "platform/result.h"

namespace platform::exfat {

// Deletes a file: its entry set marked not in use, then its clusters freed in
// the allocation bitmap and, where chained, in the FAT. The writes are held
// (the FAT and the bitmap in the later tier); the volume's Flush puts them
// out. A read-only file is refused; NotFound when the set on the device is
// no longer as the listing read it.
Result<void, FileError> DeleteItem(Volume& volume, const DirImage& folder, const Item& item);

}  // namespace platform::exfat
