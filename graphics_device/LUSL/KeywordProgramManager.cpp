#include "graphics_device/LUSL/KeywordProgramManager.h"

#include <unordered_map>

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

class KeywordProgramManagerImpl {
public:
    void initialize() {
        m_keywords.reset(new std::unordered_map<std::string, int>());
        m_keywords->max_load_factor(1.0f);
    }
    void cleanup() { m_keywords.reset(); }

    int createKeyword(const std::string& name) {
        if (!m_keywords) initialize();
        auto it = m_keywords->find(name);
        if (it != m_keywords->end()) return it->second;
        const int n = static_cast<int>(m_keywords->size());
        if (n < KeywordProgramManager::kMaxKeywords) {
            m_keywords->emplace(name, n);
            return n;
        }
        LGFX_LOGE("Maximum number %d of shader keywords exceeds, keyword %s will be ignored!\n",
                  KeywordProgramManager::kMaxKeywords, name.c_str());
        return KeywordProgramManager::kMaxKeywords;
    }

    void setKeyword(const std::string& name, bool enabled) {
        const int index = createKeyword(name);
        if (index >= KeywordProgramManager::kMaxKeywords) return;
        const ShaderKeywordSet bit = ShaderKeywordSet(1) << index;
        m_global = enabled ? (m_global | bit) : (m_global & ~bit);
    }

    void addSubProgram(handle_ShaderKeywordProgram_t* handle, LTGShaderType stage, SubProgramDesc& desc,
                       ShaderKeywordSet set) {
        if (!handle) return;
        static const std::unordered_map<std::string, int> languages = {
            {"glsl30", 8}, {"glsl31", 9}, {"glsl32", 10}, {"vulkan", 12}, {"metal", 6}, {"hlsl50", 3}, {"hlsl51", 4}};
        auto sub = std::make_shared<SubProgram>();
        for (const std::string& language : desc.languages) {
            auto it = languages.find(language);
            if (it == languages.end()) {
                LGFX_LOGE("Error: LGFX cannot recognize '%s' renderer\n", language.c_str());
                continue;
            }
            sub->addRenderer(static_cast<RendererType>(it->second));
        }
        KeywordProgram::fromHandle(handle)->addSubProgram(stage, sub, set, desc.location);
    }

    std::unique_ptr<std::unordered_map<std::string, int>> m_keywords;
    ShaderKeywordSet m_global = 0;
};

KeywordProgramManager::KeywordProgramManager() : m_impl(new KeywordProgramManagerImpl()) {}
KeywordProgramManager::~KeywordProgramManager() = default;

KeywordProgramManager* KeywordProgramManager::create() { return new KeywordProgramManager(); }

void KeywordProgramManager::initialize() { m_impl->initialize(); }
void KeywordProgramManager::cleanup() { m_impl->cleanup(); }
int KeywordProgramManager::createKeyword(const std::string& name) { return m_impl->createKeyword(name); }
void KeywordProgramManager::enableKeyword(const std::string& name) { m_impl->setKeyword(name, true); }
void KeywordProgramManager::disableKeyword(const std::string& name) { m_impl->setKeyword(name, false); }
ShaderKeywordSet KeywordProgramManager::getGlobalKeywordSet() const { return m_impl->m_global; }
void KeywordProgramManager::setGlobalKeywordSet(ShaderKeywordSet set) { m_impl->m_global = set; }

handle_ShaderKeywordProgram_t* KeywordProgramManager::createKeywordProgram(const std::string&,
                                                                           SubProgramReader reader) {
    return (new KeywordProgram(std::move(reader)))->handle();
}

void KeywordProgramManager::destroyKeywordProgram(handle_ShaderKeywordProgram_t* program) {
    delete KeywordProgram::fromHandle(program);
}

void KeywordProgramManager::addSubProgram(handle_ShaderKeywordProgram_t* program, LTGShaderType stage,
                                          SubProgramDesc& desc, ShaderKeywordSet set) {
    m_impl->addSubProgram(program, stage, desc, set);
}

handle_RenderPipeline_t* KeywordProgramManager::createRenderPipeline(RendererDevice* device,
                                                                     handle_ShaderKeywordProgram_t* program,
                                                                     const VertexAttribMapWrap& attribs) {
    if (!device || !program) return nullptr;
    const std::vector<ShaderDesc> shaders =
        KeywordProgram::fromHandle(program)->getMatchingShaders(device->getRendererType(), m_impl->m_global);
    return device->createPipeline(shaders, attribs);
}

handle_ComputePipeline_t* KeywordProgramManager::createComputePipeline(ComputerDevice* device,
                                                                       handle_ShaderKeywordProgram_t* program) {
    if (!device || !program) return nullptr;
    const std::vector<ShaderDesc> shaders =
        KeywordProgram::fromHandle(program)->getMatchingShaders(device->getRendererType(), m_impl->m_global);
    // Nothing matched: there is no description to compile.
    if (shaders.empty()) return nullptr;
    return device->createPipeline(shaders.front());
}

}  // namespace LustrinEngine
