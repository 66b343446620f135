/*
 * Checks the text helpers used for settings and paths: number parsing, trailing separators and
 * byte searches in UTF-8 text. The tests walk a table, or all byte values, and SCOPED_TRACE names
 * the entry that failed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "app/settings_text.h"
#include "backup/folderchain.h"

namespace {

// Out-of-range values wrap modulo 2^32 into the signed range: 3232240180 - 4294967296 =
// -1062727116. Parsing stops at the first character that does not fit, and text without leading
// digits gives 0.
TEST(SettingsNumber, ReadsAsTheLibraryDoesButWraps) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"", 0},
        {"0", 0},
        {"  42", 42},
        {"\t\n\v\f\r -5", -5},
        {"+7", 7},
        {"12abc", 12},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},  // one sign, then digits at once
        {"+-5", 0},  // only one sign
        {"1 2", 1},
        {"3232240180", -1062727116},  // a serial's unsigned form
        {"-1062727116", -1062727116},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MIN},  // no saturation
        {"-2147483648", INT32_MIN},
        {"4294967296", 0},
        {"99999999999", 1215752191},  // modulo 2^32
        {"-4294967295", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SettingsNumber(c.text), c.value);
    }
    // INT32_MIN matters here because its magnitude does not fit in an int32_t.
    for (int32_t v : {0, 1, -1, INT32_MAX, INT32_MIN, -1062727116}) {
        EXPECT_EQ(SettingsNumber(SettingsNumberText(v).c_str()), v);
    }
}

TEST(SettingsRoot, OneTrailingSeparatorGoes) {
    struct Case {
        std::string path, loaded;
        bool endsWithSeparator;
    } cases[] = {
        {"/home/u/BACKUP/", "/home/u/BACKUP", true},
        {"/home/u/BACKUP", "/home/u/BACKUP", false},
        {"/a//", "/a/", true},
        {"/", "", true},
        {"", "", false},
        {"rel/", "rel", true},
        {"/写真/あ/", "/写真/あ", true},
        {"/写真/あ", "/写真/あ", false},
        {"/x/\xC3", "/x/\xC3", false},  // a lead byte with nothing after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(WithoutTrailingSeparator(c.path), c.loaded);
        EXPECT_EQ(EndsWithSeparator(c.path), c.endsWithSeparator);
    }
}

// Offsets count bytes, not characters: あ is E3 81 82, so the slash in "あ/b" is at 3. The byte 0x81
// is not found inside あ but is found when it stands alone.
TEST(FindCharDbcs, NeverTakesAByteInsideACharacter) {
    struct Case {
        const char* name;
        std::string text;
        char c;
        int at;  // -1: not found
    } cases[] = {
        {"plain", "abc/d", '/', 3},
        {"first of two", "a/b/c", '/', 1},
        {"none", "abc", '/', -1},
        {"empty", "", '/', -1},
        // These end in a byte from 0x80 to 0xA0 that a code-page scanner takes as a lead byte.
        {"after hiragana", "あ/b", '/', 3},
        {"after latin", "\xC3\x80/x", '/', 2},
        {"stray continuation stands alone", "\x80/", '/', 1},
        {"lead byte at the end", "a\xE3", '/', -1},
        {"lead byte before a separator", "\xE3/", '/', 1},
        {"continuation not taken from a character", "あ", '\x81', -1},
        {"stray continuation matches", "\x81", '\x81', 0},
        {"stops at the terminator", std::string("a\0/", 3), '/', -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* found = FindCharDbcs(c.text.c_str(), c.c);
        EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - c.text.c_str()), c.at);
    }
    EXPECT_EQ(FindCharDbcs(nullptr, '/'), nullptr);
}

// The bound is 0xC0 because 0x80 to 0xBF are continuation bytes. Values that valid UTF-8 does not
// use, such as 0xC0 and 0xFF, count as lead bytes too, and the result must be exactly 1 or 0.
TEST(IsLeadByte, UtfEightLeadBytes) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(IsLeadByte(static_cast<unsigned char>(b)), b >= 0xC0 ? 1 : 0);
    }
}

}  // namespace
