/*
 * Converts settings between their text and the values the program works with, and words the
 * notices for an empty root and an oversized file. SettingsNumber reads back whatever
 * SettingsNumberText writes, over the full 32-bit range. The separator functions go through
 * FindCharDbcs, so a path is judged by characters and not by its last byte alone.
 */
#include "app/settings_text.h"

#include "backup/folderchain.h"
#include "framework/responder.h"

namespace {

bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

int32_t SettingsNumber(const char* text) {
    while (IsCSpace(*text)) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Unsigned, because signed overflow would be undefined. "4294967295" ends as -1, just as
        // "-1" does; text without digits gives 0.
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

std::string SettingsNumberText(int32_t value) {
    return std::to_string(value);
}

bool EndsWithSeparator(const std::string& path) {
    // Walked character by character, so the last separator found must be the last byte.
    const char* last = nullptr;
    for (const char* p = FindCharDbcs(path.c_str(), '/'); p != nullptr;
         p = FindCharDbcs(p + 1, '/')) {
        last = p;
    }
    // For "a/b" the last separator is at offset 1 and 1 + 1 is not 3, so false; for "a/" it is 2,
    // so true. An empty path gives false.
    return last != nullptr && last + 1 == path.c_str() + path.size();
}

std::string WithoutTrailingSeparator(const std::string& path) {
    // Takes off one separator only: "a//" becomes "a/".
    return EndsWithSeparator(path) ? path.substr(0, path.size() - 1) : path;
}

std::string RootOrDefault(std::string root, const std::string& defaultRoot) {
    if (!root.empty()) return root;
    AfxMessageBox(
        "バックアップルートフォルダが空のため、既定のフォルダを使います\r\n" + defaultRoot,
        MB_OK | MB_ICONINFORMATION);
    return defaultRoot;
}

std::string TooLargeNotice(const std::string& path) {
    return "ファイルが大きすぎる（1 MiB を超える）ため読み込みませんでした\r\n" + path;
}
