#include "effect/Features/2DSticker/filter/Sticker2DFilter.h"

#include <algorithm>
#include <cstring>

#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"
#include "effect/Features/Base/2DBase/StickerUtil/Process/Sticker2DProcessor.h"
#include "effect/Features/Base/2DBase/StickerUtil/StickerRenderUtil.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

namespace {

// Face actions that arm a part on the legacy hand of the face record.
bool isLegacyHandTrigger(int32_t t) { return t == 0x1000 || t == 0x20000 || t == 0x40000; }

bool faceRelative(const vqe_2dsticker_object_st& part) {
    return part.positionRelationType != 0 && !part.positionX.empty() && part.positionX[0].index < 106;
}

bool atBoundary(const vqe_2dsticker_object_st& p) {
    if (p.detectAction.triggerStop) return true;
    return p.frameCount == 0 ? p.showCount == 0 : p.showCount % p.frameCount == 0;
}

bool showCountAtLoopStart(const vqe_2dsticker_object_st& p) {
    return p.frameCount == 0 ? p.showCount == 0 : p.showCount % p.frameCount == 0;
}

bool loopsLeft(const vqe_2dsticker_object_st& p) {
    return p.detectAction.triggerLoop == 0 || p.loopCount < p.detectAction.triggerLoop;
}

bool stillPlaying(const vqe_2dsticker_object_st& p) {
    if (p.showCount == 0 || p.detectAction.triggerStop)
        return p.detectAction.triggerLoop != 0 && p.loopCount < p.detectAction.triggerLoop;
    return true;
}

void rewind(vqe_2dsticker_object_st& p) { p.showCount = p.delayCount = p.loopCount = 0; }

std::vector<VRC::Vec2> facePoints(const AIFaceInfoBase& face) {
    std::vector<VRC::Vec2> points(VORPA_AI_FACE_POINT_NUM);
    for (int i = 0; i < VORPA_AI_FACE_POINT_NUM; ++i) points[i] = VRC::Vec2(face.points_array[i].x, face.points_array[i].y);
    return points;
}

StickerRect rectOf(const AIRect& r) {
    StickerRect out;
    out.left = static_cast<float>(r.left);
    out.top = static_cast<float>(r.top);
    out.right = static_cast<float>(r.right);
    out.bottom = static_cast<float>(r.bottom);
    return out;
}

}  // namespace

Sticker2DFilter::Sticker2DFilter() {
    m_className = "Sticker2DFilter";
    m_needBlend = true;
    m_orderKey = ORDER_KEY;
    m_prevActions[0] = 0;
}

Sticker2DFilter::~Sticker2DFilter() {
    for (auto& processor : m_processors) {
        vqe_2dsticker_object_st& part = processor->getStickerObject();
        if (part.messagesRegistered) {
            unregisterMessage(part);
            part.messagesRegistered = false;
        }
    }
    m_messages.clear();
    m_processors.clear();
    m_renderStates.clear();
    m_shown.clear();
}

void Sticker2DFilter::setProgramWithBlendMode(int mode, VRC::RenderState& state) {
    state.m_program = StickerRenderUtil::blendProgram(m_renderEngine, TYPE_NAME, mode);
}

bool Sticker2DFilter::initialize(VRC::CBundle& bundle, vqe_filter_2dsticker_st* config) {
    if (m_stickerInitialized) return true;
    if (!config || !m_renderEngine) return false;
    m_messageCenter = static_cast<TimeLineMessageCenter*>(bundle.GetHandle("timeline_message_center"));
    if (m_messageCenter) m_messageGeneration = m_messageCenter->generation();
    for (const vqe_2dsticker_object_st& source : config->sticker.stickerObjects) {
        vqe_2dsticker_object_st part = source;
        m_maxFrameCount = std::max(m_maxFrameCount, part.frameCount);
        if (part.alphaFactor < 0.f) part.alphaFactor = 0.f;
        VRC::SharePtr<VRC::RenderState> state =
            StickerRenderUtil::partState(StickerRenderUtil::blendProgram(m_renderEngine, TYPE_NAME, part.blendMode),
                                         part.alphaFactor, part.blendMode != 0, m_inputTexture.get(), m_needBlend);
        m_renderStates.emplace(part.name, state);
        auto processor = std::make_shared<Sticker2DProcessor>();
        processor->init(part);
        m_processors.push_back(std::move(processor));
    }
    m_initialized = true;
    m_stickerInitialized = true;
    return true;
}

bool Sticker2DFilter::wasShown(int part, int slot) const {
    auto it = m_shown.find({part, slot});
    return it != m_shown.end() && it->second;
}

void Sticker2DFilter::markShown(int part, int slot, bool drawn) {
    bool& shown = m_shown[{part, slot}];
    if (drawn) {
        shown = true;
    } else if (shown) {
        sendAnimEndEvent(m_processors[static_cast<size_t>(part)]->getStickerObject().name);
        shown = false;
    }
}

bool Sticker2DFilter::draw(VRC::CBundle& bundle) {
    auto* config = dynamic_cast<vqe_filter_2dsticker_st*>(m_param);
    if (!config || !m_renderEngine) return false;
    if (!initialize(bundle, config)) return false;
    // The last frame ended in renderNow(), so its meshes are free again.
    m_meshes.rewind();
    if (m_messageCenter && m_messageCenter->generation() != m_messageGeneration) {
        // The centre was emptied (the render manager initialised again): the
        // parts' messages go back in so they keep flowing.
        m_messageGeneration = m_messageCenter->generation();
        for (const auto& entry : m_messages)
            for (const auto& message : entry.second) m_messageCenter->registerMessage(message);
    }
    m_displayWidth = bundle.GetInt("display_width");
    m_displayHeight = bundle.GetInt("display_height");
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    if (!faces || faces->face_info.face_count < 1)
        faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("fake_face"));
    const bool handMode = (config->requirement.algorithmReq.test(10) || config->requirement.algorithmReq.test(89)) &&
                          ((config->requirement.algorithmParam >> 60) & 1u);

    for (size_t i = 0; i < m_processors.size(); ++i) {
        Sticker2DProcessor& processor = *m_processors[i];
        vqe_2dsticker_object_st& part = processor.getStickerObject();
        const int index = static_cast<int>(i);
        if (part.frameCount == m_maxFrameCount && !m_notifierChosen) {
            processor.shouldSendNotification();
            m_notifierChosen = true;
        }
        if (!part.messagesRegistered) {
            registerMessage(part);
            part.messagesRegistered = true;
        }
        if (handMode) {
            const int orientation = bundle.GetInt("frameOrient");
            m_shown.emplace(std::make_pair(index, SLOT_SCREEN_GESTURE), false);
            m_shown.emplace(std::make_pair(index, SLOT_HAND), false);
            if (const auto* hands = static_cast<const algorithm_result_hand_st*>(bundle.GetHandle("handdetect"))) {
                const bool screenPart = part.positionRelationType == 0 || part.positionX.empty() ||
                                        part.positionX[0].index > 105;
                if (screenPart && part.detectAction.triggerType != 0) {
                    markShown(index, SLOT_SCREEN_GESTURE, drawForegroundSticker2(processor, *hands));
                    continue;
                }
                if (part.positionType == 4 || part.positionType == 6) {
                    // Without hands the part still runs its rules once (and rewinds).
                    const int count = std::min(std::max(hands->hand_count, 1), algorithm_result_hand_st::kMaxHands);
                    bool drawn = false;
                    for (int j = 0; j < count; ++j) drawn |= drawHandSticker2(processor, *hands, j, j == 0, orientation);
                    markShown(index, SLOT_HAND, drawn);
                    continue;
                }
            }
        }
        m_shown.emplace(std::make_pair(index, SLOT_SCREEN), false);
        m_shown.emplace(std::make_pair(index, SLOT_LEGACY_HAND), false);
        const int32_t t = part.detectAction.triggerType;
        if (!faceRelative(part) && t == 0 && !part.messageDriven) {
            markShown(index, SLOT_SCREEN, drawForegroundSticker(processor));
            continue;
        }
        if (isLegacyHandTrigger(t)) {
            markShown(index, SLOT_LEGACY_HAND, faces ? drawHandSticker(processor, *faces) : false);
            continue;
        }
        bool first = true;
        for (int32_t g : m_faceIndex) {
            if (g < 0 || g >= algorithm_result_face_st::kMaxFaces) continue;
            bool drawn = false;
            if (faces && g < faces->face_info.face_count) {
                drawn = drawFaceSticker(processor, *faces, g, first);
                first = false;
            }
            markShown(index, g, drawn);
        }
    }
    if (faces) {
        const int count = std::min(faces->face_info.face_count, static_cast<int32_t>(algorithm_result_face_st::kMaxFaces));
        for (int g = 0; g < count; ++g) m_prevActions[g] = faces->face_info.base_infos[g].action;
    }
    renderNow();
    return true;
}

template <class Placement>
bool Sticker2DFilter::showPart(Sticker2DProcessor& processor, bool first, bool facePart, Placement&& placement) {
    vqe_2dsticker_object_st& part = processor.getStickerObject();
    const int32_t idx = processor.getCurFrameIndex();
    if (part.lastFrameIndex != idx) {
        part.lastFrameIndex = idx;
        part.showCount = idx + part.loopCount * part.frameCount + 1;
    }
    if (first && processor.isAdvanced()) {
        if (part.frameCount == idx + 1) {
            ++part.loopCount;
            if (facePart) TLMessageSend(TRIGGER_LAST_FRAME, part);
        } else if (idx == 0 && facePart) {
            TLMessageSend(TRIGGER_FIRST_FRAME, part);
        }
    }
    processor.refresh();
    VRC::Texture* texture = processor.getFrame(m_renderEngine, first);
    if (!texture) return false;
    auto it = m_renderStates.find(part.name);
    if (it == m_renderStates.end()) return false;
    StickerRenderUtil::bindPart(*it->second, texture, part.blendMode != 0 ? m_inputTexture.get() : nullptr,
                                static_cast<float>(m_textureWidth), static_cast<float>(m_textureHeight));
    StickerQuad quad;
    if (!placement(part, quad)) return false;
    drawSticker(quad, part.name);
    return true;
}

bool Sticker2DFilter::screenQuad(const vqe_2dsticker_object_st& part, StickerQuad& quad) const {
    return DetectPointAlgorithmUtil::calculateScreenSticker(part, static_cast<float>(m_displayWidth),
                                                            static_cast<float>(m_displayHeight), quad, true);
}

bool Sticker2DFilter::drawForegroundSticker(Sticker2DProcessor& processor) {
    vqe_2dsticker_object_st& part = processor.getStickerObject();
    if (part.detectAction.triggerLoop != 0 && part.loopCount >= part.detectAction.triggerLoop) return false;
    return showPart(processor, true, false,
                    [this](const vqe_2dsticker_object_st& p, StickerQuad& q) { return screenQuad(p, q); });
}

bool Sticker2DFilter::drawForegroundSticker2(Sticker2DProcessor& processor, const algorithm_result_hand_st& hands) {
    const vqe_detect_action_st& a = processor.getStickerObject().detectAction;
    const bool hasHand = hands.hand_count > 0;
    const int g = hasHand ? hands.hands[0].info.action : -1;
    const bool inT = hasHand && g >= 0 && g <= 30 && (static_cast<int64_t>(a.triggerType) & (int64_t{1} << g));
    if (!a.triggerDisappear && !inT) return false;
    if (a.triggerDisappear && inT) return false;
    return drawForegroundSticker(processor);
}

bool Sticker2DFilter::drawFaceSticker(Sticker2DProcessor& processor, const algorithm_result_face_st& faces, int face,
                                      bool first) {
    vqe_2dsticker_object_st& part = processor.getStickerObject();
    const vqe_detect_action_st& a = part.detectAction;
    const AIFaceInfoBase& record = faces.face_info.base_infos[face];
    const uint64_t T = static_cast<uint32_t>(a.triggerType);
    const uint64_t act = record.action;
    const uint64_t prev = m_prevActions[face];
    bool visible = true;
    if (part.messageDriven) {
        part.appliedMessageAction = part.messageAction;
        visible = part.messageAction == 1;
    } else if (T == 0) {
        visible = loopsLeft(part);
    } else if ((a.triggerDisappear && (act & T)) || (!a.triggerDisappear && !(act & T))) {
        visible = stillPlaying(part);
    }
    if (part.delayCount < a.triggerDelay) {
        ++part.delayCount;
        visible = false;
    }
    if (T != 0 && atBoundary(part)) {
        if (a.triggerDisappear) {
            if ((act & T) && a.triggerLoop == 0 && showCountAtLoopStart(part)) {
                rewind(part);
                visible = false;
            } else if (prev & T) {
                rewind(part);
                visible = false;
            }
        } else {
            if ((act & T) && !(prev & T)) {
                rewind(part);
                visible = false;
            } else if (!(act & T) && a.triggerLoop == 0 && showCountAtLoopStart(part)) {
                rewind(part);
                visible = false;
            }
        }
    }
    if (T != 0 && a.triggerLoop != 0 && part.loopCount >= a.triggerLoop) visible = false;
    if (!visible) {
        if (a.triggerRestart) processor.restart();
        return false;
    }
    const bool relative = faceRelative(part);
    return showPart(processor, first, true, [&](const vqe_2dsticker_object_st& p, StickerQuad& q) {
        if (!relative) return screenQuad(p, q);
        DetectPointAlgorithmUtil util;
        util.setDetectInfo(facePoints(record), record.roll, record.yaw);
        util.setStickerInfo(p, static_cast<float>(m_displayWidth), static_cast<float>(m_displayHeight));
        return util.calculateFaceSticker(q);
    });
}

bool Sticker2DFilter::drawHandSticker(Sticker2DProcessor& processor, const algorithm_result_face_st& faces) {
    vqe_2dsticker_object_st& part = processor.getStickerObject();
    const vqe_detect_action_st& a = part.detectAction;
    const AILegacyHandEntry& hand = faces.legacy_hands[0];
    const uint64_t T = static_cast<uint32_t>(a.triggerType);
    const uint64_t act = hand.action;
    uint64_t& prev = m_prevActions[HAND_SLOT_BASE];
    bool visible = true;
    if (T == 0) {
        visible = loopsLeft(part);
    } else if ((a.triggerDisappear && (act & T)) || (!a.triggerDisappear && !(act & T))) {
        visible = stillPlaying(part);
        if (!visible) prev = act;
    }
    if (part.delayCount < a.triggerDelay) {
        ++part.delayCount;
        if (T == 0) {
            prev = act;
            if (a.triggerRestart) processor.restart();
            return false;
        }
        visible = false;
    }
    if (T == 0) {
        prev = act;
    } else {
        if (atBoundary(part)) {
            bool rewound = false;
            if (a.triggerDisappear) {
                if ((act & T) && a.triggerLoop == 0 && showCountAtLoopStart(part)) rewound = true;
                else if (prev & T) rewound = true;
            } else {
                if ((act & T) && !(prev & T)) rewound = true;
                else if (!(act & T) && a.triggerLoop == 0 && showCountAtLoopStart(part)) rewound = true;
            }
            if (rewound) {
                part.showCount = 0;
                visible = false;
            }
        }
        prev = act;
    }
    if (a.triggerLoop == 0) {
        if (part.showCount == 0) part.delayCount = 0;
    } else if (part.frameCount > 0 &&
               static_cast<double>(part.showCount) / part.frameCount >= static_cast<double>(a.triggerLoop)) {
        visible = false;
    }
    if (!visible) {
        if (a.triggerRestart) processor.restart();
        return false;
    }
    const int count = std::max(0, std::min(hand.key_point_count, 10));
    std::vector<VRC::Vec2> keyPoints;
    for (int k = 0; k < count; ++k) keyPoints.emplace_back(hand.key_points[k].x, hand.key_points[k].y);
    const bool drawn = showPart(processor, true, false, [&](const vqe_2dsticker_object_st& p, StickerQuad& q) {
        if (p.positionRelationType == 0) return screenQuad(p, q);
        return DetectPointAlgorithmUtil::calculateLegacyHandSticker(p, rectOf(hand.rect), keyPoints,
                                                                    static_cast<float>(m_displayWidth),
                                                                    static_cast<float>(m_displayHeight), q);
    });
    if (!drawn) prev = act;
    return drawn;
}

bool Sticker2DFilter::drawHandSticker2(Sticker2DProcessor& processor, const algorithm_result_hand_st& hands, int hand,
                                       bool first, int orientation) {
    // Action slots hold ten hands.
    if (hand < 0 || hand >= 10) return false;
    vqe_2dsticker_object_st& part = processor.getStickerObject();
    const vqe_detect_action_st& a = part.detectAction;
    uint64_t& prev = m_prevActions[HAND_SLOT_BASE + hand];
    if (hands.hand_count <= 0) {
        rewind(part);
        prev = 0;
        return false;
    }
    if (hand >= hands.hand_count || hand >= algorithm_result_hand_st::kMaxHands) return false;
    const HandInfo& info = hands.hands[hand].info;
    const int g = info.action;
    if (g < 0 || g > 30) return false;
    const uint64_t mask = uint64_t{1} << g;
    const uint64_t T = static_cast<uint32_t>(a.triggerType);
    const bool inT = (T & mask) != 0;
    const bool keepsPlaying = (part.showCount != 0 && !a.triggerStop) || (a.triggerLoop != 0 && part.loopCount < a.triggerLoop);
    bool visible;
    if (a.triggerDisappear) {
        visible = !inT || keepsPlaying;
        if (T == 0 && a.triggerLoop != 0) visible = visible && part.loopCount < a.triggerLoop;
    } else if (T == 0) {
        visible = loopsLeft(part);
    } else {
        visible = inT || keepsPlaying;
    }
    if (part.delayCount < a.triggerDelay) {
        ++part.delayCount;
        visible = false;
    }
    if (T != 0 && atBoundary(part)) {
        bool hide = false;
        if (a.triggerDisappear) {
            if (!inT && (prev & T)) hide = true;
            else if (inT && a.triggerLoop == 0 && showCountAtLoopStart(part)) hide = true;
        } else {
            if (inT && !(prev & T)) hide = true;
            else if (!inT && a.triggerLoop == 0 && showCountAtLoopStart(part)) hide = true;
        }
        if (hide) {
            rewind(part);
            visible = false;
        }
        if (a.triggerLoop != 0 && part.loopCount >= a.triggerLoop) visible = false;
    }
    if (!visible) {
        if (a.triggerRestart) processor.restart();
        prev = mask;
        return false;
    }
    std::vector<VRC::Vec2> keyPoints;
    for (const ZVKeyPoint& kp : info.key_points) keyPoints.emplace_back(kp.x, kp.y);
    const bool drawn = showPart(processor, first, false, [&](const vqe_2dsticker_object_st& p, StickerQuad& q) {
        if (p.positionRelationType == 0) return screenQuad(p, q);
        return DetectPointAlgorithmUtil::calculateHandSticker(p, rectOf(info.rect), keyPoints,
                                                              static_cast<float>(m_displayWidth),
                                                              static_cast<float>(m_displayHeight), orientation,
                                                              p.positionType == 6, q);
    });
    if (!drawn) prev = mask;
    return drawn;
}

void Sticker2DFilter::drawSticker(const StickerQuad& quad, const std::string& name) {
    auto it = m_renderStates.find(name);
    if (it == m_renderStates.end()) return;
    if (VRC::VertexIndexSource* mesh = m_meshes.next(m_renderEngine, quad)) pushRenderCommand(it->second.get(), mesh);
}

void Sticker2DFilter::registerMessage(vqe_2dsticker_object_st& part) {
    bool receives = false;
    for (const vqe_timeline_message_cell_st& cell : part.messageProtocol->cells) {
        auto message = std::make_shared<vqe_timeline_message_base_st>();
        message->key = cell.key;
        message->owner = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&part));
        message->role = cell.role;
        message->action = cell.action;
        if (cell.role & 2) {
            receives = true;
            message->callback = [this](std::string key, vqe_timeline_message_data_base_st* data) {
                TLMessageCallback(key, data);
            };
            VQE_LOGD("Debug -- Sticker2DFilter -- add callback func for key\"%s\"", cell.key.c_str());
        }
        auto it = m_messages.find(cell.key);
        if (it != m_messages.end()) {
            VQE_LOGD("Debug -- Sticker2DFilter -- add timelineInfo\"%s\" int vec, action = %d, size = %lu",
                     cell.key.c_str(), cell.action, static_cast<unsigned long>(it->second.size()));
            it->second.push_back(message);
        } else {
            VQE_LOGD("Debug -- Sticker2DFilter -- add timelineInfo\"%s\" int map, action = %d", cell.key.c_str(),
                     cell.action);
            m_messages[cell.key].push_back(message);
        }
        if (m_messageCenter) m_messageCenter->registerMessage(message);
    }
    part.messageDriven = receives;
}

void Sticker2DFilter::unregisterMessage(vqe_2dsticker_object_st& part) {
    if (!m_messageCenter) return;
    for (const vqe_timeline_message_cell_st& cell : part.messageProtocol->cells) {
        auto message = std::make_shared<vqe_timeline_message_base_st>();
        message->key = cell.key;
        message->owner = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&part));
        message->role = cell.role;
        message->action = cell.action;
        m_messageCenter->unregisterMessage(message);
    }
}

void Sticker2DFilter::TLMessageSend(int trigger, const vqe_2dsticker_object_st& part) {
    if (!m_messageCenter) return;
    for (const vqe_timeline_message_cell_st& cell : part.messageProtocol->cells) {
        if (cell.operation != trigger || !(cell.role & 1)) continue;
        VQE_LOGD("Debug -- Sticker2DFilter -- push message %s", cell.key.c_str());
        vqe_timeline_message_data_base_st data;
        m_messageCenter->pushMessageSync(cell.key, &data);
    }
}

void Sticker2DFilter::TLMessageCallback(const std::string& key, vqe_timeline_message_data_base_st*) {
    auto it = m_messages.find(key);
    if (it == m_messages.end()) return;
    for (const auto& message : it->second) {
        if (!(message->role & 2) || message->key != key) continue;
        VQE_LOGD("Debug -- Sticker2DFilter -- receive message %s, action = %d", key.c_str(), message->action);
        reinterpret_cast<vqe_2dsticker_object_st*>(static_cast<uintptr_t>(message->owner))->messageAction =
            message->action;
    }
}

void Sticker2DFilter::sendAnimEndEvent(const std::string& name) {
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
