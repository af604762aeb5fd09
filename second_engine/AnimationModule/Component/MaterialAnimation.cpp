#include "second_engine/AnimationModule/Component/MaterialAnimation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "render_core/core/DataBuffer.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Material.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec4.h"
#include "render_core/framework/spatial/Spline.h"

namespace QuorEngine {

namespace {

std::atomic<int> g_controllerCounter{0};

template <class V>
V scaledVector(const std::vector<float>& base, float scale) {
    V v;
    float* out = &v.x;
    for (size_t i = 0; i < sizeof(V) / sizeof(float); ++i) out[i] = base[i] * scale;
    return v;
}

template <class M>
M scaledMatrix(const std::vector<float>& base, float scale) {
    M m;
    for (size_t i = 0; i < sizeof(m.m) / sizeof(float); ++i) m.m[i] = base[i] * scale;
    return m;
}

template <class T>
constexpr size_t numbersOf() {
    return sizeof(T) / sizeof(float);
}

}  // namespace

template <class T>
bool UniformSetter<T>::set(VRC::DataBuffer* uniform, const std::vector<float>& base, float scale) {
    if (!uniform || base.size() < numbersOf<T>()) return false;
    if constexpr (std::is_same_v<T, float>) {
        uniform->setData(base[0] * scale);
    } else if constexpr (std::is_same_v<T, VRC::Mat3> || std::is_same_v<T, VRC::Mat4>) {
        uniform->setData(scaledMatrix<T>(base, scale));
    } else {
        uniform->setData(scaledVector<T>(base, scale));
    }
    return true;
}

template <>
bool UniformSetter<int>::set(VRC::DataBuffer* uniform, const std::vector<float>& base, float scale) {
    if (!uniform || base.empty()) return false;
    const int whole = static_cast<int>(base[0]);
    uniform->setData(static_cast<int>(static_cast<float>(whole) * scale));
    return true;
}

template struct UniformSetter<float>;
template struct UniformSetter<VRC::Vec2>;
template struct UniformSetter<VRC::Vec3>;
template struct UniformSetter<VRC::Vec4>;
template struct UniformSetter<VRC::Mat3>;
template struct UniformSetter<VRC::Mat4>;

// ---- parameters ----

void MaterialController::ParamInfo::setBaseValue(const std::vector<float>& numbers) {
    baseValue.assign(reinterpret_cast<const char*>(numbers.data()), numbers.size() * sizeof(float));
}

std::vector<float> MaterialController::ParamInfo::baseNumbers() const {
    std::vector<float> numbers(baseValue.size() / sizeof(float));
    if (!numbers.empty()) std::memcpy(numbers.data(), baseValue.data(), numbers.size() * sizeof(float));
    return numbers;
}

// ---- controllers ----

MaterialController::MaterialController(VRC::Material* material, ControlLineType lineType,
                                       ControlWrapType wrapType, float duration,
                                       const std::string& name)
    : m_name(name), m_lineType(lineType), m_wrapType(wrapType), m_duration(duration) {
    (void)material;
    if (m_name.empty()) m_name = "MaterialController_" + std::to_string(g_controllerCounter.fetch_add(1));
    if (lineType == CLT_SPLINE) m_spline = std::make_unique<VRC::Spline>();
}

MaterialController::~MaterialController() = default;

void MaterialController::reset() {
    m_playing = true;
    m_elapsed = 0.0f;
    m_value = VRC::Vec3(0.0f, 0.0f, 0.0f);
}

void MaterialController::frameMove(float seconds) {
    if (!m_playing) return;
    m_elapsed += seconds;
    const float d = m_duration;
    float c = 0.0f;
    if (!(d > 0.0f)) {
        // No duration: the curve is at its end (a once controller finishes at once).
        c = 1.0f;
        if (m_wrapType == CWT_ONCE) {
            m_elapsed = std::max(d, 0.0f);
            m_playing = false;
            m_finished = true;
        }
    } else if (m_wrapType == CWT_ONCE) {
        if (m_elapsed > d) {
            m_elapsed = d;
            m_playing = false;
            m_finished = true;
            c = 1.0f;
        } else {
            c = m_elapsed / d;
        }
    } else if (m_wrapType == CWT_LOOP) {
        if (m_elapsed < 0.0f || m_elapsed > d) {
            m_elapsed = std::fmod(m_elapsed, d);
            if (m_elapsed < 0.0f) m_elapsed += d;
        }
        c = m_elapsed / d;
    } else if (m_wrapType == CWT_PING_PONG) {
        if (m_elapsed > 2.0f * d) m_elapsed = std::fmod(m_elapsed, 2.0f * d);
        c = (m_elapsed > d ? d - (m_elapsed - d) : m_elapsed) / d;
    }
    switch (m_lineType) {
        case CLT_LINEAR:
        case CLT_IMMEDIATE_ARRAY:
            m_value = VRC::Vec3(c, c, c);
            break;
        case CLT_SPLINE:
            // A spline without points has nothing to say: the value stays.
            if (m_spline && m_spline->getNumPoints() > 0) m_value = m_spline->interpolate(c);
            break;
        case CLT_IMMEDIATE: {
            const float s = m_elapsed >= d ? 1.0f : 0.0f;
            m_value = VRC::Vec3(s, s, s);
            break;
        }
    }
    if (m_value.x > 0.0f && m_value.y > 0.0f && m_value.z > 0.0f) {
        const std::vector<Function> functions = m_functions;
        for (const Function& function : functions) function(m_value, this);
    }
}

void MaterialController::forEachPass(const std::function<void(VRC::RenderState*)>& apply) {
    const std::vector<VRC::Material*> owners = m_owners;
    for (VRC::Material* material : owners) {
        VRC::Technique* technique = material ? material->getCurrentTechnique() : nullptr;
        if (!technique) return;
        for (size_t i = 0; i < technique->getRenderStateCount(); ++i) {
            if (VRC::RenderState* state = technique->getRenderState(i)) apply(state);
        }
    }
}

void MaterialController::addControllerInfo(const ParamInfo& info) {
    m_functions.push_back([info](const VRC::Vec3& value, MaterialController* controller) {
        ControlFunction(info, value, controller);
    });
}

void MaterialController::ControlFunction(const ParamInfo& info, const VRC::Vec3& value,
                                         MaterialController* controller) {
    if (!controller) return;
    const float s = info.srcRatio, d = info.dstRatio, x = value.x;
    const float g = d > s ? (d - s) * x : (s - d) + (d - s) * x;
    const std::vector<float> base = info.baseNumbers();
    controller->forEachPass([&](VRC::RenderState* state) {
        auto* uniform = dynamic_cast<VRC::DataBuffer*>(state->getUniform(info.uniformName));
        if (!uniform) return;
        switch (info.dataType) {
            case VRC::DT_UINT:
            case VRC::DT_INT:
            case VRC::DT_TEXTURE:
                UniformSetter<int>::set(uniform, base, g);
                break;
            case VRC::DT_FLOAT: UniformSetter<float>::set(uniform, base, g); break;
            case VRC::DT_FLOAT2: UniformSetter<VRC::Vec2>::set(uniform, base, g); break;
            case VRC::DT_FLOAT3: UniformSetter<VRC::Vec3>::set(uniform, base, g); break;
            case VRC::DT_FLOAT4: UniformSetter<VRC::Vec4>::set(uniform, base, g); break;
            case VRC::DT_MAT3: UniformSetter<VRC::Mat3>::set(uniform, base, g); break;
            case VRC::DT_MAT4: UniformSetter<VRC::Mat4>::set(uniform, base, g); break;
            default: break;
        }
    });
}

void MaterialController::generateParamArray() {
    auto list = std::make_shared<UVParamInfoList>();
    const int32_t rows = m_paramArray.rowCount, columns = m_paramArray.columnCount;
    // A sheet without rows or columns has no frames (no division by zero).
    if (rows >= 1 && columns >= 1 && m_paramArray.frameCount >= 1) {
        const int32_t cells = rows * columns;
        list->frames.reserve(static_cast<size_t>(m_paramArray.frameCount));
        for (int32_t k = 0; k < m_paramArray.frameCount; ++k) {
            UVParamInfo frame;
            frame.textureIndex = k / cells;
            const int32_t r = k % cells;
            frame.row = r / columns;
            frame.column = r % columns;
            frame.columnCount = columns;
            frame.rowCount = rows;
            list->frames.push_back(frame);
        }
    }
    list->uniformName = m_paramArray.uniformName;
    list->textures = m_paramArray.textures;
    m_functions.push_back([list](const VRC::Vec3& value, MaterialController* controller) {
        ControlUVFunction(*list, value, controller);
    });
}

void MaterialController::ControlUVFunction(const UVParamInfoList& list, const VRC::Vec3& value,
                                           MaterialController* controller) {
    const size_t n = list.frames.size();
    if (!controller || n == 0) return;
    float scaled = value.x * static_cast<float>(n);
    size_t j = scaled >= static_cast<float>(n) ? n - 1 : static_cast<size_t>(std::max(scaled, 0.0f));
    const UVParamInfo& frame = list.frames[j];
    VRC::Texture* texture = nullptr;
    const bool haveTexture = frame.textureIndex >= 0 && static_cast<size_t>(frame.textureIndex) < list.textures.size();
    if (haveTexture) texture = list.textures[static_cast<size_t>(frame.textureIndex)].get();
    controller->forEachPass([&](VRC::RenderState* state) {
        const std::pair<const char*, int32_t> values[] = {{"uOffset", frame.column},
                                                          {"vOffset", frame.row},
                                                          {"uvColumnNum", frame.columnCount},
                                                          {"uvRowNum", frame.rowCount}};
        for (const auto& entry : values) {
            if (auto* uniform = dynamic_cast<VRC::DataBuffer*>(state->getUniform(entry.first)))
                uniform->setData(static_cast<float>(entry.second));
        }
        // A frame past the texture list leaves the sampler as it is.
        if (!haveTexture) return;
        if (VRC::TextureState* sampler = state->getTextureState(list.uniformName)) sampler->setTexture(texture);
    });
}

// ---- material animations ----

MAnimation::MAnimation(const std::string& name, float duration, size_t expectedControllers)
    : m_name(name), m_duration(duration) {
    m_schedule.reserve(expectedControllers);
    m_controllers.reserve(expectedControllers);
}

MAnimation::~MAnimation() = default;

void MAnimation::addController(float beginTime, MaterialController* controller) {
    if (!controller) return;
    m_schedule.push_back({beginTime, controller});
    m_controllers.emplace_back(controller);
}

void MAnimation::generateController() {
    std::stable_sort(m_schedule.begin(), m_schedule.end(),
                     [](const MAnimationInfo& a, const MAnimationInfo& b) { return a.beginTime < b.beginTime; });
}

void MAnimation::reset() {
    m_elapsed = 0.0f;
    m_playing = true;
    for (const MAnimationInfo& info : m_schedule) info.controller->setFinished(false);
}

void MAnimation::frameMove(float seconds) {
    if (!m_playing) return;
    m_elapsed += seconds;
    for (const MAnimationInfo& info : m_schedule) {
        MaterialController* controller = info.controller;
        if (info.beginTime <= m_elapsed && !controller->isPlaying() && !controller->isFinished())
            controller->reset();
    }
    for (const MAnimationInfo& info : m_schedule) {
        if (info.controller->isPlaying()) info.controller->frameMove(seconds);
    }
    if (m_elapsed > m_duration) {
        reset();
        if (!m_loop) m_playing = false;
    }
}

void MAnimation::addMaterial(VRC::Material* material) {
    for (const MAnimationInfo& info : m_schedule) info.controller->addOwner(material);
}

}  // namespace QuorEngine
