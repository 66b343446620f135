/*
 * Rebuilds a long name from its directory entries, which are stored with the last piece first. Add
 * starts on the piece flagged as last and counts down to piece 1; Take then gives out the name
 * once, if the checksum fits the short entry.
 */
#include "platform/fatdir/longname.h"

#include "platform/text/utf16.h"

namespace platform::fat {
namespace {

void PutUnits(std::u16string& units, size_t at, const uint8_t* p, int count) {
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        units[at + i] = static_cast<char16_t>(Load16(p + 2 * i));
    }
}

}  // namespace

void LongNameBuilder::Add(const LfnEntry& e, size_t slot) {
    int order = e.order & kLfnOrderMask;
    if (e.order & kLfnLast) {
        // Longest name: 255 units in 20 entries.
        m_active = order >= 1 && order <= 20;
        // Sized for the whole name at once, as pieces arrive from the back: order 2 gives 2 * 13 =
        // 26 units, and piece 2 fills units 13 to 25.
        m_units.assign(static_cast<size_t>(order) * kLfnCharsPerEntry, u'\0');
        m_checksum = e.checksum;
        m_firstSlot = slot;
        m_expected = order;
    } else if (!m_active || order == 0 || order != m_expected || e.checksum != m_checksum) {
        m_active = false;
    }
    if (!m_active) return;
    size_t at = static_cast<size_t>(order - 1) * kLfnCharsPerEntry;
    PutUnits(m_units, at, e.name1, 5);
    PutUnits(m_units, at + 5, e.name2, 6);
    PutUnits(m_units, at + 11, e.name3, 2);
    --m_expected;
}

std::optional<std::string> LongNameBuilder::Take(uint8_t checksum) {
    // m_expected is 0 only after piece 1 was added, so a sequence cut short is refused.
    bool whole = m_active && m_expected == 0 && m_checksum == checksum;
    m_active = false;
    if (!whole) return std::nullopt;
    return Utf16ToUtf8(m_units);
}

}  // namespace platform::fat
