#include "graphics_device/LUSL/KeywordProgram.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

void SubProgram::setSource(const char* text, int length) {
    m_source.reset(new char[length + 1]);
    std::memcpy(m_source.get(), text, length);
    m_source[length] = '\0';
    m_size = length;
}

bool SubProgram::isOfRenderer(RendererType type) const {
    for (RendererType t : m_renderers)
        if (t == type) return true;
    return false;
}

void KeywordProgram::addSubProgram(LTGShaderType stage, std::shared_ptr<SubProgram> subProgram,
                                   ShaderKeywordSet set, const std::string& location) {
    const int key = static_cast<int>(stage);
    m_subPrograms[key].push_back(std::move(subProgram));
    m_keywordSets[key].push_back(set);
    m_locations[key].push_back(location);
}

void KeywordProgram::load(SubProgram& sub, const std::string& location, int index, bool reused) {
    if (sub.size() != 0) return;
    if (m_reader) {
        int size = 0;
        char* buffer = m_reader(location, size);
        if (buffer) {
            if (size > 0) sub.setSource(buffer, size);
            std::free(buffer);
        }
    } else {
        LGFX_LOGE("KeywordProgram: cannot read subprogram due to no SubProgramReader set\n");
    }
    if (!reused && sub.size() == 0)
        LGFX_LOGE("KeywordProgram: read %d'th subprogram failed with loc\n: %s\n", index, location.c_str());
}

std::vector<ShaderDesc> KeywordProgram::getMatchingShaders(RendererType type, ShaderKeywordSet set) {
    std::vector<ShaderDesc> result;
    int chosen = -1;
    for (int stage = 0; stage <= 3; ++stage) {
        auto it = m_subPrograms.find(stage);
        if (it == m_subPrograms.end() || it->second.empty()) continue;
        const auto& subs = it->second;
        const auto& sets = m_keywordSets[stage];
        const bool reused = chosen >= 0;
        int index = chosen;
        if (reused) {
            // Stages are added in step, entry k of each belonging to one variant.
            if (index >= static_cast<int>(subs.size())) {
                LGFX_LOGE("KeywordProgram: stage %d has no variant %d, skipped\n", stage, index);
                continue;
            }
        } else {
            int best = INT_MIN;
            for (size_t k = 0; k < subs.size(); ++k) {
                if (!subs[k]->isOfRenderer(type)) continue;
                const int score = BitsInMask64(sets[k] & set) - 16 * BitsInMask64(sets[k] & ~set);
                if (score > best) {
                    best = score;
                    index = static_cast<int>(k);
                }
            }
            if (index < 0) continue;
            chosen = index;
        }
        SubProgram& sub = *subs[index];
        load(sub, m_locations[stage][index], index, reused);
        ShaderDesc desc;
        desc.stage = static_cast<LTGShaderType>(stage);
        desc.data = sub.source();
        desc.size = sub.size();
        desc.label = "lgfx: shader";
        result.push_back(desc);
    }
    return result;
}

}  // namespace LustrinEngine
