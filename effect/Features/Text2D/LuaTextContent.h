#pragma once
// The texts that a text feature's scripts register per entity, so the app can
// read every text of the running effect and the remaining character budget.
// Frame thread only (scripts and the text capability's collection both run
// there).  Reference-counted: a script that holds it keeps it alive after its
// feature is gone.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "render_core/core/Referenced.h"

namespace VQE {

class LuaTextContent : public VRC::Referenced {
public:
    // A null text removes the GUID; otherwise the GUID is listed once, in the
    // order of its first text, and its entry becomes (text, count).
    void setTextContent(uint64_t guid, const char* text, int32_t count);
    void removeTextContent(uint64_t guid);
    // The text, or null when the GUID has none.
    const char* getTextContent(uint64_t guid) const;
    int32_t getEntityCount() const { return static_cast<int32_t>(m_entityGuids.size()); }
    // The GUID at `index`; 0 outside the list.
    uint64_t getEntityGUID(int32_t index) const;

    // Every text, ascending by GUID.
    std::vector<std::string> texts() const;
    // The sum of the counts given with the texts.
    int64_t countSum() const;
    bool isChanged() const { return m_changed; }
    void setChanged(bool changed) { m_changed = changed; }

    std::vector<uint64_t> m_entityGuids;
    std::map<uint64_t, std::pair<std::string, int32_t>> m_texts;
    bool m_changed = false;
};

}  // namespace VQE
