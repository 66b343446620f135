/*
 * Converts between code page 932 and UTF-8 with iconv. Both directions run Step, which goes on
 * until the input ends or iconv stops at something it cannot convert; decoding then puts in a
 * replacement and carries on, while encoding gives up. A decoder object keeps its descriptor and
 * conversion state between calls, so two threads must not use one at the same time.
 */
#include "platform/text/codepage.h"

#include <algorithm>
#include <cerrno>

#include <iconv.h>

namespace platform {
namespace {

// iconv_open(3) reports failure as (iconv_t)-1; no other test exists.
// NOLINTNEXTLINE(performance-no-int-to-ptr)
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Converts as far as it can; returns false at the first bad input byte,
// leaving `in` pointing at it.
bool Step(iconv_t cd, std::string_view& in, std::string& out) {
    char buffer[256];
    while (!in.empty()) {
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        in.remove_prefix(in.size() - srcLeft);
        // E2BIG only means that the 256-byte buffer filled up; its content is already in `out`,
        // and the loop goes on with the rest.
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
}

std::string Decode(iconv_t cd, std::string_view cp932) {
    std::string out;
    if (cd == kNoConverter) return out;
    // Puts a kept descriptor back in its initial state, so nothing carries over from an earlier
    // text.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (!Step(cd, cp932, out)) {
        out += "\xEF\xBF\xBD";
        // Step fails only with input left, so there is a byte to drop; conversion resumes right
        // behind it.
        cp932.remove_prefix(1);
    }
    return out;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Owns one iconv conversion descriptor.
class Converter {
  public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != kNoConverter) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    iconv_t get() const { return m_cd; }

  private:
    iconv_t m_cd;
};

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    return Cp932Decoder()(cp932);
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
    Converter conv("CP932", "UTF-8");
    std::string out;
    if (conv.get() == kNoConverter || !Step(conv.get(), utf8, out)) return std::nullopt;
    return out;
}

Cp932Decoder::Cp932Decoder() : m_cd(nullptr) {}

Cp932Decoder::~Cp932Decoder() {
    // Null means never opened, kNoConverter that opening failed; neither may be closed.
    if (m_cd != nullptr && m_cd != kNoConverter) iconv_close(m_cd);
}

std::string Cp932Decoder::operator()(std::string_view cp932) {
    if (IsAscii(cp932)) return std::string(cp932);
    // A failed open leaves kNoConverter, which is not null, so it is not tried again.
    if (m_cd == nullptr) m_cd = iconv_open("UTF-8", "CP932");
    return Decode(m_cd, cp932);
}

}  // namespace platform
