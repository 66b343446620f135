/*
 * Translates device failures into file errors, and file errors into the Japanese text the user
 * reads. The first step merges several device errors into one, so the second cannot recover the
 * original cause; it describes each device kind through one representative DeviceError and a fixed
 * errno.
 */
#include "platform/drivefiles.h"

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// A device's reason in the words of its boxes, then the system's.
std::string DeviceReason(DeviceError e, int code) {
    return DescribeDeviceError(e) + "\r\n" + std::strerror(code);
}

}  // namespace

// There is no default label, so a compiler can warn when a new DeviceError is left out. The errors
// that only break end as DeviceIo: a failure for lack of rights (Access) is later described with
// the words for Io and EIO.
FileError FileErrorOf(DeviceError e) {
    switch (e) {
        case DeviceError::Gone:
        case DeviceError::NoMedium:
            return FileError::DeviceGone;
        case DeviceError::ReadOnly:
            return FileError::DeviceReadOnly;
        case DeviceError::Busy:
            return FileError::DeviceBusy;
        case DeviceError::NoEntry:
        case DeviceError::Unrecognised:
        case DeviceError::Invalid:
            return FileError::NoDrive;
        case DeviceError::Access:
        case DeviceError::NoSpace:
        case DeviceError::Io:
        case DeviceError::OutOfRange:
            break;
    }
    return FileError::DeviceIo;
}

std::string DescribeFileError(FileError e) {
    switch (e) {
        case FileError::NoDrive:
            return "ドライブのボリュームを開けませんでした";
        case FileError::NotFat:
            return "FAT ファイルシステムではありません";
        case FileError::NotFound:
            return "ファイルまたはフォルダが見つかりません";
        case FileError::Damaged:
            return "ボリュームの構造が壊れています";
        case FileError::UnsafeName:
            return "使用できない名前です";
        case FileError::ReadOnly:
            return "読み取り専用のファイルです";
        case FileError::Exists:
            return "コピー先に同じ名前のファイルがあります";
        case FileError::DeviceIo:
            // The errno values here are constants, not the code of the call that failed, and only
            // select the system's wording.
            return DeviceReason(DeviceError::Io, EIO);
        case FileError::DeviceGone:
            return DeviceReason(DeviceError::Gone, ENOMEDIUM);
        case FileError::DeviceReadOnly:
            return DeviceReason(DeviceError::ReadOnly, EROFS);
        case FileError::DeviceBusy:
            return DeviceReason(DeviceError::Busy, EBUSY);
        case FileError::HostIo:
            return "コピー先に書き込めませんでした";
        case FileError::Mismatch:
            return "コピーが元のファイルと一致しません";
        case FileError::VolumeFull:
            return "ボリュームに空きがありません";
        case FileError::Stopped:
            return "中止しました";
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return "不明なエラーです";
}

}  // namespace platform
