// A settings save and load of n registered serials, held in one profile
// session, beside the same keys each read or written (and saved) on their own.
// Prints the times and their ratio.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/profile/profile.h"

namespace fs = std::filesystem;

namespace {

// Runs the body once and gives its wall time; the steady clock keeps a change of the system time
// out of the result.
double Seconds(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The keys of one save, in its order.
std::vector<std::pair<std::string, std::string>> SaveWrites(int serials) {
    // A save has 33 keys besides the serials: 26 drives, 5 options, the count and the folder. With
    // 5000 serials the list holds 5033 entries.
    std::vector<std::pair<std::string, std::string>> writes;
    char key[24];
    for (int i = 0; i < 26; ++i) {
        std::snprintf(key, sizeof key, "DRV-%.2d", i);
        writes.emplace_back(key, "0");
    }
    for (const char* option : {"MOVE", "DOIMAGE", "DOFILE", "STARTMIN", "SERIALFILTER"}) {
        writes.emplace_back(option, "1");
    }
    writes.emplace_back("SERIALS", std::to_string(serials));
    for (int i = 0; i < serials; ++i) {
        // The precision is a minimum, not a limit: 7 gives SER-007 and 4999 gives SER-4999, both
        // well inside the 24 bytes.
        std::snprintf(key, sizeof key, "SER-%.3d", i);
        // Written as signed decimals; adding up to 4999 ends at -1062722117, so each serial
        // differs and the sum can't overflow.
        writes.emplace_back(key, std::to_string(-1062727116 + i));
    }
    writes.emplace_back("DEFDIR", "/srv/zelvan/BACKUP");
    return writes;
}

// One session takes every write and one Save ends them, so the cost of opening and saving is paid
// once however long the list is.
void SaveInOneSession(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& writes) {
    platform::ProfileSession profile(path);
    for (const auto& [key, value] : writes) {
        profile.WritePrivateProfileStringA("ZELVAN", key.c_str(), value.c_str());
    }
    static_cast<void>(profile.Save());
}

void SaveKeyByKey(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& writes) {
    // The session is built, saved and destroyed inside the loop: 533 keys mean 533 opens and 533
    // saves of a file that grows as it goes.
    for (const auto& [key, value] : writes) {
        platform::ProfileSession profile(path);
        profile.WritePrivateProfileStringA("ZELVAN", key.c_str(), value.c_str());
        static_cast<void>(profile.Save());
    }
}

// The values read are dropped, since only the time counts. A key that isn't found would give "0"
// and pass unnoticed.
void LoadInOneSession(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& writes) {
    const platform::ProfileSession profile(path);
    char buffer[256];
    for (const auto& [key, value] : writes) {
        profile.GetPrivateProfileStringA("ZELVAN", key.c_str(), "0", buffer, sizeof buffer);
    }
}

void LoadKeyByKey(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& writes) {
    char buffer[256];
    for (const auto& [key, value] : writes) {
        // The temporary session lives until the end of this statement, so every key pays for a
        // session of its own.
        platform::ProfileSession(path).GetPrivateProfileStringA("ZELVAN", key.c_str(), "0", buffer,
                                                                sizeof buffer);
    }
}

}  // namespace

int main() {
    // mkdtemp overwrites the six X's in place, so the path has to be a writable string; afterwards
    // dir holds the real folder name.
    std::string dir = (fs::temp_directory_path() / "zlv-settings-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) return 1;
    const std::string path = dir + "/ZVL12.ini";
    std::printf("%8s %12s %12s %8s %12s %12s %8s\n", "serials", "save once s", "per key s", "ratio",
                "load once s", "per key s", "ratio");
    // Key by key grows with the square of the list; its larger sizes take minutes.
    for (int serials : {0, 500, 2000, 5000}) {
        const auto writes = SaveWrites(serials);
        // Both ways of saving start without a file, hence the two removes. The loads have to run
        // between them, because they read the file that the single-session save left.
        fs::remove(path);
        const double saveOnce = Seconds([&] { SaveInOneSession(path, writes); });
        const double loadOnce = Seconds([&] { LoadInOneSession(path, writes); });
        const double loadEach = Seconds([&] { LoadKeyByKey(path, writes); });
        fs::remove(path);
        const double saveEach = Seconds([&] { SaveKeyByKey(path, writes); });
        // Each ratio is key by key over one session, so 10.0 means the single session took a tenth
        // of the time.
        std::printf("%8d %12.4f %12.4f %8.1f %12.4f %12.4f %8.1f\n", serials, saveOnce, saveEach,
                    saveEach / saveOnce, loadOnce, loadEach, loadEach / loadOnce);
    }
    fs::remove_all(dir);
    return 0;
}
