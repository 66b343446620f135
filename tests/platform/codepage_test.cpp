#include <gtest/gtest.h>

#include <string>

#include "platform/text/codepage.h"
#include "tests/support/volumemedia.h"

namespace {

// Texts both ways, with iconv(1) as the oracle for the bytes.
TEST(Codepage, RoundTripsAgainstIconv) {
    for (const std::string utf8 : {"", "DATA", "ラベル", "日本語ﾃﾞｼﾞｶﾒ", "Ａｂ１", "表示"}) {
        std::string cp932 = testsupport::Cp932Bytes(utf8);
        SCOPED_TRACE(utf8);
        EXPECT_EQ(platform::Cp932ToUtf8(cp932), utf8);
        std::optional<std::string> back = platform::Utf8ToCp932(utf8);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, cp932);
    }
}

// A damaged name still decodes; each bad byte shows as U+FFFD.
TEST(Codepage, BadBytesBecomeReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string cp932;
        std::string utf8;
    } cases[] = {
        {"undefined byte",
         "A\xFF"
         "B",
         "A" + fffd + "B"},
        {"lead byte at end", "AB\x83", "AB" + fffd},
        {"lead byte before a bad trail", std::string("\x83\x00Z", 3), fffd + std::string("\0Z", 2)},
        {"half-width katakana", "\xB6\xD2\xD7", "ｶﾒﾗ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::Cp932ToUtf8(c.cp932), c.utf8);
    }
}

// One decoder serves a whole listing: every byte of ASCII, names after a
// damaged one and names between ASCII ones decode as each would alone.
TEST(Codepage, OneDecoderForManyNames) {
    std::string ascii;
    for (int b = 1; b < 0x80; ++b) ascii += static_cast<char>(b);
    const std::string names[] = {ascii,
                                 testsupport::Cp932Bytes("日本語ﾃﾞｼﾞｶﾒ"),
                                 "AB\x83",
                                 testsupport::Cp932Bytes("表示"),
                                 "IMG_0001.JPG",
                                 "A\xFF",
                                 testsupport::Cp932Bytes("ラベル")};
    platform::Cp932Decoder decode;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decode(name), platform::Cp932ToUtf8(name));
    }
    EXPECT_EQ(decode(ascii), ascii);
    EXPECT_EQ(decode(testsupport::Cp932Bytes("表示")), "表示");
}

TEST(Codepage, UnencodableTextIsRefused) {
    EXPECT_FALSE(platform::Utf8ToCp932("\xF0\x9F\x98\x80").has_value());  // an emoji
    EXPECT_FALSE(platform::Utf8ToCp932("A\xC3").has_value());             // cut UTF-8
    EXPECT_FALSE(platform::Utf8ToCp932("\xFF").has_value());
}

}  // namespace
