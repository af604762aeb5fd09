#pragma once
// The character layout of one text rendering of the platform renderer, kept
// per key by the 2D text V2 filter for scripts to place, animate or hit-test
// single characters.

#include <cstdint>
#include <vector>

#include "render_core/framework/text/TextBitmapTypes.h"

namespace VQE {

class LuaTextLayoutInfo {
public:
    int32_t getCount() const { return static_cast<int32_t>(m_chars.size()); }
    int32_t getLineCount() const { return m_lineCount; }
    // The record at `index`, or null when the index is outside the list.
    const VQECharLayoutInfo* getCharLayout(int32_t index) const {
        if (index < 0 || index >= getCount()) return nullptr;
        return &m_chars[static_cast<size_t>(index)];
    }

    std::vector<VQECharLayoutInfo> m_chars;
    int32_t m_lineCount = 0;
};

}  // namespace VQE
