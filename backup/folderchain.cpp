#include "backup/folderchain.h"

#include "platform/host/hostfs.h"
#include "platform/profile/profile_utf8.h"

int IsLeadByte(unsigned char b) {
    return platform::IsUtf8LeadByte(b) ? 1 : 0;
}

const char* FindCharDbcs(const char* text, char c) {
    if (text == nullptr) return nullptr;
    for (const char* p = text; *p != '\0';) {
        const std::size_t n = platform::Utf8CharLength(p);
        if (n == 1 && *p == c) return p;
        p += n;
    }
    return nullptr;
}

// Each level from the top is asked for in turn; a failure only means the
// deeper levels will fail too, and the callers find out when they write.
void CreateFolderChain(const std::string& path) {
    if (path.size() >= kFolderChainLimit) return;
    std::string built;
    const char* start = path.c_str();
    const char* separator = FindCharDbcs(start, '/');
    while (separator != nullptr) {
        built.append(start, separator);
        static_cast<void>(platform::MakeDirectory(built));
        start = separator + 1;
        separator = FindCharDbcs(start, '/');
        built += '/';
        if (separator == nullptr) {
            built += start;
            static_cast<void>(platform::MakeDirectory(built));
        }
    }
}
