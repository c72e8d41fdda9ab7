// Reads a fuzzer's bytes as the values a target needs: small numbers and texts of code units,
// drawn mostly from the units that matter to paths, names and the UTF-8 boundary. Depends on
// base/Text.h only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>

#include "base/Text.h"

namespace tarvane::fuzz {

// The code units a byte from 0x80 to 0xFD stands for: separators, dots and blanks, what Windows
// names may not hold, superscript digits (Windows reads COM¹ as a device), wide characters, every
// kind of surrogate, and the escapes of stray bytes.
inline constexpr char16_t kUnits[] = {
    u'\\',  u'/',   u'.',   u' ',   0,      u':',   u'*',   u'?',   u'"',   u'<',
    u'>',   u'|',   0x1F,   0x7F,   0xA0,   0xB9,   0xB2,   0xB3,   0x4E00, 0x7167,
    0x7247, 0xFF01, 0xFF0C, 0xFF0E, 0x3000, 0x2024, 0xD800, 0xDBFF, 0xDC00, 0xDC7F,
    0xDC80, 0xDCC3, 0xDCA9, 0xDCE4, 0xDCB8, 0xDCFF, 0xDD00, 0xDFFF, 0xFFFD, 0xFEFF,
    0xFFFF, u'C',   u'O',   u'N',   u'L',   u'P',   u'T',   u'U',   u'X',   u'A',
};

class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_at >= m_size; }

    // The next byte, 0 once the input is used up.
    std::uint8_t byte() { return empty() ? 0 : m_data[m_at++]; }

    // A number from 0 to bound - 1.
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : byte() % bound; }

    // A text up to the next 0xFF byte (which is consumed) or the end, at most `maxUnits` long.
    // A byte below 0x80 is that unit, 0xFE takes the next two bytes as a unit (low byte first),
    // any other byte a unit of kUnits.
    Text text(std::size_t maxUnits = std::numeric_limits<std::size_t>::max()) {
        Text result;
        while (!empty() && result.size() < maxUnits) {
            const std::uint8_t b = m_data[m_at++];
            if (b == 0xFF) {
                break;
            }
            if (b < 0x80) {
                result.push_back(b);
            } else if (b == 0xFE) {
                const std::uint8_t low = byte();
                result.push_back(static_cast<char16_t>(low | (byte() << 8)));
            } else {
                result.push_back(kUnits[(b - 0x80) % std::size(kUnits)]);
            }
        }
        return result;
    }

    // The bytes not read yet.
    std::string_view rest() const {
        return empty()
                   ? std::string_view()
                   : std::string_view(reinterpret_cast<const char*>(m_data + m_at), m_size - m_at);
    }

  private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

}  // namespace tarvane::fuzz
