#pragma once

#include <cstdint>
#include <string>

// What the image recovery says, in one place.
namespace recoverytexts {

extern const char* const kNotFat;
extern const char* const kChoiceCancelled;
extern const char* const kFileReadFailed;
extern const char* const kNoGeometry;
extern const char* const kSizeDiffers;
extern const char* const kFinalQuestion;
extern const char* const kCancelled;
extern const char* const kFinished;
extern const char* const kNoRecord;

std::string Recovering(int index);
std::string Verifying(int index);
std::string OpenFailed(int index, const std::string& reason);
// A header whose geometry is no volume: refused before any question.
std::string DamagedHeader(const std::string& path, int index);

// The boxes of a recovery that failed once it had begun; each ends with what
// became of the drive (written: the bytes rewritten from its start).
std::string ImageShort(const std::string& path, int index, uint64_t written);
std::string ImageUnreadable(const std::string& path, const std::string& reason, int index,
                            uint64_t written);
std::string WriteFailed(int index, uint64_t offset, const std::string& reason, uint64_t written);
std::string FlushFailed(int index, const std::string& reason, uint64_t written);
std::string VerifyUnreadable(int index, uint64_t offset, const std::string& reason,
                             uint64_t written);
std::string VerifyDiffers(int index, uint64_t offset, uint64_t written);
std::string NoMemory(int index);
std::string Stopped(int index, uint64_t written);
// A forced recovery of an image larger than the drive.
std::string DidNotFit(int index, uint64_t leftOver, uint64_t written);

}  // namespace recoverytexts
