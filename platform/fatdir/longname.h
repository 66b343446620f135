#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/fat/records.h"

namespace platform::fat {

// Collects the long-name entries in front of a short entry. A sequence that
// breaks off, arrives out of order or carries another checksum is dropped, so
// orphaned pieces never name anything.
class LongNameBuilder {
  public:
    void Reset() { m_active = false; }
    void Add(const LfnEntry& entry, size_t slot);
    // The long name (UTF-8) when a whole sequence with this checksum ends right
    // before the short entry; the builder is reset either way.
    std::optional<std::string> Take(uint8_t checksum);
    size_t firstSlot() const { return m_firstSlot; }

  private:
    bool m_active = false;
    int m_expected = 0;  // order of the entry that must come next; 0: complete
    uint8_t m_checksum = 0;
    size_t m_firstSlot = 0;
    std::u16string m_units;
};

}  // namespace platform::fat
