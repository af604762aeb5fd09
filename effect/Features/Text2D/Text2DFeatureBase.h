#pragma once
// What both 2D text features keep besides their filter: the texts their
// scripts register per entity, the character budget and the language the
// text capability last gave.  The keyboard requests (messages 32 and 33) are
// the feature base's own.

#include <cstdint>
#include <string>
#include <vector>

#include "effect/Features/Text2D/LuaTextContent.h"
#include "effect/base/VQEBaseFeature.h"
#include "render_core/core/SharePtr.h"

namespace VQE {

class Text2DFeatureBase : public VQEBaseFeature {
public:
    static constexpr int32_t DEFAULT_MAX_COUNT = 50;

    LuaTextContent* getLuaTextContent() { return m_textContent.get(); }
    // Every registered text, ascending by GUID.
    std::vector<std::string> getTextContent() override { return m_textContent->texts(); }
    // The budget left: the maximum less the registered counts, never below 0.
    int getTextMaxCount() override;
    void setMaxCount(int32_t count) { m_maxCount = count; }
    void setLanguage(const std::string& language) override { m_language = language; }
    const std::string& getLanguage() const { return m_language; }

protected:
    int32_t m_maxCount = DEFAULT_MAX_COUNT;
    VRC::SharePtr<LuaTextContent> m_textContent{new LuaTextContent()};
    std::string m_language;
};

}  // namespace VQE
