#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Text on a medium is code page 932; everything else here is UTF-8.
// A byte sequence that is not valid code page 932 becomes U+FFFD per bad byte,
// so a damaged name still shows and never stops a listing.
std::string Cp932ToUtf8(std::string_view cp932);

// Empty when the text is not valid UTF-8 or holds a character code page 932 lacks.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// Cp932ToUtf8 for many names: opening a converter costs far more than a short
// name's conversion, so one is opened on the first name that needs it and kept.
// ASCII is the same in both encodings and never reaches the converter.
class Cp932Decoder {
  public:
    Cp932Decoder();
    ~Cp932Decoder();
    Cp932Decoder(const Cp932Decoder&) = delete;
    Cp932Decoder& operator=(const Cp932Decoder&) = delete;

    std::string operator()(std::string_view cp932);

  private:
    void* m_cd;  // iconv_t, opened on first use
};

}  // namespace platform
