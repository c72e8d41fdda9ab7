// The text replacement of the replace operation. The search is Knuth-Morris-Pratt over code
// units, so an entry costs time linear in its length and the find text's, whatever the two hold:
// a plain find loop costs their product when the find text nearly matches everywhere.
#include "operations/Replace.h"

#include <array>
#include <vector>

#include "base/Failure.h"

namespace tarvane {

namespace {

// The failure table of the find text: border(j) is the length of the longest proper prefix of
// find[0..j] that is also its suffix, the state the search falls back to after a mismatch.
// Short find texts, the common case, keep their table on the stack.
class Borders {
  public:
    explicit Borders(TextView find) : m_size(find.size()) {
        if (m_size > kInline) {
            m_heap.resize(m_size);
        }
        std::size_t* border = data();
        border[0] = 0;
        std::size_t k = 0;
        for (std::size_t j = 1; j < m_size; ++j) {
            while (k > 0 && find[j] != find[k]) {
                k = border[k - 1];
            }
            if (find[j] == find[k]) {
                ++k;
            }
            border[j] = k;
        }
    }
    Borders(const Borders&) = delete;
    Borders& operator=(const Borders&) = delete;

    std::size_t operator[](std::size_t j) const { return data()[j]; }

  private:
    static constexpr std::size_t kInline = 32;
    std::size_t* data() { return m_size > kInline ? m_heap.data() : m_inline.data(); }
    const std::size_t* data() const { return m_size > kInline ? m_heap.data() : m_inline.data(); }

    std::size_t m_size;
    std::array<std::size_t, kInline> m_inline;  // only the first m_size are written and read
    std::vector<std::size_t> m_heap;
};

// Appends `text` to `result` with every occurrence of `find` replaced. Throws Failure
// (texts::kPathTooLong) before the result would grow past `limit` units, so that no text can ask
// for more memory than that, whatever the replacement.
void appendReplaced(Text& result, TextView text, TextView find, TextView replacement,
                    std::size_t limit) {
    const auto put = [&result, limit](TextView piece) {
        if (piece.size() > limit - result.size()) {
            throw Failure(texts::kPathTooLong);
        }
        result.append(piece);
    };
    const std::size_t n = text.size();
    const std::size_t m = find.size();
    if (m == 0 || m > n) {
        put(text);
        return;
    }
    const Borders border(find);
    std::size_t copied = 0;   // text[0..copied) is in the result already
    std::size_t matched = 0;  // find[0..matched) ends at the current position
    for (std::size_t i = 0; i < n; ++i) {
        if (matched == 0) {
            // Nothing under way: skip straight to the next unit that can begin an occurrence.
            i = text.find(find[0], i);
            if (i == TextView::npos || n - i < m) {
                break;
            }
        }
        while (matched > 0 && text[i] != find[matched]) {
            matched = border[matched - 1];
        }
        if (text[i] == find[matched]) {
            ++matched;
        }
        if (matched == m) {
            // Occurrences never overlap: the next one is searched from scratch behind this one.
            put(text.substr(copied, i + 1 - m - copied));
            put(replacement);
            copied = i + 1;
            matched = 0;
        }
    }
    put(text.substr(copied));
}

}  // namespace

Text replaceAll(TextView text, TextView find, TextView replacement) {
    Text result;
    result.reserve(text.size());
    appendReplaced(result, text, find, replacement, result.max_size());
    return result;
}

Text replaceInFileName(TextView entry, TextView find, TextView replacement, char16_t separator) {
    const std::size_t last = entry.rfind(separator);
    const std::size_t nameStart = last == TextView::npos ? 0 : last + 1;
    Text result;
    result.reserve(entry.size());
    result.append(entry.substr(0, nameStart));
    appendReplaced(result, entry.substr(nameStart), find, replacement, kMaxEntryUnits);
    return result;
}

}  // namespace tarvane
