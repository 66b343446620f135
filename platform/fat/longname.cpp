/*
 * Gathers a long file name from the directory entries stored ahead of its short entry. The last
 * part comes first, so Add expects sequence numbers counting down to 1, and Take returns the name
 * as UTF-8 if all parts came and the checksum fits the short name. An entry out of step drops the
 * name until the next one marked as last.
 */
#include "platform/fat/longname.h"

namespace platform::fat {
namespace {

void PutUnits(std::u16string& units, size_t at, const uint8_t* p, int count) {
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        units[at + i] = static_cast<char16_t>(Load16(p + 2 * i));
    }
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsHigh(char16_t u) {
    return u >= 0xD800 && u < 0xDC00;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u < 0xE000;
}

// UTF-16 code units up to the first NUL as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& units) {
    std::string out;
    for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        char16_t u = units[i];
        if (IsHigh(u) && i + 1 < units.size() && IsLow(units[i + 1])) {
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The low half is then
            // skipped.
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, (IsHigh(u) || IsLow(u)) ? 0xFFFD : u);
        }
    }
    return out;
}

}  // namespace

void LongNameBuilder::Add(const LfnEntry& e, size_t slot) {
    int order = e.order & kLfnOrderMask;
    if (e.order & kLfnLast) {
        // Longest name: 255 units in 20 entries.
        m_active = order >= 1 && order <= 20;
        // Zero filled, though a name that fills its entries exactly has no NUL and ends with the
        // string.
        m_units.assign(static_cast<size_t>(order) * kLfnCharsPerEntry, u'\0');
        m_checksum = e.checksum;
        m_firstSlot = slot;
        m_expected = order;
    } else if (!m_active || order == 0 || order != m_expected || e.checksum != m_checksum) {
        m_active = false;
    }
    if (!m_active) return;
    // Part 2 fills units 13 to 25, whatever order the parts come in.
    size_t at = static_cast<size_t>(order - 1) * kLfnCharsPerEntry;
    PutUnits(m_units, at, e.name1, 5);
    PutUnits(m_units, at + 5, e.name2, 6);
    PutUnits(m_units, at + 11, e.name3, 2);
    // Reaches 0 only after part 1, which is what Take tests for.
    --m_expected;
}

std::optional<std::string> LongNameBuilder::Take(uint8_t checksum) {
    bool whole = m_active && m_expected == 0 && m_checksum == checksum;
    // Cleared even on a mismatch, so old parts cannot attach to a later short entry.
    m_active = false;
    if (!whole) return std::nullopt;
    return Utf16ToUtf8(m_units);
}

}  // namespace platform::fat
