// Where labels measure their texts: one memory device context that keeps the font it last
// measured with selected, with that font's text height. Depends on <windows.h> and Handles.h only.
#pragma once

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "base/Failure.h"
#include "platform/win32/Handles.h"

namespace tarvane::win32 {

class TextMeasure {
  public:
    TextMeasure() = default;
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    // The size in pixels of `text` drawn on one line in `font`: its width, and the font's height
    // where the text's own is smaller. Selecting a font costs more than measuring a line under
    // Wine, and the status line is measured at every progress text, so the font stays selected.
    SIZE extent(HFONT font, const std::wstring& text) {
        if (m_dc.get() == nullptr) {
            throw Failure(texts::kOutOfMemory);
        }
        if (!m_selected || font != m_font) {
            m_selected.reset();
            m_selected.emplace(m_dc.get(), font);
            m_font = font;
            TEXTMETRICW metrics{};
            GetTextMetricsW(m_dc.get(), &metrics);
            m_height = metrics.tmHeight;
        }
        SIZE size{};
        GetTextExtentPoint32W(m_dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
        size.cy = std::max<LONG>(size.cy, m_height);
        return size;
    }

  private:
    MemoryDc m_dc;
    std::optional<Selection> m_selected;  // ends before the DC does
    HFONT m_font = nullptr;
    LONG m_height = 0;
};

}  // namespace tarvane::win32
