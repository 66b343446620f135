#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/programrun.h"

// Cards for the end-to-end tests, made with mkfs.fat and mtools, and the
// views of what the program wrote that the tests compare against them.
namespace e2etest {

struct Card {
    std::string image;
    uint32_t serial = 0;
    std::string label;
};

// A FAT card with a small tree of files of random bytes (fatBits 12, 16, 32).
Card MakeCard(const std::string& image, uint32_t serial, const std::string& label,
              int fatBits = 16);
// A volume that is not FAT.
void MakeNtfsImage(const std::string& image, const std::string& label = "");

// "%.4X-%.4X" of the serial.
std::string SerialFolder(uint32_t serial);
// The finished .ZVK images and the file-backup folders of drive `letter`
// below root/label/serial.
std::vector<std::string> ImagesOf(const std::string& root, const Card& card);
std::vector<std::string> FileBackupsOf(const std::string& root, const Card& card, char letter);
// cmp output of the image's data (after its 256-byte header) against the card;
// empty when they are equal byte for byte and in length.
std::string CompareImage(const std::string& zvk, const std::string& card);
// diff -r output of the card's tree as mcopy extracts it against a folder.
std::string CompareTree(const std::string& card, const std::string& folder,
                        const std::string& scratch);

// ZVL12.ini with these keys in section ZELVAN.
void WriteSettings(const std::string& folder, const std::map<std::string, std::string>& keys);

// Links drives/<letter>: in one step (a new link renamed over the old).
void ReplaceDrive(const std::string& folder, char letter, const std::string& target);
void RemoveDrive(const std::string& folder, char letter);

// The notice for a changed volume that is not FAT, whatever the options.
extern const char* const kNotFatNotice;

// A fresh non-FAT volume in ticked drive Z: that the program is sure to speak
// of, and backs up nothing: once it has spoken, every change made before has
// been looked at (Z: comes last) and no backup is left under way.
class Sentinel {
  public:
    explicit Sentinel(std::string folder) : m_folder(std::move(folder)) {}
    // Inserts the next sentinel volume, twice, and waits for each notice.
    bool Sync(const Program& program);
    // kNotFatNotice lines that were the sentinel's.
    int Notices() const { return m_round; }

  private:
    std::string m_folder;
    int m_round = 0;
};

}  // namespace e2etest
