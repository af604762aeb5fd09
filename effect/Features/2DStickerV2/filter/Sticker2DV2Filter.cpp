#include "effect/Features/2DStickerV2/filter/Sticker2DV2Filter.h"

#include <algorithm>
#include <cstring>

#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"
#include "effect/Features/Base/2DBase/StickerUtil/Process/Sticker2DProcessor.h"
#include "effect/Features/Base/2DBase/StickerUtil/StickerRenderUtil.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/VertexIndexSource.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

namespace {

constexpr int kCatPointCount = 82;
constexpr int kScreenAnchorBase = 1000;

bool modZero(const vqe_2dsticker_object_st& p) {
    return p.frameCount == 0 ? p.showCount == 0 : p.showCount % p.frameCount == 0;
}

bool atBoundary(const vqe_2dsticker_object_st& p) { return p.detectAction.triggerStop || modZero(p); }

bool loopLeft(const vqe_2dsticker_object_st& p) {
    return p.detectAction.triggerLoop != 0 && p.loopCount < p.detectAction.triggerLoop;
}

// The mode the processor's copy of a part keeps: the background is read
// only for a non-zero remainder.
int reducedMode(int mode) { return mode % 27; }

}  // namespace

Sticker2DV2Filter::Sticker2DV2Filter() {
    m_className = "Sticker2DV2Filter";
    m_needBlend = true;
    m_orderKey = ORDER_KEY;
}

Sticker2DV2Filter::~Sticker2DV2Filter() {
    m_processors.clear();
    m_renderStates.clear();
    m_shown.clear();
}

void Sticker2DV2Filter::setProgramWithBlendMode(int mode, VRC::RenderState& state) {
    state.m_program = StickerRenderUtil::blendProgram(m_renderEngine, TYPE_NAME, mode);
}

VRC::RenderState* Sticker2DV2Filter::getRenderState(const std::string& name) const {
    auto it = m_renderStates.find(name);
    return it == m_renderStates.end() ? nullptr : it->second.get();
}

bool Sticker2DV2Filter::wasShown(int part, int slot) const {
    auto it = m_shown.find({part, slot});
    return it != m_shown.end() && it->second;
}

bool Sticker2DV2Filter::initialize(vqe_filter_2dsticker_st* config) {
    if (m_stickerInitialized) return true;
    if (!config || !m_renderEngine) return false;
    for (const vqe_2dsticker_object_st& source : config->sticker.stickerObjects) {
        vqe_2dsticker_object_st part = source;
        m_maxFrameCount = std::max(m_maxFrameCount, part.frameCount);
        // The program follows the mode as read; the part keeps its remainder.
        VRC::SharePtr<VRC::Program> program = StickerRenderUtil::blendProgram(m_renderEngine, TYPE_NAME, part.blendMode);
        part.blendMode = reducedMode(part.blendMode);
        if (part.alphaFactor < 0.f) part.alphaFactor = 0.f;
        m_renderStates.emplace(part.name, StickerRenderUtil::partState(program, part.alphaFactor, part.blendMode != 0,
                                                                       m_inputTexture.get(), m_needBlend));
        auto processor = std::make_unique<Sticker2DProcessor>();
        processor->init(part);
        m_processors.push_back(std::move(processor));
    }
    m_initialized = true;
    m_stickerInitialized = true;
    return true;
}

bool Sticker2DV2Filter::draw(VRC::CBundle& bundle) {
    auto* config = dynamic_cast<vqe_filter_2dsticker_st*>(m_param);
    if (!config || !m_renderEngine) return false;
    if (!initialize(config)) return false;
    // The last frame ended in renderNow(), so its meshes are free again.
    m_meshes.rewind();
    const auto* cats = static_cast<const algorithm_result_cat_face_st*>(bundle.GetHandle("catfacedetect"));
    bool drawnThisFrame = false;
    for (size_t i = 0; i < m_processors.size(); ++i) {
        Sticker2DProcessor& processor = *m_processors[i];
        const vqe_2dsticker_object_st& part = processor.getStickerObject();
        const int index = static_cast<int>(i);
        const bool screenPart = part.positionRelationType == 0 || part.positionX.empty() ||
                                part.positionX[0].index >= kScreenAnchorBase;
        if (screenPart && part.detectAction.triggerType == 0) {
            drawForegroundSticker(processor);
            continue;
        }
        bool first = true;
        for (int32_t c : m_faceIndex) {
            if (c < 0 || c >= algorithm_result_cat_face_st::kMaxFaces) continue;
            bool& shown = m_shown[{index, c}];
            if (!cats || c >= cats->face_count) continue;
            const bool drawn = drawFaceSticker(processor, *cats, c, first);
            first = false;
            if (drawn) {
                drawnThisFrame = true;
                shown = true;
            } else if (shown) {
                sendAnimEndEvent(part.name);
                shown = false;
            }
        }
    }
    if (drawnThisFrame) VRC::MessageCenter::postMessage(MSG_PART_DRAWN, 8, 0, nullptr);
    if (cats) {
        const int count = std::min(cats->face_count, static_cast<int32_t>(algorithm_result_cat_face_st::kMaxFaces));
        for (int c = 0; c < count; ++c) m_prevActions[c] = cats->faces[c].action;
    }
    renderNow();
    return true;
}

void Sticker2DV2Filter::pushQuad(const vqe_2dsticker_object_st& part, VRC::Texture* texture, const StickerQuad& quad) {
    auto it = m_renderStates.find(part.name);
    if (it == m_renderStates.end()) return;
    StickerRenderUtil::bindPart(*it->second, texture, part.blendMode != 0 ? m_inputTexture.get() : nullptr,
                                static_cast<float>(m_textureWidth), static_cast<float>(m_textureHeight));
    // Drawn into this node's output like the first generation: a command
    // without a target would land wherever the engine last drew.
    if (VRC::VertexIndexSource* mesh = m_meshes.next(m_renderEngine, quad)) pushRenderCommand(it->second.get(), mesh);
}

bool Sticker2DV2Filter::drawForegroundSticker(Sticker2DProcessor& processor) {
    processor.refresh();
    VRC::Texture* texture = processor.getFrame(m_renderEngine);
    if (!texture || m_textureWidth <= 0) return false;
    const vqe_2dsticker_object_st& part = processor.getStickerObject();
    StickerQuad quad;
    if (!drawForegroundPic(part, quad, static_cast<float>(m_textureHeight) / m_textureWidth)) return false;
    pushQuad(part, texture, quad);
    return true;
}

bool Sticker2DV2Filter::drawFaceSticker(Sticker2DProcessor& processor, const algorithm_result_cat_face_st& catFaces,
                                        int index, bool first) {
    vqe_2dsticker_object_st& part = processor.getStickerObject();
    const vqe_detect_action_st& a = part.detectAction;
    const vqe_cat_face_st& cat = catFaces.faces[index];
    const uint64_t T = static_cast<uint32_t>(a.triggerType);
    const uint64_t act = cat.action;
    const uint64_t prev = m_prevActions[index];
    const bool idle = part.showCount == 0 || a.triggerStop;
    if (T != 0 && !a.triggerDisappear && !(act & T) && idle && !loopLeft(part)) return false;
    if (T == 0 && a.triggerLoop != 0 && part.loopCount >= a.triggerLoop) return false;
    if (T != 0 && a.triggerDisappear && (act & T) && idle && !loopLeft(part)) return false;
    if (part.delayCount < a.triggerDelay) {
        ++part.delayCount;
        return false;
    }
    if (T != 0) {
        if (atBoundary(part)) {
            if (a.triggerDisappear) {
                if (act & T) {
                    if (a.triggerLoop == 0 && modZero(part)) {
                        part.loopCount = part.showCount = 0;
                        return false;
                    }
                } else if (prev & T) {
                    part.loopCount = part.showCount = 0;
                    return false;
                }
            } else {
                if ((act & T) && !(prev & T)) {
                    part.loopCount = part.showCount = 0;
                    return false;
                }
                if (!(act & T) && a.triggerLoop == 0 && modZero(part)) {
                    part.loopCount = part.showCount = 0;
                    return false;
                }
            }
        }
        if (a.triggerLoop != 0) {
            if (part.loopCount >= a.triggerLoop) return false;
        } else if (part.showCount == 0) {
            part.delayCount = 0;
        }
    }
    const int32_t idx = processor.getCurFrameIndex();
    if (part.lastFrameIndex != idx) {
        part.lastFrameIndex = idx;
        part.showCount = idx + part.loopCount * part.frameCount + 1;
    }
    if (first && processor.isAdvanced() && part.frameCount == idx + 1) ++part.loopCount;
    processor.refresh();
    VRC::Texture* texture = processor.getFrame(m_renderEngine, first);
    if (!texture || m_textureWidth <= 0) return false;
    VQE_LOGD("Debug -- Sticker2DV2Filter -- showCount,frameCount = [%d, %d]", part.showCount, part.frameCount);
    const float W = static_cast<float>(m_textureWidth), H = static_cast<float>(m_textureHeight);
    StickerQuad quad;
    const bool catPart = part.positionRelationType != 0 && !part.positionX.empty() &&
                         part.positionX[0].index < kScreenAnchorBase;
    const bool placed = catPart ? drawFaceCheckPic(cat, part, quad, W, H, H / W) : drawForegroundPic(part, quad, H / W);
    if (!placed) return false;
    pushQuad(part, texture, quad);
    return true;
}

bool Sticker2DV2Filter::drawForegroundPic(const vqe_2dsticker_object_st& part, StickerQuad& quad, float k) const {
    if (part.positionX.size() < 2) {
        quad = {VRC::Vec2(-1.f, -1.f), VRC::Vec2(1.f, -1.f), VRC::Vec2(-1.f, 1.f), VRC::Vec2(1.f, 1.f)};
        return true;
    }
    if (!DetectPointAlgorithmUtil::calculateGroundSticker(part.positionX[0], part.positionX[1],
                                                          static_cast<float>(part.width),
                                                          static_cast<float>(part.height), k, quad, true, 1002, 1003)) {
        VQE_LOGI("Sticker2D: part %s not placed: zero-length screen anchor pair", part.name.c_str());
        return false;
    }
    return true;
}

bool Sticker2DV2Filter::drawFaceCheckPic(const vqe_cat_face_st& catFace, const vqe_2dsticker_object_st& part,
                                         StickerQuad& quad, float W, float H, float) const {
    VQE_LOGD("Debug -- Sticker2DV2Filter -- roll = %f, yaw = %f \n", catFace.extra[1], catFace.extra[0]);
    std::vector<VRC::Vec2> points(catFace.points_array, catFace.points_array + kCatPointCount);
    DetectPointAlgorithmUtil util;
    util.setDetectInfo(points, catFace.extra[1], catFace.extra[0]);
    util.setStickerInfo(part, W, H);
    return util.calculateFaceSticker(quad);
}

void Sticker2DV2Filter::sendAnimEndEvent(const std::string& name) {
    VQS::AnimationEvent event;
    std::memset(&event, 0, sizeof(event));
    std::strncpy(event.featureTag, m_tag.c_str(), sizeof(event.featureTag) - 1);
    std::strncpy(event.entityName, name.c_str(), sizeof(event.entityName) - 1);
    event.eventCode = VQS::VQE_ANIMATION_END;
    VQS::NtfEvent<VQS::AnimationEvent> notification(event, VQS::EVENT_QUEUE_LAYER_2);
    notification.m_forwardToEngine = 1;
    ntfEvent(notification);
}

}  // namespace VQE
