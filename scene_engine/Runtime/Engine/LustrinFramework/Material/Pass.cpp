#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Pass.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "foundation/Files/File.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/log/LELogSystem.h"
#include "graphics_device/LUSL/KeywordProgramManager.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/PropertySheet.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/RenderState.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Shader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/PipelineManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererDeviceManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"

namespace LustrinEngine {

LTG_ENUM_RTTI(PassType, LTGPassType, "PassType", "LTGPassType",
              addEnum("NORMAL", 0); addEnum("PIXELSELECT", 1); addEnum("PURECOLOR", 2); addEnum("SHADOW", 3);)
LTG_ENUM_RTTI(LightMode, LTGLightMode, "LightMode", "LTGLightMode",
              addEnum("NONE", 0); addEnum("FORWARD_BASE", 1); addEnum("FORWARD_ADD", 2);)

LTG_CLASS_RTTI(KeywordProgramProfile, Object, "KeywordProgramProfile", "LustrinEngine::KeywordProgramProfile",
               Property::bind("keywordSets", &KeywordProgramProfile::keywordSets, 7);
               Property::bind("targetApis", &KeywordProgramProfile::targetApis, 7);
               Property::bind("stagets", &KeywordProgramProfile::stagets, 7);
               Property::bind("shaderSnippets", &KeywordProgramProfile::shaderSnippets, 7);)

LTG_CLASS_RTTI(ShaderSnippet, Object, "ShaderSnippet", "LustrinEngine::ShaderSnippet",
               Property::bind("source", &ShaderSnippet::source, 7);
               Property::bind("location", &ShaderSnippet::location, 7);)

LTG_CLASS_RTTI(Pass, Object, "Pass", "LustrinEngine::Pass",
               Property::bind("shaders", &Pass::m_shaders, 5);
               Property::bind("semantics", &Pass::getSemantics, &Pass::setSemantics, 5);
               Property::bind("renderTexture", &Pass::m_renderTexture, 7);
               Property::bind("clearColor", &Pass::getClearColor, &Pass::setClearColor, 7);
               Property::bind("clearDepth", &Pass::getClearDepth, &Pass::setClearDepth, 7);
               Property::bind("clearType", &Pass::getClearType, &Pass::setClearType, 7);
               Property::bind("renderState", &Pass::getRenderState, &Pass::setRenderState, 7);
               Property::bind("useFBOTexture", &Pass::m_useFBOTexture, 7);
               Property::bind("useCameraRT", &Pass::m_useCameraRT, 7);
               Property::bind("useFBOFetch", &Pass::m_useFBOFetch, 7);
               Property::bind("isFullScreenShading", &Pass::m_isFullScreenShading, 7);
               Property::bind("macrosMap", &Pass::m_macrosMap, 7);
               Property::bind("preprocess", &Pass::m_preprocess, 7);
               Property::bind("passType", &Pass::getPassType, &Pass::setPassType, 7);
               Property::bind("keywordProgram", &Pass::getKeywordProgram, &Pass::setKeywordProgram, 7);
               Property::bind("lightMode", &Pass::m_lightMode, 7);)

namespace {


bool hasGraphicDevice() {
    Quorer* q = Quorer::current();
    return q && q->getGPDevice() && q->getRendererDeviceManager();
}

RendererDevice* deviceFor(RendererType type) {
    if (!hasGraphicDevice()) return nullptr;
    return Quorer::current()->getRendererDeviceManager()->getRendererDevice(type, 0);
}

bool unifiedShader() {
    Quorer* q = Quorer::current();
    return q && q->isUnifiedShader();
}

KeywordProgramManager* keywordManager() {
    Quorer* q = Quorer::current();
    return q ? q->getCurrentKeywordProgramManager() : nullptr;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

Shader* shaderAt(const Vector& list, int i) { return dynamic_cast<Shader*>(list[i].getObject()); }

void readIfEmpty(Shader* s) {
    if (s && s->getSource().empty()) s->readShaderSource();
}

}  // namespace

std::string insertMacroText(const std::string& source, const std::string& macros) {
    const size_t version = source.find("#version");
    if (version == std::string::npos) return macros + source;
    const size_t lineEnd = source.find('\n', version);
    if (lineEnd == std::string::npos) return source.substr(version) + "\n" + macros;
    return source.substr(version, lineEnd + 1 - version) + macros + source.substr(lineEnd + 1);
}

// ---- helpers -----------------------------------------------------------------

std::vector<std::string> Pass::split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::istringstream in(text);
    std::string piece;
    while (std::getline(in, piece, delimiter)) pieces.push_back(piece);
    return pieces;
}

char* kSubProgramReader(const std::string& path, int& size) {
    size = 0;
    std::unique_ptr<File> file = FileUtils::readFile(path);
    if (!file || !file->data || file->size <= 0) return nullptr;
    char* copy = static_cast<char*>(std::malloc(size_t(file->size)));
    if (!copy) return nullptr;
    std::memcpy(copy, file->data.get(), size_t(file->size));
    size = int(file->size);
    return copy;
}

std::vector<const char*> passBackendCandidates(bool hasDevice, int reportedType) {
    static const std::vector<const char*> kAll = {"gles32", "gles31", "gles30", "gles2"};
    if (!hasDevice) return kAll;
    switch (reportedType) {
    case 0: case 10: return kAll;
    case 9: return {"gles31", "gles30", "gles2"};
    case 8: return {"gles30", "gles2"};
    case 7: return {"gles2"};
    case 6: return {"metal"};
    default: return {};
    }
}

void VertexAttribMap::setMap(const Map& m) {
    m_map = m;
    sync();
}

LTGVertexAttribType VertexAttribMap::getVertexAttribType(const char* name) const {
    const Variant v = name ? m_map.find(Variant(std::string(name))) : Variant();
    if (v.getType() == VT_ENUM) return LTGVertexAttribType(int(v.getEnum()->value));
    if (v.getType() == VT_INT64 || v.getType() == VT_DOUBLE) return LTGVertexAttribType(int(double(v)));
    return LTGVertexAttribType(104);
}

void VertexAttribMap::sync() {
    for (const Variant& k : m_map.getKeys()) {
        const std::string name = k.toString();
        setAttribType(name.c_str(), getVertexAttribType(name.c_str()));
    }
}

// ---- the pass ----------------------------------------------------------------

Pass::Pass() {
    if (Quorer* q = Quorer::current()) m_rendererType = q->getRendererType();
}

Pass::~Pass() {
    invokeListener(1002, this);
    releasePipelines();
    // A program made while the unified option was on is given back even if
    // the option went off since.
    if (m_keywordProgramHandle)
        if (KeywordProgramManager* k = keywordManager()) k->destroyKeywordProgram(m_keywordProgramHandle);
    m_keywordProgramHandle = nullptr;
    if (m_renderState) m_renderState->removeListener(1000, &Pass::onRenderStateDirty, this);
}

RendererType Pass::getRendererType() {
    if (m_rendererType == RendererType::Null)
        if (Quorer* q = Quorer::current()) m_rendererType = q->getRendererType();
    return m_rendererType;
}

void Pass::setRendererType(RendererType type) {
    m_rendererType = type;
    for (auto& entry : m_pipelineRefs)
        if (ResourcePipeline* p = entry.second->getResourcePipeline()) p->setRendererType(type);
}

void Pass::setShaders(const Map& shaders) {
    m_shaders = shaders;
    rebuildPipelines();
}

void Pass::updateCurShaders() {
    if (!m_curShaders.empty()) return;
    RendererDevice* device = deviceFor(getRendererType());
    const std::vector<const char*> candidates =
        passBackendCandidates(device != nullptr, device ? int(device->getRendererType()) : 0);
    for (const char* name : candidates) {
        const Variant list = m_shaders.find(Variant(std::string(name)));
        if (list.getType() != VT_VECTOR) continue;
        const Vector shaders = static_cast<Vector>(list);
        if (shaders.empty()) continue;
        m_curShaders = shaders;
        break;
    }
    if (m_curShaders.empty()) return;
    m_shaderMacroNames.clear();
    for (int i = 0; i < m_curShaders.size(); ++i) {
        Shader* s = shaderAt(m_curShaders, i);
        if (!s) continue;
        readIfEmpty(s);
        for (const std::string& m : s->getMacros().items()) m_shaderMacroNames.insert(m);
    }
}

Name Pass::getMacros(const Map& macros) const {
    Quorer* q = Quorer::current();
    static const std::unordered_map<std::string, std::string> kNone;
    const auto& enabled = q ? q->getEnabledShaderMacros() : kNone;
    if (enabled.empty() && macros.empty()) return Name();
    // Sorted by name, so equal tables give equal texts (and keys).
    std::map<std::string, std::string> merged(enabled.begin(), enabled.end());
    for (const Variant& k : macros.getKeys()) {
        const std::string name = k.toString();
        if (!m_shaderMacroNames.count(name) && !startsWith(name, "LE_")) continue;
        merged.emplace(name, macros.find(k).toString());
    }
    if (merged.empty()) return Name();
    std::string text;
    for (const auto& m : merged) text += "#define " + m.first + " " + m.second + "\n";
    return Name(text);
}

uint64_t Pass::getKeywords(const Map& macros) const {
    if (macros.empty()) return 0;
    KeywordProgramManager* k = keywordManager();
    uint64_t bits = 0;
    for (const Variant& key : macros.getKeys()) {
        const std::string name = key.toString();
        if (!m_shaderMacroNames.count(name) && !startsWith(name, "LE_")) continue;
        if (k) bits |= uint64_t(1) << (uint32_t(k->createKeyword(name)) % 64);
    }
    return bits;
}

Name Pass::generatePipelineKey(RendererType type, const Name& macroText, handle_ShaderKeywordProgram_t* program) const {
    return Name(std::to_string(int(type)) + "#" + macroText.str() + std::to_string(uintptr_t(program)));
}

Name Pass::generatePipelineKey(RendererType type, const Name& macroText, const Vector&) const {
    std::string key = std::to_string(int(type)) + "#" + macroText.str();
    for (int i = 0; i < m_curShaders.size(); ++i) {
        Shader* s = shaderAt(m_curShaders, i);
        key += "#";
        if (s && !s->getSourcePath().empty() && s->getAssetManager())
            key += s->getAssetManager()->getFullPath(s->getSourcePath());
        else
            key += std::to_string(uintptr_t(s));
    }
    return Name(key);
}

PipelineRef* Pass::findPipelineRef(const Name& key) const {
    auto it = m_pipelineRefs.find(key);
    return it == m_pipelineRefs.end() ? nullptr : it->second;
}

PipelineRef* Pass::storeRef(const Name& key, ResourcePipeline* pipeline) {
    auto* ref = new PipelineRef(this, pipeline, key);
    m_pipelineIds.insert(pipeline->getId());
    m_pipelineRefs[key] = ref;
    return ref;
}

PipelineRef* Pass::build(const Map& macros) {
    if (m_preprocess) return buildPreprocessed(macros);
    const bool keywordPath = unifiedShader() && m_keywordProgram;
    if (keywordPath)
        updateKeywordProgram();
    else
        updateCurShaders();
    const RendererType type = getRendererType();
    const Name macroText = getMacros(macros);
    const bool keywordBuild = unifiedShader() && m_keywordProgramHandle;
    const Name key = keywordBuild ? generatePipelineKey(type, macroText, m_keywordProgramHandle)
                                  : generatePipelineKey(type, macroText, m_curShaders);
    m_pipelineMacros[key] = macroText;
    if (PipelineRef* ref = findPipelineRef(key)) {
        ++ref->m_useCount;
        return ref;
    }
    KeywordProgramManager* k = keywordBuild ? keywordManager() : nullptr;
    if (k) {
        m_passKeywordSet = getKeywords(macros);
        m_savedGlobalKeywordSet = k->getGlobalKeywordSet();
        k->setGlobalKeywordSet(m_savedGlobalKeywordSet | m_passKeywordSet);
    }
    ResourcePipeline* pipeline = buildPipeline(key);
    // The global set is the instance's: it is given back whatever the build gave.
    if (k) k->setGlobalKeywordSet(m_savedGlobalKeywordSet);
    if (!pipeline) return nullptr;
    return storeRef(key, pipeline);
}

PipelineRef* Pass::buildPreprocessed(const Map& macros) {
    RendererDevice* device = deviceFor(getRendererType());
    const std::unordered_set<std::string> supported =
        device ? device->getSupportedMacros() : std::unordered_set<std::string>();
    m_shaderMacroNames.clear();
    for (const Variant& k : m_macrosMap.getKeys())
        for (const std::string& piece : split(k.toString(), '#')) m_shaderMacroNames.insert(piece);
    std::vector<std::string> names;
    for (const Variant& k : macros.getKeys()) names.push_back(k.toString());
    Quorer* q = Quorer::current();
    for (const std::string& n : m_shaderMacroNames) {
        if ((startsWith(n, "LE_") && q && q->getEnabledShaderMacros().count(n)) ||
            (startsWith(n, "GL_") && supported.count(n)))
            names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (size_t i = 0; i < names.size(); ++i) joined += (i ? "#" : "") + names[i];
    const std::string variant = m_macrosMap.has(Variant(joined)) ? joined : std::string("NONE");
    const Name key(variant);
    if (PipelineRef* ref = findPipelineRef(key)) {
        ++ref->m_useCount;
        return ref;
    }
    m_curShaders.clear();
    const Variant list = m_macrosMap.find(Variant(variant));
    if (list.getType() == VT_VECTOR) {
        const Vector shaders = static_cast<Vector>(list);
        for (int i = 0; i < shaders.size(); ++i) {
            readIfEmpty(shaderAt(shaders, i));
            m_curShaders.pushBack(shaders[i]);
        }
    }
    // Each variant's shader list gets a pipeline of its own in the manager.
    const Name managerKey = generatePipelineKey(getRendererType(), Name(), m_curShaders);
    PipelineManager* manager = q ? q->getPipelineManager() : nullptr;
    SharePtr<ResourcePipeline> existing = manager ? manager->getPipeline(managerKey.str()) : nullptr;
    ResourcePipeline* pipeline = existing ? existing.get() : createShaderPipeline(managerKey, std::string());
    if (!pipeline || !pipeline->getDevicePipeline()) return nullptr;
    return storeRef(key, pipeline);
}

ResourcePipeline* Pass::createShaderPipeline(const Name& key, const std::string& macroText) {
    Quorer* q = Quorer::current();
    PipelineManager* manager = q ? q->getPipelineManager() : nullptr;
    if (!manager) return nullptr;
    std::vector<std::string> texts;
    texts.reserve(size_t(m_curShaders.size()));
    std::vector<ShaderDesc> descs;
    for (int i = 0; i < m_curShaders.size(); ++i) {
        Shader* s = shaderAt(m_curShaders, i);
        if (!s) continue;
        texts.push_back(macroText.empty() ? s->getSource() : insertMacroText(s->getSource(), macroText));
    }
    size_t t = 0;
    for (int i = 0; i < m_curShaders.size(); ++i) {
        Shader* s = shaderAt(m_curShaders, i);
        if (!s) continue;
        ShaderDesc d;
        d.stage = s->getType();
        d.data = texts[t].c_str();
        d.size = int(texts[t].size());
        ++t;
        descs.push_back(d);
    }
    m_attribs.sync();
    SharePtr<ResourcePipeline> p = manager->createPipeline(key.str(), descs, &m_attribs, m_rendererType);
    return p && p->getDevicePipeline() ? p.get() : nullptr;
}

ResourcePipeline* Pass::buildPipeline(const Name& key) {
    Quorer* q = Quorer::current();
    PipelineManager* manager = q ? q->getPipelineManager() : nullptr;
    if (!manager) return nullptr;
    if (SharePtr<ResourcePipeline> cached = manager->getPipeline(key.str())) return cached.get();
    if (unifiedShader() && m_keywordProgramHandle) {
        m_attribs.sync();
        SharePtr<ResourcePipeline> p =
            manager->createPipeline(key.str(), m_keywordProgramHandle, &m_attribs, m_rendererType);
        return p && p->getDevicePipeline() ? p.get() : nullptr;
    }
    auto it = m_pipelineMacros.find(key);
    return createShaderPipeline(key, it == m_pipelineMacros.end() ? std::string() : it->second.str());
}

bool Pass::rebuildPipelines() {
    if (m_pipelineRefs.empty()) return false;
    if (unifiedShader() && m_keywordProgram) {
        if (m_keywordProgramHandle)
            if (KeywordProgramManager* k = keywordManager()) k->destroyKeywordProgram(m_keywordProgramHandle);
        m_keywordProgramHandle = nullptr;
        updateKeywordProgram();
    } else {
        m_curShaders.clear();
        updateCurShaders();
    }
    Quorer* q = Quorer::current();
    PipelineManager* manager = q ? q->getPipelineManager() : nullptr;
    // The refs let go of their pipelines first, so the manager sweeps them
    // and the same keys build again from the current shaders.
    for (auto& entry : m_pipelineRefs) {
        if (ResourcePipeline* old = entry.second->getResourcePipeline()) m_pipelineIds.erase(old->getId());
        entry.second->setResourcePipeline(nullptr);
    }
    if (manager) manager->clearUnusedPipelines(false);
    for (auto& entry : m_pipelineRefs) {
        ResourcePipeline* fresh = buildPipeline(entry.first);
        entry.second->setResourcePipeline(fresh);
        if (fresh) m_pipelineIds.insert(fresh->getId());
    }
    invokeListener(1001, this);
    return true;
}

void Pass::releasePipeline(PipelineRef* ref) {
    if (!ref) return;
    auto it = m_pipelineRefs.find(ref->getKey());
    if (it == m_pipelineRefs.end() || it->second != ref) return;
    if (--ref->m_useCount > 0) return;
    if (ResourcePipeline* p = ref->getResourcePipeline()) m_pipelineIds.erase(p->getId());
    m_pipelineRefs.erase(it);
    delete ref;
}

void Pass::releasePipelines() {
    if (m_pipelineRefs.empty()) return;
    // Users build again on next use; copy first, they may unregister meanwhile.
    const std::vector<PassUser*> users = m_users;
    for (PassUser* u : users) u->releasePassPipelines();
    for (auto& entry : m_pipelineRefs) delete entry.second;
    m_pipelineRefs.clear();
    m_pipelineIds.clear();
}

void Pass::updateKeywordProgram() {
    if (m_keywordProgramHandle || !m_keywordProgram) return;
    KeywordProgramManager* k = keywordManager();
    if (!k) return;
    m_keywordProgramHandle = k->createKeywordProgram(getName() + "_keywordProgram", &kSubProgramReader);
    if (!m_keywordProgramHandle) return;
    const KeywordProgramProfile& profile = *m_keywordProgram;
    const int A = profile.targetApis.size();
    const int T = profile.stagets.size();
    const int S = profile.keywordSets.size();
    for (int i = 0; i < A; ++i) {
        for (int j = 0; j < T; ++j) {
            for (int s = 0; s < S; ++s) {
                uint64_t bits = 0;
                const Vector set = static_cast<Vector>(profile.keywordSets[s]);
                for (int n = 0; n < set.size(); ++n) {
                    const std::string name = set[n].toString();
                    if (!name.empty()) bits |= uint64_t(1) << (uint32_t(k->createKeyword(name)) % 64);
                }
                const int index = (i * T + j) * S + s;
                auto* snippet = index < profile.shaderSnippets.size()
                                    ? dynamic_cast<ShaderSnippet*>(profile.shaderSnippets[index].getObject())
                                    : nullptr;
                AssetManager* m_assetManager = getAssetManager();
                LE_ASSERT_RETURN(m_assetManager);
                if (!snippet || snippet->location.empty()) return;
                SubProgramDesc desc;
                const Vector apis = static_cast<Vector>(profile.targetApis[i]);
                for (int a = 0; a < apis.size(); ++a) desc.languages.push_back(apis[a].toString());
                desc.source = snippet->source;
                desc.location = m_assetManager->getFullPath(snippet->location);
                k->addSubProgram(m_keywordProgramHandle, LTGShaderType(int(profile.stagets[j])), desc, bits);
            }
        }
    }
}

void Pass::setKeywordProgram(KeywordProgramProfile* profile) {
    m_keywordProgram = profile;
    rebuildPipelines();
}

// ---- render state and dynamic states -------------------------------------------

RenderState* Pass::getRenderState() {
    if (m_renderStateUpdated) {
        updateDynamicStateInfos();
        m_renderStateUpdated = false;
    }
    return m_renderState.get();
}

void Pass::setRenderState(RenderState* state) {
    if (state != m_renderState.get()) {
        if (m_renderState) m_renderState->removeListener(1000, &Pass::onRenderStateDirty, this);
        m_renderState = state;
        if (m_renderState) m_renderState->addListener(1000, &Pass::onRenderStateDirty, this);
    }
    setRenderStateUpdated(true);
}

const std::unordered_map<Name, DynamicStateInfo, NameHash>& Pass::getDynamicStateInfos() {
    getRenderState();
    return m_dynamicStateInfos;
}

void Pass::setRenderStateUpdated(bool updated) {
    m_renderStateUpdated = updated;
    if (updated) invokeListener(1000, nullptr);
}

void Pass::onRenderStateDirty(void* pass, void*, int eventId) {
    if (eventId == 1000) static_cast<Pass*>(pass)->setRenderStateUpdated(true);
}

void Pass::updateDynamicStateInfos() {
    m_dynamicStateInfos.clear();
    if (!m_renderState) return;
    m_renderState->setDynamicStateMask(0);
    // Reads the rect from the sheet and sets it on the pass's device.
    auto makeApply = [this](Name rectName, std::function<LTGPortValueType()> valueType, bool viewport) {
        return [this, rectName, valueType, viewport](PropertySheet* sheet, float w, float h) {
            const PropertyTable& table = sheet->getDeviceProperties(false);
            auto it = table.find(PropertySheet::key(rectName));
            if (it == table.end() || !it->second->data || it->second->byteSize < int(4 * sizeof(float))) {
                LE_LOGT(LELogLevel(0), LE_GAME_TAG, "No dynamic state property:%s", rectName.c_str());
                return;
            }
            const float* v = static_cast<const float*>(it->second->data);
            float x = v[0], y = v[1], rw = v[2], rh = v[3];
            if (valueType() == LTGPortValueType::PERCENT) {
                x *= w;
                y *= h;
                rw *= w;
                rh *= h;
            }
            RendererDevice* device = deviceFor(getRendererType());
            if (!device) return;
            if (viewport)
                device->setViewport(x, y, rw, rh, nullptr);
            else
                device->setScissor(x, y, rw, rh, nullptr);
        };
    };
    int mask = 0;
    if (ViewportState* v = m_renderState->getViewportState()) {
        const Name rect = v->getRectName();
        if (!rect.isEmpty() && !m_dynamicStateInfos.count(rect)) {
            SharePtr<ViewportState> keep(v);
            m_dynamicStateInfos[rect] = DynamicStateInfo{
                Name("ViewportState"), Name("rect"), makeApply(rect, [keep] { return keep->getValueType(); }, true)};
        }
        if (!rect.isEmpty()) mask |= 1;
    }
    if (ScissorState* s = m_renderState->getScissorState()) {
        const Name rect = s->getRectName();
        if (!rect.isEmpty() && !m_dynamicStateInfos.count(rect)) {
            SharePtr<ScissorState> keep(s);
            m_dynamicStateInfos[rect] = DynamicStateInfo{
                Name("ScissorState"), Name("rect"), makeApply(rect, [keep] { return keep->getValueType(); }, false)};
        }
        if (!rect.isEmpty()) mask |= 2;
    }
    m_renderState->setDynamicStateMask(mask);
}

// ---- target options and users ----------------------------------------------------

bool Pass::isSupportFBOFetch() {
    RendererDevice* device = deviceFor(getRendererType());
    return device && (device->getCaps() & kCapFramebufferFetch) && m_useFBOFetch;
}

bool Pass::isNeedPingpong() {
    RendererDevice* device = deviceFor(getRendererType());
    const bool fetch = device && (device->getCaps() & kCapFramebufferFetch);
    return (m_useFBOFetch && !fetch) || (!m_useFBOFetch && m_useFBOTexture);
}

void Pass::useBy(PassUser* user) { m_users.push_back(user); }

void Pass::removeFrom(PassUser* user) {
    auto it = std::find(m_users.begin(), m_users.end(), user);
    if (it != m_users.end()) m_users.erase(it);
}

}  // namespace LustrinEngine
