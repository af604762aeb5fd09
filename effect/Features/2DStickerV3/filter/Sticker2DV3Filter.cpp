#include "effect/Features/2DStickerV3/filter/Sticker2DV3Filter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "effect/Features/Base/EffectBlendShader.h"
#include "effect/Features/Base/ImageProcessor.h"
#include "foundation/Files/PackagePath.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectOperations.h"
#include "effect/base/Image2DManager.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

namespace {

constexpr float kPi = 3.14159265358979323846f;

const char* const kBackgroundSampler = "inputImageTexture1";
const char* const kClipSampler = "inputImageTexture2";
const char* const kBgResolution = "bgResolution";
const char* const kAlphaFactor = "alphaFactor";
const char* const kPerspectiveMat = "perspectiveMat";
const char* const kGamut = "gamut";

bool isNull(const char* entity, const char* clip) { return !entity || !clip; }

// The engine's colour space as the blend shader's gamut code; 0 while unset.
int32_t gamutOf(const VRC::RenderEngine* engine) {
    const VRC::ColorSpace space = engine ? engine->getColorSpace() : VRC::COLOR_SPACE_UNSET;
    return space == VRC::COLOR_SPACE_UNSET ? 0 : static_cast<int32_t>(space);
}

// Writes or adds a uniform; per-draw values are dynamic so that every queued
// draw keeps the value it was pushed with.
template <class T>
void setUniform(VRC::RenderState* state, const char* name, const T& value) {
    if (VRC::ShaderUniform* u = state->getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    VRC::ShaderUniform* u = VRC::ShaderUniform::create(name, value);
    u->m_dynamic = true;
    state->addUniform(u);
}

void setSampler(VRC::RenderState* state, const char* name, VRC::Texture* texture) {
    if (VRC::TextureState* ts = state->getTextureState(name)) {
        ts->setTexture(texture);
        return;
    }
    VRC::TextureState* ts = VRC::TextureState::create(texture, name);
    ts->m_dynamic = true;
    state->addUniform(ts);
}

// The mode's anchors and weights for positions 0 and 1 (modes 2..7).
struct PinRow {
    VRC::Vec2 anchor0, weights0, anchor1, weights1;
};
const PinRow kPinRows[6] = {
    {{0.f, 0.5f}, {0.f, 0.5f}, {1.f, 0.5f}, {1.f, 0.5f}},  // 2: left and right middles
    {{0.f, 0.f}, {0.f, 0.f}, {1.f, 0.f}, {1.f, 0.f}},      // 3: top edge
    {{0.f, 1.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 1.f}},      // 4: bottom edge
    {{0.5f, 0.f}, {0.5f, 0.f}, {0.5f, 1.f}, {0.5f, 1.f}},  // 5: top and bottom centres
    {{0.f, 0.f}, {0.f, 0.f}, {0.f, 1.f}, {0.f, 1.f}},      // 6: left edge
    {{1.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {1.f, 1.f}},      // 7: right edge
};

float angleOf(const VRC::Vec2& v) { return std::atan2(v.y, v.x); }

}  // namespace

Sticker2DV3Filter::Sticker2DV3Filter() {
    m_className = "Sticker2DV3Filter";
    m_param->filterType = TYPE_NAME;
    setOrderKey(ORDER_KEY);
    m_texCoords = {VRC::Vec2(0, 0), VRC::Vec2(1, 0), VRC::Vec2(0, 1), VRC::Vec2(1, 1)};
    m_renderStates.max_load_factor(1.0f);
    VRC::MessageCenter::attachMsgReceiver(MSG_IGNORED, this);
}

Sticker2DV3Filter::~Sticker2DV3Filter() {
    VRC::MessageCenter::detachMsgReceiver(MSG_IGNORED, this);
    removeProcessors();
}

void Sticker2DV3Filter::removeProcessors() {
    if (m_imageManager)
        for (const auto& key : m_processorKeys) m_imageManager->removeProcessor(key.first, key.second);
    m_processorKeys.clear();
}

vqe_filter_2dsticker_v3_st* Sticker2DV3Filter::sticker() const {
    return dynamic_cast<vqe_filter_2dsticker_v3_st*>(m_param);
}

std::string Sticker2DV3Filter::groupName(const std::string& entity) { return getTag() + ":" + entity; }

VRC::Texture* Sticker2DV3Filter::getOutputTexture() { return VQEProtocol::getOutputTexture(); }

void Sticker2DV3Filter::tick(double seconds) {
    if (m_ownImageManager) m_ownImageManager->tick(seconds);
}

void Sticker2DV3Filter::outputSize(float& w, float& h) {
    VRC::Texture* out = getOutputTexture();
    w = out ? static_cast<float>(out->getWidth()) : static_cast<float>(m_viewport.m_width);
    h = out ? static_cast<float>(out->getHeight()) : static_cast<float>(m_viewport.m_height);
}

// ---- build -------------------------------------------------------------------

void Sticker2DV3Filter::buildParam() {
    vqe_filter_2dsticker_v3_st* param = sticker();
    if (!param) return;
    m_renderStates.clear();
    m_lostState.clear();
    if (!m_imageManager) {
        m_ownImageManager = std::make_unique<Image2DManager>(m_effectInterface);
        m_imageManager = m_ownImageManager.get();
    }
    removeProcessors();
    int replayMode = 0;
    double duration = 0.0;
    bool sync = false;
    if (m_effectInterface) {
        if (auto* operations = dynamic_cast<EffectOperations*>(m_effectInterface))
            replayMode = operations->getAlgorithmReplayMode();
        sync = m_effectInterface->isSyncEffect();
        if (auto* manager = dynamic_cast<EffectManager*>(m_effectInterface))
            duration = manager->getEffectEndTime() - manager->getEffectStartTime();
    }
    const std::string tag = getTag();
    for (auto& entity : param->parts) {
        const std::string group = groupName(entity.first);
        for (auto& entry : entity.second.clips) {
            const vqe_2dsticker_v3_clip_st& clip = entry.second;
            if (clip.type == "image") {
                std::vector<std::string> paths;
                for (int32_t i : clip.idx)
                    if (i >= 0 && static_cast<size_t>(i) < param->texturefiles.size())
                        paths.push_back(param->texturefiles[static_cast<size_t>(i)]);
                const float rate = replayMode != 0 ? 0.f : clip.fps;
                ImageProcessor* processor =
                    m_imageManager->addProcessor(tag, group, clip.name, static_cast<int>(paths.size()), paths, rate,
                                                 clip.ispremult != 0, clip.preloadCount);
                if (!processor) continue;
                processor->setPreloadErrMargin(clip.preloadErrMargin);
                processor->setTag(tag.c_str(), entity.first.c_str(), clip.name.c_str());
                processor->setStretchMode(static_cast<ProcessorStretchMode>(clip.stretchMode));
                if (sync) processor->setDuration(duration);
                m_processorKeys.emplace_back(group, clip.name);
            } else if (clip.type == "texture") {
                if (m_imageManager->addProcessorTexture(tag, group, clip.name, clip.renderCacheKey)) {
                    if (ImageBaseProcessor* base = m_imageManager->getProcessor(group, clip.name))
                        base->setTag(tag.c_str(), entity.first.c_str(), clip.name.c_str());
                }
                m_processorKeys.emplace_back(group, clip.name);
            }
        }
    }
}

// ---- initialisation -------------------------------------------------------------

void Sticker2DV3Filter::setProgramWithBlendMode(int32_t blendMode, VRC::RenderState* state, int32_t stretchType) {
    if (!m_renderEngine || !state) return;
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    if (!programs) return;
    const std::string name = std::string(TYPE_NAME) + std::to_string(blendMode) + std::to_string(stretchType);
    VRC::SharePtr<VRC::Program> program = programs->getOrCreateProgram(
        name, getVertexShaderWithMode(static_cast<EffectBlendMode>(blendMode), static_cast<StretchType>(stretchType)),
        getFragmentShaderWithMode(static_cast<EffectBlendMode>(blendMode)));
    if (!program) VQE_LOGE("Sticker2DV3Filter: program %s could not be made", name.c_str());
    state->m_program = program;
}

bool Sticker2DV3Filter::initialize(VRC::CBundle& bundle) {
    vqe_filter_2dsticker_v3_st* param = sticker();
    if (!param) return false;
    m_tracker = std::make_unique<Sticker2DV3TrackingPoints>(bundle, param);
    int32_t largestId = -1;
    for (auto& entity : param->parts)
        for (auto& entry : entity.second.clips)
            if (entry.second.transformParams.relationIndexById)
                for (int32_t v : entry.second.transformParams.relationIndex) largestId = std::max(largestId, v);
    for (auto& entity : param->parts)
        for (auto& entry : entity.second.clips)
            if (entry.second.transformParams.relationIndexById)
                entry.second.transformParams.relationIdCount = std::max(largestId + 1, 1);
    if (!m_renderEngine) return false;
    for (auto& entity : param->parts) {
        for (auto& entry : entity.second.clips) {
            vqe_2dsticker_v3_clip_st& clip = entry.second;
            const std::string key = clipKey(entity.first, clip.name);
            VRC::SharePtr<VRC::RenderState> state(new VRC::RenderState(""));
            setProgramWithBlendMode(clip.blendMode, state.get(), clip.transformParams.stretchType);
            clip.alphaFactor = std::max(clip.alphaFactor, 0.f);
            setUniform(state.get(), kAlphaFactor, clip.alphaFactor);
            if (clip.transformParams.stretchType == STRETCH_TYPE_PERSPECTIVE)
                setUniform(state.get(), kPerspectiveMat, VRC::Mat3::IDENTITY);
            setSampler(state.get(), kClipSampler, nullptr);
            if (clip.blendMode != 0) {
                setSampler(state.get(), kBackgroundSampler, m_inputTexture.get());
                setUniform(state.get(), kBgResolution, VRC::Vec2(0.f, 0.f));
                // A linear-mix clip blends in the gamut the frame is in (the
                // effect's colour space, set on the engine by every algorithm pass).
                if (clip.blendMode == 1001 || clip.blendMode == 1013 || clip.blendMode == 1021)
                    setUniform(state.get(), kGamut, clip.linearMix ? gamutOf(m_renderEngine) : 0);
            }
            if (m_needBlend) {
                state->m_graphicsState.setBlendSeparate(clip.ispremult != 0 ? VRC::BF_ONE : VRC::BF_SRC_ALPHA,
                                                        VRC::BF_ONE_MINUS_SRC_ALPHA,
                                                        clip.ispremult != 0 ? VRC::BF_ONE : VRC::BF_SRC_ALPHA,
                                                        VRC::BF_ONE_MINUS_SRC_ALPHA);
                state->m_graphicsState.m_blend = true;
            }
            m_renderStates[key] = state;
            m_lostState[key] = true;
        }
    }
    m_initialized = true;
    return true;
}

// ---- frame -----------------------------------------------------------------------

bool Sticker2DV3Filter::draw(VRC::CBundle& bundle) {
    vqe_filter_2dsticker_v3_st* param = sticker();
    if (!param) return false;
    if (!m_initialized && !initialize(bundle)) return false;
    if (!m_renderEngine || !m_renderEngine->getVertexIndexSourceManager() || !m_tracker) return false;
    m_tracker->update(bundle);
    const int32_t deviceOrient = bundle.GetInt("deviceOrient");
    const int32_t frameDeviceOrient = bundle.GetInt("frame_device_orientation");

    struct Item {
        std::string entity;
        vqe_2dsticker_v3_clip_st clip;
    };
    std::vector<Item> items;
    for (const auto& entity : param->parts)
        for (const auto& entry : entity.second.clips) items.push_back({entity.first, entry.second});
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.clip.zorder < b.clip.zorder; });
    m_verticesByIndex.clear();

    float w = 0.f, h = 0.f;
    outputSize(w, h);
    bool drewAny = false;
    bool followsPet = false;
    bool wantsLocations = false;
    std::string locations;
    for (Item& item : items) {
        vqe_2dsticker_v3_clip_st& clip = item.clip;
        const std::string key = clipKey(item.entity, clip.name);
        const std::string group = groupName(item.entity);
        if (clip.sendLocationInfo) wantsLocations = true;
        const bool lost = m_tracker->shouldSendEvent(item.entity, clip.name);
        if (!m_lostState[key] && lost) sendAnimaionEvent(item.entity, clip.name, ANIMATION_INTERRUPT);
        m_lostState[key] = lost;
        if (lost) {
            if (m_imageManager) m_imageManager->resume(group, clip.name, false, REASON_TARGETS);
            continue;
        }
        if (m_imageManager) m_imageManager->resume(group, clip.name, true, REASON_TARGETS);

        bool placed = false;
        bool drawnThisFrame = false;
        VRC::Texture* frame = nullptr;
        const auto appear = m_appearByIndex.find(key);
        for (int32_t value : clip.transformParams.relationIndex) {
            if (appear != m_appearByIndex.end()) {
                auto flag = appear->second.find(value);
                if (flag != appear->second.end() && !flag->second) continue;
            }
            bool computed = false;
            for (int32_t i = 0; i < clip.transformParams.relationIdCount; ++i) {
                std::vector<VRC::Vec2> quad;
                if (!calculateVertices(item.entity, clip, value, deviceOrient, frameDeviceOrient, quad, i)) break;
                computed = placed = true;
                Vertices& stored = m_vertices[key];
                stored.points.clear();
                for (size_t k = 0; k < 4 && k < quad.size(); ++k)
                    stored.points.emplace_back((quad[k].x + 1.f) / 2.f, (quad[k].y + 1.f) / 2.f);
                if (!drawnThisFrame && m_imageManager) frame = m_imageManager->getFrame(group, clip.name, false);
                if (!frame) continue;
                // A blending clip must see what was drawn before it as its background.
                if (clip.blendMode != 0 && drewAny) copyTexture(getOutputTexture(), m_inputTexture.get());
                drawSticker(quad, key, clip, frame);
                drewAny = drawnThisFrame = true;
                if (clip.sendLocationInfo) {
                    if (!locations.empty()) locations += ",";
                    locations += ComputeStickerLocationInfoStr(quad, w, h);
                }
                for (const auto& position : clip.transformParams.position) {
                    if (!position.hasAnchor) continue;
                    for (const auto& p : position.points)
                        if (p.relationType == "dog" || p.relationType == "cat") followsPet = true;
                }
            }
            if (computed) m_verticesByIndex[key + ":" + std::to_string(value)] = m_vertices[key].points;
        }
        if (m_imageManager) m_imageManager->resume(group, clip.name, placed, REASON_TARGETS);
    }
    if (followsPet) VRC::MessageCenter::postMessage(MSG_PET_FOLLOW, 8, 0, nullptr);
    if (wantsLocations) {
        m_lastLocationText = "{\"locations\":[" + locations + "]}";
        VRC::MessageCenter::postMessage(MSG_LOCATIONS, 0, 0, m_lastLocationText.c_str());
    }
    renderNow();
    return true;
}

void Sticker2DV3Filter::drawSticker(const std::vector<VRC::Vec2>& quad, const std::string& key,
                                    const vqe_2dsticker_v3_clip_st& clip, VRC::Texture* frame) {
    auto found = m_renderStates.find(key);
    if (found == m_renderStates.end() || !found->second || quad.size() < 4) return;
    VRC::RenderState* state = found->second.get();
    setSampler(state, kClipSampler, frame);
    float w = 0.f, h = 0.f;
    outputSize(w, h);
    if (clip.blendMode != 0) {
        setSampler(state, kBackgroundSampler, m_inputTexture.get());
        setUniform(state, kBgResolution, VRC::Vec2(w, h));
    }
    std::vector<VRC::Vec3> positions;
    for (size_t k = 0; k < 4; ++k) positions.emplace_back(quad[k].x, quad[k].y, 0.f);
    if (clip.transformParams.stretchType == STRETCH_TYPE_PERSPECTIVE) {
        const VRC::Vec2 src[4] = {quad[0], quad[1], quad[2], quad[3]};
        const VRC::Vec2 dst[4] = {m_texCoords[0], m_texCoords[1], m_texCoords[2], m_texCoords[3]};
        float m[9];
        // A degenerate quad keeps the last matrix; it covers no pixels anyway.
        if (getPerspectiveTransformLU(src, dst, m))
            setUniform(state, kPerspectiveMat, VRC::Mat3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]));
    }
    VRC::VertexIndexSourceManager* sources = m_renderEngine->getVertexIndexSourceManager();
    VRC::SharePtr<VRC::VertexIndexSource> source = sources->createVertexIndexSource(positions, m_indices, m_texCoords,
                                                                                   {}, {});
    if (!source) return;
    source->setBeginMode(VRC::BM_TRIANGLE_STRIP);
    pushRenderCommand(state, source.get());
}

void Sticker2DV3Filter::copyTexture(VRC::Texture* source, VRC::Texture* destination) {
    if (!source || !destination || !m_renderEngine) return;
    if (!m_copyState) {
        m_copyState = new VRC::RenderState("");
        setProgramWithBlendMode(0, m_copyState.get(), 0);
        setUniform(m_copyState.get(), kAlphaFactor, 1.f);
    }
    setSampler(m_copyState.get(), kClipSampler, source);
    VRC::SharePtr<VRC::RenderTarget> target(
        m_renderEngine->createTextureTarget("copy_output_texture", destination, false, VRC::Color(0.f, 0.f, 0.f, 0.f)));
    if (!target) return;
    target->m_clearMask = 0;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget = target;
    pipeline->m_viewport = VRC::Viewport(0, 0, destination->getWidth(), destination->getHeight());
    const std::vector<VRC::Vec3> positions = {VRC::Vec3(-1, -1, 0), VRC::Vec3(1, -1, 0), VRC::Vec3(-1, 1, 0),
                                              VRC::Vec3(1, 1, 0)};
    VRC::SharePtr<VRC::VertexIndexSource> quad =
        m_renderEngine->getVertexIndexSourceManager()->createVertexIndexSource(positions, m_indices, m_texCoords, {},
                                                                              {});
    if (!quad) return;
    quad->setBeginMode(VRC::BM_TRIANGLE_STRIP);
    VRC::SharePtr<VRC::RenderCommand> command(new VRC::RenderCommand(m_copyState.get(), quad.get(), pipeline.get()));
    m_renderEngine->pushCommand(command.get(), VRC::RenderCommandQueue::RT_OPAQUE);
}

std::string Sticker2DV3Filter::ComputeStickerLocationInfoStr(const std::vector<VRC::Vec2>& quad, float w, float h) {
    if (quad.size() < 4 || w <= 0.f || h <= 0.f) return "{}";
    VRC::Vec2 c[4];
    for (int k = 0; k < 4; ++k) c[k] = VRC::Vec2((quad[k].x + 1.f) / 2.f * w, (quad[k].y + 1.f) / 2.f * h);
    const VRC::Vec2 centre = (c[0] + c[3]) / 2.f;
    const float x = centre.x / w, y = centre.y / h;
    const float cw = (c[0] - c[1]).length() / w;
    const float ch = (c[0] - c[2]).length() / h;
    float r = angleOf(c[1] - c[0]) * 180.f / kPi;
    if (r < 0.f) r += 360.f;
    r = std::min(r, 360.f);
    if (!(r > 0.f)) r = 0.f;
    char text[256];
    std::snprintf(text, sizeof(text), "{\"x\":%g,\"y\":%g,\"w\":%g,\"h\":%g,\"r\":%g}", x, y, cw, ch, r);
    return text;
}

void Sticker2DV3Filter::sendAnimaionEvent(const std::string& entity, const std::string& clip, int code) {
    VQS::AnimationEvent event{};
    const std::string tag = getTag();
    std::strncpy(event.featureTag, tag.c_str(), VQS::kEventTextSize - 1);
    std::strncpy(event.entityName, entity.c_str(), VQS::kEventTextSize - 1);
    std::strncpy(event.animationClipName, clip.c_str(), VQS::kEventTextSize - 1);
    event.eventCode = static_cast<VQS::VQE_ANIMATION_EVENT_CODE>(code);
    ntfEvent(VQS::NtfEvent<VQS::AnimationEvent>(event));
    VQE_LOGD("Sticker2DV3Filter ntfEvent: featureTag: %s, entityName: %s, clipName %s, eventCode: %d\n",
             event.featureTag, event.entityName, event.animationClipName, code);
}

// ---- placement --------------------------------------------------------------------

int32_t Sticker2DV3Filter::pinToScreen(const std::string& key, vqe_2dsticker_v3_clip_st& clip, float w, float h) {
    if (clip.multiResolutionAdaption.size() < 2 || clip.width <= 0 || w <= 0.f) return -1;
    const bool wider = static_cast<float>(clip.height) / static_cast<float>(clip.width) < h / w;
    int32_t mode = wider ? clip.multiResolutionAdaption[0] : clip.multiResolutionAdaption[1];
    if (mode == 0) mode = wider ? 5 : 2;
    if (mode == 1) {
        Vertices& v = m_vertices[key];
        v.points = m_texCoords;
        v.isSet = true;
        return mode;
    }
    if (mode < 2 || mode > 7) return mode;
    auto& position = clip.transformParams.position;
    // Pinning rewrites two points in each of positions 0 and 1.
    if (position.size() < 2 || position[0].points.size() < 2 || position[1].points.size() < 2) return -1;
    const PinRow& row = kPinRows[mode - 2];
    const auto pin = [](vqe_2dsticker_v3_position_st& p, const VRC::Vec2& anchor, const VRC::Vec2& weights,
                        const char* idx0, const char* idx1) {
        p.anchor = anchor;
        p.points[0].idx = idx0;
        p.points[1].idx = idx1;
        p.points[0].weight = weights.x;
        p.points[1].weight = weights.y;
    };
    pin(position[0], row.anchor0, row.weights0, "topright", "bottomleft");
    pin(position[1], row.anchor1, row.weights1, "topright", "bottomleft");
    return mode;
}

bool Sticker2DV3Filter::calculateVertices(const std::string& entity, vqe_2dsticker_v3_clip_st& clip, int32_t value,
                                          int32_t deviceOrient, int32_t frameDeviceOrient,
                                          std::vector<VRC::Vec2>& out, int32_t instance) {
    if (!m_tracker) return false;
    float W = 0.f, H = 0.f;
    outputSize(W, H);
    if (W <= 0.f || H <= 0.f) return false;
    const std::string key = clipKey(entity, clip.name);
    const int32_t mode = pinToScreen(key, clip, W, H);

    vqe_relation_info_st info;
    if (!m_tracker->calculateRelationInfo(entity, clip.name, value, info, instance)) return false;

    auto stored = m_vertices.find(key);
    const bool userQuad = stored != m_vertices.end() && stored->second.isSet;
    std::vector<VRC::Vec2> quad = userQuad ? stored->second.points : m_texCoords;
    const bool p[4] = {info.point[0].valid, info.point[1].valid, info.point[2].valid, info.point[3].valid};
    const auto& position = clip.transformParams.position;
    const VRC::Vec2 size(W, H);

    if (p[0] && p[1] && p[2] && p[3]) {
        VRC::Vec2 src[4], dst[4];
        for (int k = 0; k < 4; ++k) {
            src[k] = info.point[k].anchor;
            dst[k] = userQuad && quad.size() >= 4 ? quad[k] : info.point[k].screenPoint;
        }
        float m[9];
        // A singular system (collinear anchors or targets) cannot place the clip.
        if (!getPerspectiveTransformLU(src, dst, m)) return false;
        quad.clear();
        for (const VRC::Vec2& t : m_texCoords) {
            const float wq = m[6] * t.x + m[7] * t.y + m[8];
            if (std::fabs(wq) < 1e-12f) return false;
            quad.emplace_back((m[0] * t.x + m[1] * t.y + m[2]) / wq, (m[3] * t.x + m[4] * t.y + m[5]) / wq);
        }
    } else if (p[0] && p[1] && (p[2] != p[3])) {
        // Three points: the start quad as it is.
    } else if (p[0] && p[1] && !userQuad) {
        if (clip.width <= 0 || clip.height <= 0) return false;
        const VRC::Vec2 clipSize(static_cast<float>(clip.width), static_cast<float>(clip.height));
        std::vector<VRC::Vec2> pts = m_texCoords;
        pts.push_back(position[0].anchor);
        pts.push_back(position[1].anchor);
        pts = setScale(pts, clipSize);
        const VRC::Vec2 a0 = pts[4], a1 = pts[5];
        VRC::Vec2 p0 = info.point[0].screenPoint * size;
        VRC::Vec2 p1 = info.point[1].screenPoint * size;
        if (mode != -1 && !position[0].points.empty() && position[0].points[0].relationType == "foreground" &&
            position[0].points.size() >= 2 && position[1].points.size() >= 2) {
            p0 = VRC::Vec2(W * position[0].points[0].weight, H * position[0].points[1].weight);
            p1 = VRC::Vec2(W * position[1].points[0].weight, H * position[1].points[1].weight);
        }
        const float anchorDistance = (a1 - a0).length();
        // Coinciding anchors give no scale.
        if (!(anchorDistance > 0.f)) return false;
        const float sx = (p1 - p0).length() / anchorDistance;
        float sy = sx;
        if (info.scaleY.valid)
            sy = std::fabs(info.scaleY.factor) * (info.scaleY.distance * size).length() / clipSize.y;
        if (clip.transformParams.scaleY.factor < 0.f) sy = -sy;
        pts = setTranslation(pts, -(a0 + a1) / 2.f);
        pts = setRoatation(pts, VRC::Vec2(0.f, 0.f), -angleOf(a1 - a0));
        pts = setScale(pts, VRC::Vec2(sx, sy));
        pts = setRoatation(pts, VRC::Vec2(0.f, 0.f), angleOf(p1 - p0));
        pts = setTranslation(pts, (p0 + p1) / 2.f);
        quad = setScale(pts, VRC::Vec2(1.f / W, 1.f / H));
    } else if (p[0] && !p[1] && !p[2] && !p[3] && !userQuad) {
        if (clip.width <= 0 || clip.height <= 0) return false;
        const VRC::Vec2 clipSize(static_cast<float>(clip.width), static_cast<float>(clip.height));
        std::vector<VRC::Vec2> pts = m_texCoords;
        pts.push_back(position[0].anchor);
        pts = setScale(pts, clipSize);
        float sx = 0.f, sy = 0.f;
        const float scaleXLength = std::fabs(info.scaleX.factor) * (info.scaleX.distance * size).length() / clipSize.x;
        const float scaleYLength = std::fabs(info.scaleY.factor) * (info.scaleY.distance * size).length() / clipSize.y;
        if (info.scaleX.valid && info.scaleY.valid) {
            sx = scaleXLength;
            sy = scaleYLength;
        } else if (info.scaleX.valid) {
            sx = sy = scaleXLength;
        } else if (info.scaleY.valid) {
            sx = sy = scaleYLength;
        } else {
            return false;
        }
        if (clip.transformParams.scaleX.factor < 0.f) sx = -sx;
        if (clip.transformParams.scaleY.factor < 0.f) sy = -sy;
        pts = setScale(pts, VRC::Vec2(sx, sy));
        float angle = 0.f;
        if (clip.transformParams.rotationType == 0) {
            angle = static_cast<float>(((frameDeviceOrient - deviceOrient + 4) % 4 + 4) % 4) * kPi / 2.f;
        } else if (clip.transformParams.rotationType == 1) {
            if (std::fabs(info.roll) > 1e-6f) angle = -info.roll * kPi / 180.f;
        }
        if (clip.rotate > 1e-6f && clip.rotate < 360.f) angle += clip.rotate * kPi / 180.f;
        const VRC::Vec2 a0 = pts[4];
        pts = setRoatation(pts, a0, angle);
        pts = setTranslation(pts, info.point[0].screenPoint * size - a0);
        quad = setScale(pts, VRC::Vec2(1.f / W, 1.f / H));
    }
    out.clear();
    for (const VRC::Vec2& v : quad) out.emplace_back(2.f * v.x - 1.f, 2.f * v.y - 1.f);
    return true;
}

int Sticker2DV3Filter::LUImpl(float* A, size_t astep, int m, float* b, size_t bstep, int n, float eps) {
    int sign = 1;
    for (int i = 0; i < m; ++i) {
        int k = i;
        for (int j = i + 1; j < m; ++j)
            if (std::fabs(A[j * astep + i]) > std::fabs(A[k * astep + i])) k = j;
        if (std::fabs(A[k * astep + i]) < eps) return 0;
        if (k != i) {
            for (int j = i; j < m; ++j) std::swap(A[i * astep + j], A[k * astep + j]);
            if (b)
                for (int j = 0; j < n; ++j) std::swap(b[i * bstep + j], b[k * bstep + j]);
            sign = -sign;
        }
        const float d = -1.f / A[i * astep + i];
        for (int j = i + 1; j < m; ++j) {
            const float alpha = A[j * astep + i] * d;
            for (int c = i + 1; c < m; ++c) A[j * astep + c] += alpha * A[i * astep + c];
            if (b)
                for (int c = 0; c < n; ++c) b[j * bstep + c] += alpha * b[i * bstep + c];
        }
    }
    if (b) {
        for (int i = m - 1; i >= 0; --i)
            for (int j = 0; j < n; ++j) {
                float s = b[i * bstep + j];
                for (int k = i + 1; k < m; ++k) s -= A[i * astep + k] * b[k * bstep + j];
                b[i * bstep + j] = s / A[i * astep + i];
            }
    }
    return sign;
}

bool Sticker2DV3Filter::getPerspectiveTransformLU(const VRC::Vec2 src[4], const VRC::Vec2 dst[4], float out[9]) {
    float a[8][8];
    float b[8];
    for (int i = 0; i < 4; ++i) {
        const float x = src[i].x, y = src[i].y, u = dst[i].x, v = dst[i].y;
        float* r0 = a[i];
        float* r1 = a[i + 4];
        r0[0] = x, r0[1] = y, r0[2] = 1.f, r0[3] = 0.f, r0[4] = 0.f, r0[5] = 0.f, r0[6] = -x * u, r0[7] = -y * u;
        r1[0] = 0.f, r1[1] = 0.f, r1[2] = 0.f, r1[3] = x, r1[4] = y, r1[5] = 1.f, r1[6] = -x * v, r1[7] = -y * v;
        b[i] = u;
        b[i + 4] = v;
    }
    if (LUImpl(&a[0][0], 8, 8, b, 1, 1, PERSPECTIVE_TOLERANCE) == 0) return false;
    for (int i = 0; i < 8; ++i) out[i] = b[i];
    out[8] = 1.f;
    return true;
}

std::vector<VRC::Vec2> Sticker2DV3Filter::setScale(const std::vector<VRC::Vec2>& points, const VRC::Vec2& s) {
    std::vector<VRC::Vec2> out;
    out.reserve(points.size());
    for (const VRC::Vec2& p : points) out.push_back(p * s);
    return out;
}

std::vector<VRC::Vec2> Sticker2DV3Filter::setTranslation(const std::vector<VRC::Vec2>& points, const VRC::Vec2& t) {
    std::vector<VRC::Vec2> out;
    out.reserve(points.size());
    for (const VRC::Vec2& p : points) out.push_back(p + t);
    return out;
}

std::vector<VRC::Vec2> Sticker2DV3Filter::setRoatation(const std::vector<VRC::Vec2>& points, const VRC::Vec2& c,
                                                       float a) {
    const float cs = std::cos(a), sn = std::sin(a);
    std::vector<VRC::Vec2> out;
    out.reserve(points.size());
    for (const VRC::Vec2& p : points) {
        const VRC::Vec2 d = p - c;
        out.emplace_back(c.x + cs * d.x - sn * d.y, c.y + sn * d.x + cs * d.y);
    }
    return out;
}

// ---- clip control -------------------------------------------------------------------

void Sticker2DV3Filter::animationPlay(const char* entity, const char* clip, int, float loops) {
    if (isNull(entity, clip)) {
        VQE_LOGI("Sticker2DV3Filter animationPlay: entityName is NULL or clipName is NULL");
        return;
    }
    if (m_imageManager) m_imageManager->play(groupName(entity), clip, loops);
    m_appearByIndex.erase(clipKey(entity, clip));
}

void Sticker2DV3Filter::animationPlayFromTo(const char* entity, const char* clip, int from, int to, float loops,
                                            bool reverse) {
    if (isNull(entity, clip)) {
        VQE_LOGI("Sticker2DV3Filter animationPlay: entityName is NULL or clipName is NULL");
        return;
    }
    if (m_imageManager) m_imageManager->playFromTo(groupName(entity), clip, from, to, loops, reverse);
    m_appearByIndex.erase(clipKey(entity, clip));
}

void Sticker2DV3Filter::animationResume(const char* entity, const char* clip, bool resume) {
    if (isNull(entity, clip)) {
        VQE_LOGI("Sticker2DV3Filter animationResume: entityName is NULL or clipName is NULL");
        return;
    }
    if (m_imageManager) m_imageManager->resume(groupName(entity), clip, resume, REASON_SCRIPT);
}

void Sticker2DV3Filter::animationReset(const char* entity, const char* clip) {
    if (isNull(entity, clip)) {
        VQE_LOGI("Sticker2DV3Filter animationReset: entityName is NULL or clipName is NULL");
        return;
    }
    if (m_imageManager) m_imageManager->reset(groupName(entity), clip);
}

void Sticker2DV3Filter::animationAppear(const char* entity, const char* clip, bool appear) {
    if (isNull(entity, clip)) {
        VQE_LOGI("Sticker2DV3Filter animationAppear: entityName is NULL or clipName is NULL");
        return;
    }
    if (m_imageManager) m_imageManager->appear(groupName(entity), clip, appear);
    m_appearByIndex.erase(clipKey(entity, clip));
}

void Sticker2DV3Filter::setAnimationHideWhenPlayEnd(const char* entity, const char* clip, bool hide) {
    if (isNull(entity, clip)) {
        VQE_LOGI("Sticker2DV3Filter setAnimationHideWhenPlayEnd: entityName is NULL or clipName is NULL");
        return;
    }
    if (m_imageManager) m_imageManager->setHideWhenPlayEnd(groupName(entity), clip, hide);
}

bool Sticker2DV3Filter::setStartPlayTimestamp(const char* entity, const char* clip, double seconds) {
    if (isNull(entity, clip)) {
        VQE_LOGI("Sticker2DV3Filter setStartPlayTimestamp: entityName is NULL or clipName is NULL");
        return false;
    }
    return m_imageManager && m_imageManager->gotoTimeStamp(groupName(entity), clip, seconds);
}

void Sticker2DV3Filter::animationGoToFrame(const char* entity, const char* clip, int frame) {
    if (isNull(entity, clip)) {
        VQE_LOGI("Sticker2DV3Filter animationSeek: entityName is NULL or clipName is NULL");
        return;
    }
    if (m_imageManager) m_imageManager->gotoFrame(groupName(entity), clip, frame);
}

bool Sticker2DV3Filter::setClipFps(const char* entity, const char* clip, float fps) {
    if (isNull(entity, clip)) return false;
    return m_imageManager && m_imageManager->setFps(groupName(entity), clip, fps);
}

bool Sticker2DV3Filter::setClipRenderCache(const std::string& entity, const std::string& clip,
                                           const std::string& key) {
    return m_imageManager && m_imageManager->setRenderCache(groupName(entity), clip, key);
}

void Sticker2DV3Filter::updateAnimationImagePaths(const char* entity, const char* clip, int count,
                                                  const std::vector<std::string>& paths) {
    if (isNull(entity, clip) || !m_imageManager) return;
    // Script paths are package content: each must stay inside the package.
    const std::string root = getRootDir();
    for (const std::string& path : paths) {
        const bool absolute = !path.empty() && path[0] == '/';
        std::string resolved;
        if (root.empty() ? absolute || !VQEBasic::PackagePath::isContained(path)
                         : (absolute ? !VQEBasic::PackagePath::isInside(root, path)
                                     : !VQEBasic::PackagePath::resolve(root, path, resolved))) {
            VQE_LOGE("Sticker2DV3Filter updateAnimationImagePaths: %s leaves the package", path.c_str());
            return;
        }
    }
    m_imageManager->updateProcessorImagePaths(groupName(entity), clip, count, paths);
}

bool Sticker2DV3Filter::setClipAlpha(const char* entity, const char* clip, float alpha) {
    vqe_filter_2dsticker_v3_st* param = sticker();
    if (isNull(entity, clip) || !param) return false;
    vqe_2dsticker_v3_clip_st* record = param->findClip(entity, clip);
    if (!record) return false;
    record->alphaFactor = std::max(alpha, 0.f);
    auto state = m_renderStates.find(clipKey(entity, clip));
    if (state == m_renderStates.end() || !state->second) return false;
    VRC::ShaderUniform* uniform = state->second->getShaderUniform(kAlphaFactor);
    if (!uniform) return false;
    uniform->setData(record->alphaFactor);
    return true;
}

void Sticker2DV3Filter::setVertices(const char* entity, const char* clip, int corner, float x, float y) {
    if (isNull(entity, clip)) return;
    Vertices& v = m_vertices[clipKey(entity, clip)];
    if (v.points.size() < 4) v.points.assign(4, VRC::Vec2(0.f, 0.f));
    if (corner >= 0 && corner <= 3) v.points[static_cast<size_t>(corner)] = VRC::Vec2(x, y);
    v.isSet = true;
}

void Sticker2DV3Filter::unsetVertices(const char* entity, const char* clip) {
    if (isNull(entity, clip)) return;
    m_vertices[clipKey(entity, clip)].isSet = false;
}

std::vector<VRC::Vec2> Sticker2DV3Filter::getVertices(const char* entity, const char* clip) {
    if (isNull(entity, clip)) return {};
    auto found = m_vertices.find(clipKey(entity, clip));
    if (found == m_vertices.end()) return std::vector<VRC::Vec2>(4, VRC::Vec2(-1.f, -1.f));
    return found->second.points;
}

void Sticker2DV3Filter::animationAppearByIndex(const char* entity, const char* clip, int index, bool appear) {
    if (isNull(entity, clip)) {
        VQE_LOGI("Sticker2DV3Filter animationAppearByIndex: entityName is NULL or clipName is NULL");
        return;
    }
    if (index < 0) {
        VQE_LOGE("Sticker2DV3Filter animationAppearByIndex: index = %d", index);
        return;
    }
    const std::string group = groupName(entity);
    const bool appearing = m_imageManager && m_imageManager->isAppear(group, clip);
    auto& flags = m_appearByIndex[clipKey(entity, clip)];
    flags[index] = appear;
    if (appear && !appearing) {
        if (vqe_filter_2dsticker_v3_st* param = sticker())
            if (const vqe_2dsticker_v3_clip_st* record = param->findClip(entity, clip))
                for (int32_t v : record->transformParams.relationIndex)
                    if (v != index) flags[v] = false;
        if (m_imageManager) m_imageManager->appear(group, clip, true);
    }
}

std::vector<VRC::Vec2> Sticker2DV3Filter::getVerticesByIndex(const char* entity, const char* clip, int index) {
    if (isNull(entity, clip) || index < 0) {
        VQE_LOGI("Sticker2DV3Filter getClipAllLocation: entityName is NULL or clipName is NULL or index < 0");
        return {};
    }
    auto found = m_verticesByIndex.find(clipKey(entity, clip) + ":" + std::to_string(index));
    return found == m_verticesByIndex.end() ? std::vector<VRC::Vec2>() : found->second;
}

}  // namespace VQE
