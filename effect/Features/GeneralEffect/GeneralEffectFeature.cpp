#include "effect/Features/GeneralEffect/GeneralEffectFeature.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "effect/Features/GeneralEffect/GFCommand.h"
#include "effect/Features/GeneralEffect/GeneralEffectFilter.h"
#include "effect/Features/GeneralEffect/GeneralEffectParser.h"
#include "effect/Features/GeneralEffect/GrabCPUAlgorithm.h"
#include "effect/Features/GeneralEffect/GrabFrameFilter.h"
#include "effect/Features/GeneralEffect/GrabHistogramFilter.h"
#include "effect/Features/GeneralEffect/GrabPixloopFilter.h"
#include "effect/Features/GeneralEffect/PutAlgorithmFilter.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

template <class F>
F* filterAs(VQEProtocol* protocol) {
    return dynamic_cast<F*>(protocol);
}

// A CPU-algorithm grab that is not a pixel loop: the loop takes no commands.
GrabCPUAlgorithm* cpuFilter(VQEProtocol* protocol) {
    if (dynamic_cast<GrabPixloopFilter*>(protocol)) return nullptr;
    return dynamic_cast<GrabCPUAlgorithm*>(protocol);
}

// Queues one command on a filter that takes references; a command nobody
// took is released here.
template <class F>
bool queue(F* filter, GFCommandBase* command) {
    command->Ref();
    filter->pushCommand(command);
    command->Unref();
    return true;
}
}  // namespace

GeneralEffectFeature::GeneralEffectFeature() { m_type = FEATURE_TYPE; }

GeneralEffectFeature::~GeneralEffectFeature() = default;

void GeneralEffectFeature::registerFeature() {
    GeneralEffectParser::registerParser();
    VQEFilterFactory::registerFilter(GeneralEffectFilter::FILTER_TYPE,
                                     []() -> VQEFilter* { return new GeneralEffectFilter(); });
    VQEFilterFactory::registerFilter(GrabFrameFilter::FILTER_TYPE, []() -> VQEFilter* { return new GrabFrameFilter(); });
    VQEFilterFactory::registerFilter(GrabHistogramFilter::FILTER_TYPE,
                                     []() -> VQEFilter* { return new GrabHistogramFilter(); });
    VQEFilterFactory::registerFilter(PutAlgorithmFilter::FILTER_TYPE,
                                     []() -> VQEFilter* { return new PutAlgorithmFilter(); });
    VQEFilterFactory::registerFilter(GrabCPUAlgorithm::FILTER_TYPE,
                                     []() -> VQEFilter* { return new GrabCPUAlgorithm(); });
    VQEFilterFactory::registerFilter(GrabPixloopFilter::FILTER_TYPE,
                                     []() -> VQEFilter* { return new GrabPixloopFilter(); });
}

// ------------------------------------------------------------------ life cycle

void GeneralEffectFeature::InitEventSystem(VQS::VqeEventSystem* eventSystem) {
    VQEBaseFeature::InitEventSystem(eventSystem);
}

void GeneralEffectFeature::scriptUpdate(VRC::CBundle* bundle, double t) {
    VQEBaseFeature::scriptUpdate(bundle, t);
    if (m_protocol) m_protocol->scriptUpdate(bundle, t);
}

void GeneralEffectFeature::scriptEarlyUpdate(double t) {
    onEarlyUpdate(t);
    if (m_protocol) m_protocol->onEarlyUpdate(t);
}

void GeneralEffectFeature::scriptOnStart() {
    onStart();
    if (m_protocol) m_protocol->onStart();
}

int GeneralEffectFeature::initWithFile(const std::string& folder) {
    const int result = VQEBaseFeature::initWithFile(folder);
    if (result != 0) return result;
    // A filter built after the feature joined its effect draws with the effect's engine.
    if (m_context) m_protocol->attachContext(m_context);
    reapplyIntensities();
    return 0;
}

int GeneralEffectFeature::setFeatureEnableResult(int enable) {
    if (enable == 1 && !m_protocol) {
        // Without a folder there is nothing to load (and no file to look up relative to the process).
        if (m_rootDir.empty()) {
            VQE_LOGE("GeneralEffectFeature: no package folder to load");
        } else if (initWithFile(m_rootDir) == 0) {
            forceInitProtocol();
            m_featureEnable = 1;
        }
    } else {
        m_featureEnable = enable;
    }
    if (m_protocol) return ENABLE_READY;
    m_featureEnable = 0;
    return ENABLE_FAILED;
}

void GeneralEffectFeature::resetProtocol() { m_resetPending = true; }

int32_t GeneralEffectFeature::checkResExistOrLoaded() {
    if (m_resetPending && m_protocol) {
        m_protocol->removeAllTargets();
        m_protocol.reset();
        setFeatureEnable(0);
        // The flag stays: a filter rebuilt before the next check is dropped too.
        return VQEBaseFeature::checkResExistOrLoaded() | RES_PROTOCOL_CHANGED;
    }
    m_resetPending = false;
    return VQEBaseFeature::checkResExistOrLoaded();
}

void GeneralEffectFeature::setFeatureGeneralStatus(bool on) { setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, on); }

GeneralEffectFilter* GeneralEffectFeature::generalFilter() { return filterAs<GeneralEffectFilter>(m_protocol.get()); }

// ----------------------------------------------------------------- intensities

bool GeneralEffectFeature::splitIntensityName(const std::string& name, std::string& pass, std::string& stage,
                                              std::string& uniform) {
    std::vector<std::string> parts;
    std::string rest = name;
    while (parts.size() < 2 && !rest.empty()) {
        const size_t slash = rest.rfind('/');
        if (slash == std::string::npos) {
            parts.push_back(rest);
            rest.clear();
        } else {
            parts.push_back(rest.substr(slash + 1));
            rest.erase(slash);
        }
    }
    parts.push_back(rest);
    if (parts.size() != 3) return false;
    uniform = parts[0];
    stage = parts[1];
    pass = parts[2];
    return true;
}

namespace {
int stageIsFragment(const std::string& stage) {
    std::string lower = stage;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find('f') != std::string::npos ? 1 : 0;
}
}  // namespace

int GeneralEffectFeature::applyIntensity(const std::string& name, float value) {
    std::string pass, stage, uniform;
    if (!splitIntensityName(name, pass, stage, uniform)) {
        VQE_LOGE("GeneralEffectFeature: can not find correct uniform name! name = %s", name.c_str());
        return -1;
    }
    GeneralEffectFilter* filter = generalFilter();
    // Without a filter the stored value waits for the next one.
    if (!filter) return 0;
    // A filter that lacks the uniform is a wrong name, not a success.
    return filter->setUniformFloat(pass, stageIsFragment(stage), uniform, {value}) ? 0 : -1;
}

int GeneralEffectFeature::setIntensity(const std::string& name, float value) {
    m_intensities[name] = value;
    if (getExclusive(name)) {
        VQE_LOGD("GeneralEffectFeature [%s %d] setIntensity %d: Composer: feature is excluded, paramName %s, "
                 "paramValue %f",
                 __FILE__, __LINE__, __LINE__, name.c_str(), static_cast<double>(value));
        return 0;
    }
    return applyIntensity(name, value);
}

int GeneralEffectFeature::getIntensity(const std::string& name, float& value) {
    auto it = m_intensities.find(name);
    if (it != m_intensities.end()) {
        value = it->second;
        return 0;
    }
    std::string pass, stage, uniform;
    if (!splitIntensityName(name, pass, stage, uniform)) {
        VQE_LOGE("GeneralEffectFeature: can not find correct uniform name! name = %s", name.c_str());
        return -1;
    }
    return getUniformFloat(pass, stageIsFragment(stage), uniform, value) ? 0 : -1;
}

void GeneralEffectFeature::setExclusive(const std::string& name, bool excluded) {
    VQEBaseFeature::setExclusive(name, excluded);
    if (excluded) {
        applyIntensity(name, 0.f);
        return;
    }
    auto it = m_intensities.find(name);
    if (it != m_intensities.end()) applyIntensity(name, it->second);
}

void GeneralEffectFeature::clearExclusive() {
    if (m_protocol) {
        const std::map<std::string, bool> excluded = m_protocol->getExclusiveMap();
        for (const auto& entry : excluded) {
            if (!entry.second) continue;
            auto it = m_intensities.find(entry.first);
            if (it != m_intensities.end()) applyIntensity(it->first, it->second);
        }
    }
    VQEBaseFeature::clearExclusive();
}

void GeneralEffectFeature::reapplyIntensities() {
    for (const auto& entry : m_intensities)
        if (!getExclusive(entry.first)) applyIntensity(entry.first, entry.second);
}

// -------------------------------------------------------------------- uniforms

bool GeneralEffectFeature::setUniformRenderCache(const std::string& pass, int isFragment, const std::string& name,
                                                 const std::string& key) {
    GeneralEffectFilter* f = generalFilter();
    return f && f->setUniformRenderCache(pass, isFragment, name, key);
}

bool GeneralEffectFeature::setUniformInt(const std::string& pass, int isFragment, const std::string& name,
                                         int32_t value) {
    GeneralEffectFilter* f = generalFilter();
    return f && f->setUniformInt(pass, isFragment, name, {value});
}

bool GeneralEffectFeature::setUniformFloat(const std::string& pass, int isFragment, const std::string& name,
                                           float value) {
    GeneralEffectFilter* f = generalFilter();
    return f && f->setUniformFloat(pass, isFragment, name, {value});
}

bool GeneralEffectFeature::getUniformFloat(const std::string& pass, int isFragment, const std::string& name,
                                           float& out) {
    GeneralEffectFilter* f = generalFilter();
    return f && f->getUniformFloat(pass, isFragment, name, out);
}

bool GeneralEffectFeature::setUniformVec2(const std::string& pass, int isFragment, const std::string& name, float x,
                                          float y) {
    GeneralEffectFilter* f = generalFilter();
    return f && f->setUniformVec2(pass, isFragment, name, {VRC::Vec2(x, y)});
}

bool GeneralEffectFeature::setUniformVec3(const std::string& pass, int isFragment, const std::string& name, float x,
                                          float y, float z) {
    GeneralEffectFilter* f = generalFilter();
    return f && f->setUniformVec3(pass, isFragment, name, {VRC::Vec3(x, y, z)});
}

bool GeneralEffectFeature::setUniformVec4(const std::string& pass, int isFragment, const std::string& name, float x,
                                          float y, float z, float w) {
    GeneralEffectFilter* f = generalFilter();
    return f && f->setUniformVec4(pass, isFragment, name, {VRC::Vec4(x, y, z, w)});
}

bool GeneralEffectFeature::setUniformMat3(const std::string& pass, int isFragment, const std::string& name,
                                          const VRC::Mat3& value) {
    GeneralEffectFilter* f = generalFilter();
    return f && f->setUniformMat3(pass, isFragment, name, {value});
}

bool GeneralEffectFeature::setUniformImagePath(const std::string& pass, int isFragment, const std::string& name,
                                               const std::string& path) {
    GeneralEffectFilter* f = generalFilter();
    return f && f->setUniformImagePath(pass, isFragment, name, {path});
}

bool GeneralEffectFeature::setUniformInputEffectIndex(const std::string& pass, int isFragment,
                                                      const std::string& name, int32_t index) {
    GeneralEffectFilter* f = generalFilter();
    return f && f->setUniformInputEffectIndex(pass, isFragment, name, index);
}

bool GeneralEffectFeature::setUniformLocalInput(const std::string& pass, int isFragment, const std::string& name) {
    GeneralEffectFilter* f = generalFilter();
    return f && f->setUniformLocalInput(pass, isFragment, name);
}

bool GeneralEffectFeature::setUniformTextureStar(const std::string& pass, int isFragment, const std::string& name,
                                                 VRC::Texture* texture) {
    GeneralEffectFilter* f = generalFilter();
    return f && f->setUniformTextureStar(pass, isFragment, name, texture);
}

bool GeneralEffectFeature::setAttributeFromRenderCache(const std::string& pass, const std::string& key) {
    GeneralEffectFilter* f = generalFilter();
    return f && f->setAttributeFromRenderCache(pass, key);
}

bool GeneralEffectFeature::setVrcData(const std::string& pass, int32_t drawMode,
                                      const std::vector<VRC::Vec3>& vertices, int32_t vertexStep,
                                      const std::vector<VRC::Vec3>& uvs, int32_t uvStep,
                                      const std::vector<int32_t>& indices) {
    if (GeneralEffectFilter* f = generalFilter()) f->setVrcData(pass, drawMode, vertices, vertexStep, uvs, uvStep, indices);
    return false;
}

bool GeneralEffectFeature::setVrcAttributeData(const std::string& pass, const std::string& attribute,
                                               const std::vector<float>& data) {
    if (GeneralEffectFilter* f = generalFilter()) f->setVrcAttributeData(pass, attribute, data);
    return false;
}

bool GeneralEffectFeature::setVrcAttributeData(const std::string& pass, const std::string& attribute,
                                               const std::vector<VRC::Vec3>& data) {
    if (GeneralEffectFilter* f = generalFilter()) f->setVrcAttributeData(pass, attribute, data);
    return false;
}

bool GeneralEffectFeature::setRenderObject(const std::string& pass, int32_t drawMode,
                                           const std::vector<float>& vertices, int32_t vertexStep,
                                           const std::vector<float>& uvs, int32_t uvStep,
                                           const std::vector<uint16_t>& indices) {
    GeneralEffectFilter* f = generalFilter();
    return f && f->setRenderObject(pass, drawMode, vertices, vertexStep, uvs, uvStep, indices);
}

bool GeneralEffectFeature::spreadUvsByIndex(size_t vertexCount, const std::vector<float>& uvs, int32_t uvStep,
                                            const std::vector<int32_t>& indices, std::vector<float>& out) {
    if (uvStep <= 0) return false;
    const size_t step = static_cast<size_t>(uvStep);
    const size_t sets = uvs.size() / step;
    // No complete uv set: nothing to spread (and no division by zero).
    if (sets == 0) return false;
    if (sets >= vertexCount) {
        out = uvs;
        return true;
    }
    out.assign(step * vertexCount, 0.f);
    for (size_t k = 0; k < indices.size(); ++k) {
        const int32_t i = indices[k];
        if (i < 0 || static_cast<size_t>(i) >= vertexCount) {
            VQE_LOGD("GeneralEffectFeature: index in indexList exceed index of vertex");
            continue;
        }
        const size_t set = k % sets;
        std::copy(uvs.begin() + static_cast<std::ptrdiff_t>(step * set),
                  uvs.begin() + static_cast<std::ptrdiff_t>(step * set + step),
                  out.begin() + static_cast<std::ptrdiff_t>(step * static_cast<size_t>(i)));
    }
    return true;
}

bool GeneralEffectFeature::setRenderObjectByVertexVec2(const std::string& pass, int32_t drawMode,
                                                       const std::vector<VRC::Vec2>& points, int32_t vertexStep,
                                                       const std::vector<float>& uvs, int32_t uvStep,
                                                       const std::vector<uint16_t>& indices) {
    if (points.empty()) return false;
    std::vector<float> vertices;
    vertices.reserve(points.size() * 3);
    for (const VRC::Vec2& p : points) {
        vertices.push_back(p.x);
        vertices.push_back(p.y);
        vertices.push_back(0.f);
    }
    std::vector<int32_t> wide(indices.begin(), indices.end());
    std::vector<float> spread;
    if (!spreadUvsByIndex(points.size(), uvs, uvStep, wide, spread)) {
        VQE_LOGE("GeneralEffectFeature: setRenderObjectByVertexVec2 of pass %s has no uv set", pass.c_str());
        return false;
    }
    return setRenderObject(pass, drawMode, vertices, vertexStep, spread, uvStep, indices);
}

// ------------------------------------------------------------------ read-back

bool GeneralEffectFeature::downloadPixel() {
    auto* f = filterAs<GrabFrameFilter>(m_protocol.get());
    return f && f->downloadInputTexData();
}

VRC::Vec4 GeneralEffectFeature::getPixelColor(int x, int y) {
    auto* f = filterAs<GrabFrameFilter>(m_protocol.get());
    if (!f) return VRC::Vec4(0.f, 0.f, 0.f, 0.f);
    return f->getPixelColor(x / 4, y / 4);
}

// -------------------------------------------------------------------- commands

bool GeneralEffectFeature::pushCommandMove(const char* source, const char* target, const char* pass) {
    VQEProtocol* p = m_protocol.get();
    if (auto* f = filterAs<GeneralEffectFilter>(p)) return f->pushCommandMove(source, target, pass);
    if (auto* f = filterAs<GrabFrameFilter>(p)) return queue(f, new GFCommandMove(text(source), text(target)));
    if (auto* f = filterAs<GrabHistogramFilter>(p)) return queue(f, new GFCommandMove(text(source), text(target)));
    return false;
}

bool GeneralEffectFeature::pushCommandRemove(const char* name, const char* pass) {
    VQEProtocol* p = m_protocol.get();
    if (auto* f = filterAs<GeneralEffectFilter>(p)) return f->pushCommandRemove(name, pass);
    if (auto* f = filterAs<GrabFrameFilter>(p)) return queue(f, new GFCommandRemove(text(name)));
    if (auto* f = filterAs<GrabHistogramFilter>(p)) return queue(f, new GFCommandRemove(text(name)));
    return false;
}

bool GeneralEffectFeature::pushCommandGrab(const char* name, float a, float b, float c, float d, float e, float f,
                                           const char* pass, int32_t g) {
    VQEProtocol* p = m_protocol.get();
    if (auto* ge = filterAs<GeneralEffectFilter>(p)) {
        const float values[6] = {a, b, c, d, e, f};
        return ge->pushCommandGrab(name, values, pass, g);
    }
    if (auto* grab = filterAs<GrabFrameFilter>(p)) {
        vqe_rectf_t rect;
        rect.x = a;
        rect.y = b;
        rect.width = c;
        rect.height = d;
        return queue(grab, new GFCommandGrab(text(name), rect, e, f, g));
    }
    return false;
}

bool GeneralEffectFeature::pushCommandGrabSegMaskInfo(const char* target, const char* generator, int32_t value) {
    auto* f = filterAs<GrabFrameFilter>(m_protocol.get());
    if (!f) return false;
    auto* hook = new GFCommandHook();
    hook->name = text(target);
    hook->hookKind = GF_HOOK_SEG_MASK_INFO;
    hook->value1 = static_cast<float>(value);
    hook->text = text(generator);
    return queue(f, hook);
}

bool GeneralEffectFeature::pushCommandHistogram(const char* name) {
    auto* f = filterAs<GrabHistogramFilter>(m_protocol.get());
    return f && queue(f, new GFCommandHistogram(text(name)));
}

bool GeneralEffectFeature::pushCommandHistogramCalculation(const char* name, const char* fragmentShader,
                                                           bool average, const VRC::Vec4& rect) {
    auto* f = filterAs<GrabHistogramFilter>(m_protocol.get());
    if (!f) return false;
    f->setCalAverageHistEnable(average);
    auto* command = new GFCommandHistogramCalculation();
    command->fragShader = text(fragmentShader);
    command->name = text(name);
    command->rect = rect;
    return queue(f, command);
}

bool GeneralEffectFeature::pushRefHistogram(float value, uint8_t index) {
    auto* f = filterAs<GrabHistogramFilter>(m_protocol.get());
    if (!f) return false;
    f->setRefHistogram(value, index);
    return true;
}

bool GeneralEffectFeature::pushCommandGrabAlgorithm(const char* name, int32_t algorithm, int32_t param1,
                                                    int32_t param2) {
    auto* f = filterAs<GrabFrameFilter>(m_protocol.get());
    return f && queue(f, new GFCommandGrabAlgorithm(text(name), static_cast<GFCommandAlgorithmType>(algorithm),
                                                    param1, param2));
}

bool GeneralEffectFeature::pushCommandPutAlgorithm(const char* name, int32_t algorithm, int32_t param1,
                                                   int32_t param2) {
    auto* f = filterAs<PutAlgorithmFilter>(m_protocol.get());
    return f && queue(f, new GFCommandPutAlgorithm(text(name), static_cast<GFCommandAlgorithmType>(algorithm),
                                                   param1, param2));
}

int GeneralEffectFeature::pushCommandGrabCPUAlgorithm(const std::map<std::string, std::string>& params,
                                                      const VqeAlgorithmArrayExtParam& extParam) {
    GrabCPUAlgorithm* f = cpuFilter(m_protocol.get());
    if (!f) return 1;
    queue(f, new GFCommandCPUAlgorithm(params, extParam));
    return 0;
}

int GeneralEffectFeature::pushCommandGrabCPUAlgorithmByOffset(const std::map<std::string, std::string>& params,
                                                              const VqeAlgorithmArrayExtParam& extParam,
                                                              const std::map<int32_t, std::vector<int32_t>>& offsets) {
    GrabCPUAlgorithm* f = cpuFilter(m_protocol.get());
    if (!f) return 1;
    auto* command = new GFCommandCPUAlgorithm(params, extParam);
    widenRequirementByOffset(*command, offsets);
    queue(f, command);
    return 0;
}

}  // namespace VQE
