/*
 * Stores recovery records in a profile file in the current directory, one section for each drive
 * letter. A section counts as a record while its SIZE is not empty: KeepRecoveryRecord fills it,
 * DropRecoveryRecord blanks it and RecoveryRecords passes over sections without it. These three
 * share no state in memory; each opens its own session on the file.
 */
#include "drives/recoveryrecord.h"

#include <cinttypes>
#include <cstdio>

#include "platform/host/hostfs.h"
#include "platform/profile/profile.h"
#include "platform/sys/clock.h"

namespace {

constexpr const char* kFileName = "ZVL12.recovery";
constexpr uint32_t kValueBuffer = 1024;

std::string RecordPath() {
    return platform::CurrentDirectory() + "/" + kFileName;
}

std::string Read(const platform::ProfileSession& file, const std::string& section,
                 const char* key) {
    char buffer[kValueBuffer];
    file.GetPrivateProfileStringA(section.c_str(), key, "", buffer, kValueBuffer);
    return buffer;
}

// Text with no leading number gives 0, and a number too large gives the largest 64-bit value;
// neither is reported.
uint64_t Number(const std::string& text) {
    return std::strtoull(text.c_str(), nullptr, 10);
}

std::string NowText() {
    const platform::LocalTime t = platform::CurrentLocalTime();
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

}  // namespace

// The size must match in either case. With serialBefore 0x1111 and imageSerial 0, a card that now
// reads 0 is not matched, because 0 in imageSerial means that the image has no serial, not that
// its serial is zero.
bool RecoveryRecord::IsCard(uint64_t cardBytes, uint32_t serial) const {
    return cardBytes == bytes &&
           (serial == serialBefore || (imageSerial != 0 && serial == imageSerial));
}

RecoveryRecord MakeRecoveryRecord(char letter, uint64_t bytes, uint32_t serial,
                                  const std::string& image, uint32_t imageSerial) {
    return RecoveryRecord{letter, bytes, serial, imageSerial, image, NowText()};
}

// A second record for the same letter replaces the first, since the letter is the section's name.
bool KeepRecoveryRecord(const RecoveryRecord& r) {
    platform::ProfileSession file(RecordPath());
    const std::string section(1, r.letter);
    // The && chain stops at the first value that is refused, and Save runs only after all five
    // were taken.
    const bool taken =
        file.WritePrivateProfileStringA(section.c_str(), "SIZE", std::to_string(r.bytes).c_str()) &&
        file.WritePrivateProfileStringA(section.c_str(), "SERIAL",
                                        std::to_string(r.serialBefore).c_str()) &&
        file.WritePrivateProfileStringA(section.c_str(), "IMAGESERIAL",
                                        std::to_string(r.imageSerial).c_str()) &&
        file.WritePrivateProfileStringA(section.c_str(), "IMAGE", r.image.c_str()) &&
        file.WritePrivateProfileStringA(section.c_str(), "STARTED", r.started.c_str());
    return taken && file.Save().ok();
}

void DropRecoveryRecord(char letter) {
    platform::ProfileSession file(RecordPath());
    const std::string section(1, letter);
    // With no record for the letter there is nothing to blank, so the file is not saved either.
    if (Read(file, section, "SIZE").empty()) return;
    // An empty size reads as no record.
    file.WritePrivateProfileStringA(section.c_str(), "SIZE", "");
    static_cast<void>(file.Save());
}

// Asks for the sections A to Z by name, so the records come in letter order and a section of
// another name is ignored.
std::vector<RecoveryRecord> RecoveryRecords() {
    std::vector<RecoveryRecord> records;
    const platform::ProfileSession file(RecordPath());
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string section(1, letter);
        const std::string size = Read(file, section, "SIZE");
        if (size.empty()) continue;
        records.push_back({letter, Number(size),
                           static_cast<uint32_t>(Number(Read(file, section, "SERIAL"))),
                           static_cast<uint32_t>(Number(Read(file, section, "IMAGESERIAL"))),
                           Read(file, section, "IMAGE"), Read(file, section, "STARTED")});
    }
    return records;
}

std::string InterruptedRecoveryText(const RecoveryRecord& r) {
    return std::string("ドライブ '") + r.letter + "' のメディアへのイメージ " + r.image +
           " からのリカバリ（" + r.started +
           " 開始）は完了していません。\r\nメディアの内容はイメージと元の内容が混ざっています。"
           "もう一度リカバリしてください。\r\n\r\n"
           "このメディアはリカバリが完了するまで移動（削除）を行いません。\r\n"
           "この記録を消して通常どおり扱う場合は OK を押してください";
}
