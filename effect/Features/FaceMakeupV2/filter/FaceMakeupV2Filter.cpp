#include "effect/Features/FaceMakeupV2/filter/FaceMakeupV2Filter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "effect/Features/Base/ImageBaseProcessor.h"
#include "effect/Features/Base/ImageProcessor.h"
#include "effect/Features/Base/TextureProcessor.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupAlgorithm.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupUtils.h"
#include "effect/Features/FaceMakeupV2/filter/BackgroundV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/BufferedTextureV2.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupPartFactory.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "effect/Features/FaceMakeupV2/param/FaceParamPomelCV248.h"
#include "effect/Features/FaceMakeupV2/param/FaceParamV2CV240.h"
#include "effect/Features/FaceMakeupV2/param/FaceParamV2ST106.h"
#include "effect/Features/FaceMakeupV2/param/FaceParamV2ST240.h"
#include "effect/effect_framework/algorithm/FaceDisplaySize.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/base/Image2DManager.h"
#include "effect/base/NtfEffectEvent.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

using namespace MakeupV2;

namespace {

constexpr float kMaleProbability = 0.6f;
constexpr float kHiddenOpacity = 0.001f;
constexpr int kKeyPieces = 5;
constexpr int kKeyBuffer = 128;

bool listed(const std::vector<int32_t>& ids, int i) { return std::find(ids.begin(), ids.end(), i) != ids.end(); }

// The pieces of a queued key: "type+zPosition" or "type+name+suffix".
struct KeyPieces {
    std::string type;
    std::string name;
};

KeyPieces splitKey(const std::string& key) {
    const char* pieces[kKeyPieces] = {};
    char buffer[kKeyBuffer] = {};
    const int count = LustrinEngine::EffectMakeupV2::split_to_buf(key.c_str(), '+', pieces, kKeyPieces, buffer,
                                                                   kKeyBuffer);
    const auto piece = [&](int i) { return std::string(i < count && pieces[i] ? pieces[i] : ""); };
    KeyPieces out;
    out.type = piece(0);
    out.name = count == 3 ? piece(1) + piece(2) : translateFilterType(out.type) + piece(1);
    return out;
}

}  // namespace

FaceMakeupV2Filter::FaceMakeupV2Filter()
    : m_algorithm(new MakeupAlgorithm()), m_emptyMask(new algorithm_face_mask_entry_st()) {
    m_className = "FaceMakeupV2Filter";
    // The frame is copied into the output before the parts draw, so the
    // output holds the frame even on frames the parts skip.
    m_needBlend = true;
    m_emptyMask->face_mask_size = 0;
}

FaceMakeupV2Filter::~FaceMakeupV2Filter() {
    // Parts hold players of the image manager; they go first.
    m_parts.clear();
    if (m_image2DManager) {
        for (const auto& tag : m_sequenceTags) m_image2DManager->removeProcessor(tag.first, tag.second);
    }
}

const face_makeup_config* FaceMakeupV2Filter::getConfig() const { return dynamic_cast<face_makeup_config*>(m_param); }

void FaceMakeupV2Filter::setParam(vqe_protocol_param_st* param) {
    VQEFilter::setParam(param);
    m_needBlend = true;
}

double FaceMakeupV2Filter::packageVersion() const {
    const face_makeup_config* config = getConfig();
    return config && !config->version.empty() ? std::strtod(config->version.c_str(), nullptr) : 0.0;
}

Image2DManager* FaceMakeupV2Filter::getImage2DManager() const {
    if (m_image2DManager) return m_image2DManager.get();
    return VQEFilter::getImage2DManager();
}

// ---------------------------------------------------------------- building

void FaceMakeupV2Filter::buildParam() {
    auto* config = dynamic_cast<face_makeup_config*>(m_param);
    if (!config) return;
    std::stable_sort(config->filters.begin(), config->filters.end(),
                     [](const std::unique_ptr<makeup_base_param>& a, const std::unique_ptr<makeup_base_param>& b) {
                         return a->zPosition < b->zPosition;
                     });
    if (m_tag.empty()) setTag(TYPE_NAME);  // the output target is named after the tag
    if (!VQEFilter::getImage2DManager() && !m_image2DManager) m_image2DManager.reset(new Image2DManager(m_effectInterface));
    m_parts.clear();
    m_partRecords.clear();
    const double version = packageVersion();
    for (const auto& record : config->filters) {
        std::unique_ptr<MakeupBaseV2Filter> part(createFilterByType(record->filterType));
        if (!part) continue;
        part->setType(record->filterType);
        part->setZPosition(record->zPosition);
        const int type = makeupPartTypeOf(record->filterType);
        const bool versioned = (type == MAKEUP_PART_PUPIL || type == MAKEUP_PART_MOUTH_PART ||
                                type == MAKEUP_PART_PUPIL_POMEL) &&
                               version >= kSequenceVersion;
        if (type == MAKEUP_PART_MASK || type == MAKEUP_PART_MASK240 || type == MAKEUP_PART_EYE_PART ||
            type == MAKEUP_PART_EYE_PART_POMEL || versioned)
            addSequenceProcessor(*part, *record, RESOURCES_SEQUENCE);
        if (type == MAKEUP_PART_MOUTH_PART || type == MAKEUP_PART_PUPIL)
            addSequenceProcessor(*part, *record, RESOURCES_BLEND);
        if (m_rtTextureFlag) part->setMakeupV2Flag(true);
        m_parts.push_back(std::move(part));
        m_partRecords.push_back(record.get());
    }
}

void FaceMakeupV2Filter::getResourcesFilesName(const vqe_resource_detail_st& resource,
                                               std::vector<std::string>& out) const {
    out.clear();
    const face_makeup_config* config = getConfig();
    if (!config) return;
    for (int i = 0; i < resource.imageCount; ++i) {
        char number[16];
        std::snprintf(number, sizeof(number), "%03d.png", i);
        out.push_back(config->resourceFolder + resource.path + resource.name + number);
    }
}

void FaceMakeupV2Filter::addSequenceProcessor(MakeupBaseV2Filter& part, makeup_base_param& record,
                                              ResourcesType type) {
    Image2DManager* images = getImage2DManager();
    const face_makeup_config* config = getConfig();
    if (!images || !config) return;
    if (type == RESOURCES_BLEND) record.sequence = record.blendSequence;
    std::vector<std::string> files;
    getResourcesFilesName(record.sequence, files);
    if (files.empty() && !record.useRenderCacheInput) return;

    const std::string name = record.filterType + std::to_string(record.zPosition) + std::to_string(type);
    ImageBaseProcessor* processor = nullptr;
    if (record.useRenderCacheInput) {
        processor = images->addProcessorTexture(config->tag, config->tag, name, record.RenderCacheInputKeyName);
    } else {
        processor = images->addProcessor(config->tag, config->tag, name, static_cast<int>(files.size()), files,
                                         record.fps, true, 1);
        if (processor) {
            const bool old = packageVersion() < 2.0;
            const std::string partType = record.filterType;
            processor->setAnimEventCallback([old, partType](const char* tag, const char* entity, const char* clip,
                                                            VQS::VQE_ANIMATION_EVENT_CODE code) {
                if (code != VQS::VQE_ANIMATION_END && code != VQS::VQE_ANIMATION_LOOP_END) return false;
                for (VQS::VQE_ANIMATION_EVENT_CODE state : {VQS::VQE_ANIMATION_END, VQS::VQE_ANIMATION_START}) {
                    VQS::AnimationEvent payload{};
                    VQS::copyEventText(payload.featureTag, old ? "FaceMakeupV2" : tag);
                    VQS::copyEventText(payload.entityName, old ? partType.c_str() : entity);
                    VQS::copyEventText(payload.animationClipName, old ? "" : clip);
                    payload.eventCode = state;
                    ntfEffectEvent(VQS::NtfEvent<VQS::AnimationEvent>(payload));
                }
                return true;
            });
        }
    }
    if (!processor) return;
    processor->setPlay(0);
    // A player hands out frames only while it appears; a part that a script
    // triggers appears when the script shows it.
    processor->setAppear(record.triggerLua == 0);
    if (record.triggerLua != 0) processor->setPause(1);
    m_sequenceTags.emplace_back(config->tag, name);
    processor->setTickByVisibility(true);
    const std::string entity = record.filterType + std::to_string(record.zPosition);
    processor->setTag(config->tag.c_str(), entity.c_str(), std::to_string(type).c_str());
    part.setSequenceProcessor(type, processor);
}

// ---------------------------------------------------------------- initialising

void FaceMakeupV2Filter::initFaceParam(int sdkType, int count) {
    const auto make = [sdkType]() -> FaceBaseV2Param* {
        switch (sdkType) {
            case SDK_ST106: return new FaceParamV2ST106();
            case SDK_ST240: return new FaceParamV2ST240();
            case SDK_CV240: return new FaceParamV2CV240();
            case SDK_POMEL248: return new FaceParamPomelCV248();
            default: return nullptr;
        }
    };
    m_standardFace.reset(make());
    m_faceParams.resize(static_cast<size_t>(std::max(count, 0)));
    for (auto& model : m_faceParams) model.reset(make());
}

bool FaceMakeupV2Filter::initialize() {
    if (m_initialized) return true;
    const face_makeup_config* config = getConfig();
    if (!config || !m_renderEngine) return false;
    // No frame holds more faces than the detector reports; a longer list
    // would only cost models that never draw.
    int n = static_cast<int>(config->faceID.size());
    if (n > algorithm_result_face_st::kMaxFaces) {
        VQE_LOGI("FaceMakeupV2Filter: %d faceID entries, only %d faces are ever detected", n,
                 algorithm_result_face_st::kMaxFaces);
        n = algorithm_result_face_st::kMaxFaces;
    }
    m_faceExtraInfo.assign(static_cast<size_t>(n), face_extra_info());
    initFaceParam(config->faceSDKType, n);
    if (!m_standardFace) {
        VQE_LOGE("FaceMakeupV2Filter: face profile %d is not known", config->faceSDKType);
        m_faceParams.clear();
        return false;
    }
    std::vector<float> points = config->standardFaceKeyPoints;
    if (points.empty() || !m_standardFace->update(points.data(), 2, static_cast<int>(points.size()),
                                                  config->standardFaceWidth, config->standardFaceHeight,
                                                  config->forceReadFaceParam)) {
        VQE_LOGE("FaceMakeupV2Filter: the standard face of %s cannot be read", config->resourceFolder.c_str());
        return false;
    }
    m_background.reset(new BackgroundV2Filter());
    m_background->setRenderEngine(m_renderEngine);
    m_background->setResourcePath(config->resourceFolder);
    std::fill(std::begin(m_partEnabled), std::end(m_partEnabled), false);
    for (auto& part : m_parts) {
        part->attachMakeupSharedObject(m_renderEngine, m_standardFace.get(), config->resourceFolder,
                                       m_background.get());
        m_partEnabled[makeupPartTypeOf(part->getType())] = true;
    }
    for (auto& model : m_faceParams) model->enablePart(m_partEnabled, MAKEUP_PART_COUNT);
    m_initialized = true;
    return true;
}

// ---------------------------------------------------------------- the frame

bool FaceMakeupV2Filter::checkSDKResultAvailable(int sdkType, const AIFaceInfoExtra* extra) const {
    if (sdkType == SDK_ST106 || sdkType == SDK_POMEL248) return true;
    const int eyes = extra ? extra->eye_count : 0;
    const int brows = extra ? extra->eyebrow_count : 0;
    const int lips = extra ? extra->lips_count : 0;
    const int iris = extra ? extra->iris_count : 0;
    const auto any = [this](std::initializer_list<MakeupPartType> types) {
        for (MakeupPartType t : types)
            if (m_partEnabled[t]) return true;
        return false;
    };
    if (lips <= 0 && any({MAKEUP_PART_LIPS_KEYPOINT, MAKEUP_PART_TEETH, MAKEUP_PART_MOUTH_PART,
                          MAKEUP_PART_LIPS_KEYPOINT_POMEL, MAKEUP_PART_LIPS_KEYPOINT_POMEL_SEG}))
        return false;
    if (eyes <= 0 &&
        any({MAKEUP_PART_EYE_PART, MAKEUP_PART_PUPIL, MAKEUP_PART_JIEMAO_V1, MAKEUP_PART_JIEMAO_V2}))
        return false;
    if (iris <= 0 && any({MAKEUP_PART_PUPIL, MAKEUP_PART_PUPIL_POMEL})) return false;
    if (brows <= 0 && any({MAKEUP_PART_BROW, MAKEUP_PART_BROW_LIQUIFY})) return false;
    if ((eyes <= 0 || brows <= 0 || lips <= 0 || iris <= 0) && any({MAKEUP_PART_MASK240})) return false;
    return true;
}

int FaceMakeupV2Filter::updateFaceParam(const face_makeup_config& config, const algorithm_result_face_st& faces,
                                        const algorithm_result_mouth_mask_info_st& masks) {
    m_lastFaces.clear();
    const int detected = std::min(faces.face_info.face_count, static_cast<int32_t>(algorithm_result_face_st::kMaxFaces));
    for (int i = 0; i < detected && m_lastFaces.size() < m_faceParams.size(); ++i) {
        if (!listed(config.faceID, i) || !checkSDKResultAvailable(config.faceSDKType, faces.extraOf(i))) continue;
        m_lastFaces.push_back(i);
    }
    const int width = m_textureWidth > 0 ? m_textureWidth : static_cast<int>(m_viewport.m_width);
    const int height = m_textureHeight > 0 ? m_textureHeight : static_cast<int>(m_viewport.m_height);
    for (size_t j = 0; j < m_lastFaces.size(); ++j) {
        const int i = m_lastFaces[j];
        const algorithm_face_mask_entry_st* mask =
            masks.entries && masks.count > i ? &masks.entries[i] : m_emptyMask.get();
        face_extra_info& extra = m_faceExtraInfo[j];
        FaceBaseV2Param::convertFaceExtra(config.faceSDKType, faces.extraOf(i), &extra);
        FaceBaseV2Param::convertMouthExtra(config.faceSDKType, mask, &extra);
        // The face model's "detection" size is the frame its points are in.
        m_faceParams[j]->update(&faces.face_info.base_infos[i], width, height, faceDisplayWidth(faces),
                                faceDisplayHeight(faces), &extra);
    }
    if (config.faceSDKType == SDK_CV240) {
        auto* standard = static_cast<FaceParamV2CV240*>(m_standardFace.get());
        for (size_t j = 0; j < m_lastFaces.size(); ++j)
            m_algorithm->runMlsAffine(static_cast<FaceParamV2CV240*>(m_faceParams[j].get()), standard);
    }
    return static_cast<int>(m_lastFaces.size());
}

void FaceMakeupV2Filter::applyGenderOpacities(const vqe_face_expression_st* attributes, int faceCount) {
    if (!attributes) return;
    const bool maleState = m_effectInterface && m_effectInterface->getMaleMakeupState();
    for (size_t p = 0; p < m_parts.size(); ++p) {
        const makeup_base_param& record = *m_partRecords[p];
        const std::string prefix = translateFilterType(record.filterType);
        if (prefix.empty()) continue;
        std::vector<float> values;
        if (maleState) {
            for (int j = 0; j < faceCount; ++j) {
                // The record of the same detected face; a face without one
                // counts as not male.
                const int face = m_lastFaces[static_cast<size_t>(j)];
                const bool male = face < attributes->face_count && face < vqe_face_expression_st::kMaxFaces &&
                                  attributes->faces[face].boy_prob > kMaleProbability;
                values.push_back(male ? record.maleOpacity : record.femaleOpacity);
            }
        } else if (record.femaleOpacity < kHiddenOpacity) {
            values.assign(static_cast<size_t>(faceCount), record.femaleOpacity);
        }
        if (values.empty()) continue;
        const std::string z = std::to_string(record.zPosition);
        m_parts[p]->setOpacity(prefix + z, values);
        const std::string second = secondaryPrefix(record.filterType);
        if (!second.empty()) m_parts[p]->setOpacity(second + z, values);
    }
}

void FaceMakeupV2Filter::applyPending() {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    if (!m_pendingIntensities.empty()) {
        for (auto& part : m_parts) part->setIntensityMap(m_pendingIntensities);
        m_pendingIntensities.clear();
    }
    if (m_pendingClearExclusive) {
        for (auto& part : m_parts) part->clearExclusive();
        m_pendingClearExclusive = false;
    }
    const auto forParts = [this](const std::string& key, const auto& apply) {
        if (key.empty()) return;
        const KeyPieces k = splitKey(key);
        for (auto& part : m_parts)
            if (part->getType() == k.type) apply(*part, k.name);
    };
    for (const auto& e : m_pendingActiveIntensities)
        forParts(e.first, [&e](MakeupBaseV2Filter& part, const std::string& name) { part.setActiveIntensity(name, e.second); });
    for (const auto& e : m_pendingOpacities)
        forParts(e.first, [&e](MakeupBaseV2Filter& part, const std::string& name) { part.setOpacity(name, e.second); });
    for (const auto& e : m_pendingExclusives)
        forParts(e.first, [&e](MakeupBaseV2Filter& part, const std::string& name) { part.setExclusive(name, e.second); });
    m_pendingActiveIntensities.clear();
    m_pendingOpacities.clear();
    m_pendingExclusives.clear();
}

VRC::SharePtr<VRC::Texture> FaceMakeupV2Filter::frameCopy(VRC::SharePtr<VRC::Texture>& slot, bool fromPool) {
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    const auto w = static_cast<unsigned>(m_textureWidth), h = static_cast<unsigned>(m_textureHeight);
    if (!textures || w == 0 || h == 0 || !m_inputTexture) return nullptr;
    if (fromPool) {
        slot = textures->fetchTextureFromPool("MakeupV2Temp", VRC::TT_2D, w, h, 0, false, VRC::PF_RGBA8, false);
        if (slot) slot->addOccupy();
    } else if (!slot || slot->getWidth() != w || slot->getHeight() != h) {
        slot = textures->createTexture("MakeupV2Temp", VRC::TT_2D, w, h, 0, VRC::PF_RGBA8, nullptr, false);
    }
    if (slot) m_background->draw(m_inputTexture.get(), slot.get(), VRC::SharePtr<VRC::RenderObject>(), VRC::Mat4::IDENTITY);
    return slot;
}

bool FaceMakeupV2Filter::draw(VRC::CBundle& frame) {
    const face_makeup_config* config = getConfig();
    if (!config || !m_renderEngine) return false;
    if (!m_initialized) {
        // The first frame only prepares; the parts draw from the next one
        // unless the caller asks for a drawn frame at once.
        const bool ready = initialize();
        if (!ready || !frame.GetBool("force_draw")) return false;
    }
    m_outputWritten = true;
    m_resultTexture.reset();

    const auto* faces = static_cast<const algorithm_result_face_st*>(frame.GetHandle("facedetect"));
    const auto* masks = static_cast<const algorithm_result_mouth_mask_info_st*>(frame.GetHandle("mouth_mask"));
    // A name too long for the small-string buffer; kept so the lookup builds no string.
    static const std::string kExpressionKey = "expression_detect";
    const auto* attributes = static_cast<const vqe_face_expression_st*>(frame.GetHandle(kExpressionKey));
    if (!faces || !masks || faces->face_info.face_count <= 0) return false;
    const int n = updateFaceParam(*config, *faces, *masks);
    if (n == 0) return false;

    VRC::Texture* output = VQEFilter::getOutputTexture();
    if (!output || !m_inputTexture) return false;
    // One untouched copy of the frame per frame for the parts that ask for it.
    bool madeFirst = false;
    std::unique_ptr<VRC::TextureReuseGuard> outputGuard;
    for (size_t p = 0; p < m_parts.size(); ++p) {
        if (m_partRecords[p]->shaderTypeParam != 2) continue;
        if (!madeFirst) {
            // While the copy comes from the pool the output must not be handed out.
            if (m_rtTextureFlag) outputGuard.reset(new VRC::TextureReuseGuard(output));
            frameCopy(m_firstTexture, m_rtTextureFlag);
            madeFirst = true;
        }
        m_parts[p]->setFirstTexture(m_firstTexture);
    }

    applyGenderOpacities(attributes, n);

    BufferedTextureV2 buffer(m_inputTexture.get(), output);
    if (!m_optimize) {
        frameCopy(m_tempTexture, false);
        if (m_tempTexture) buffer.reset(m_tempTexture.get(), output);
    }
    VRC::SharePtr<VRC::Texture> start = buffer.getInputTexture();

    applyPending();

    for (size_t p = 0; p < m_parts.size(); ++p) {
        MakeupBaseV2Filter& part = *m_parts[p];
        const int z = part.getZPosition();
        if (part.checkExclusiveFlag(z) || !part.isShow()) continue;
        if (part.getIntensityIsZeroFlag(z, n)) continue;
        part.setViewport(m_viewport);
        if (m_rtTextureFlag) output->addOccupy();
        const bool drew = part.draw(frame, m_partRecords[p], m_faceParams, n, &buffer);
        if (m_rtTextureFlag) output->reduceOccupy();
        if (drew && !isInPlaceType(makeupPartTypeOf(part.getType()))) buffer.swap();
    }
    if (m_rtTextureFlag && madeFirst && m_firstTexture) m_firstTexture->reduceOccupy();

    m_resultTexture = buffer.getInputTexture();
    m_outputWritten = m_resultTexture.get() != start.get();
    if (m_outputWritten) m_resultTexture.reset();
    return true;
}

VRC::Texture* FaceMakeupV2Filter::getOutputTexture() {
    if (m_outputWritten) return VQEFilter::getOutputTexture();
    return m_resultTexture ? m_resultTexture.get() : m_inputTexture.get();
}

VqeRequirement FaceMakeupV2Filter::getRequirement() {
    VqeRequirement r;
    r.setAlgorithm(0);
    const face_makeup_config* config = getConfig();
    r.algorithmParam = config && config->featureCustomization.find("gan") != std::string::npos ? 0x100000u
                                                                                              : 0x10000000u;
    std::fill(std::begin(m_partEnabled), std::end(m_partEnabled), false);
    if (config) {
        for (const auto& record : config->filters) m_partEnabled[makeupPartTypeOf(record->filterType)] = true;
    }
    const auto any = [this](std::initializer_list<MakeupPartType> types) {
        for (MakeupPartType t : types)
            if (m_partEnabled[t]) return true;
        return false;
    };
    if (any({MAKEUP_PART_LIPS_SEG, MAKEUP_PART_LIPS_V2, MAKEUP_PART_LIPS_V3, MAKEUP_PART_LIPS_V4,
             MAKEUP_PART_LIPS_KEYPOINT_POMEL_SEG}))
        r.algorithmParam |= 0x30000000u;
    if (any({MAKEUP_PART_PUPIL, MAKEUP_PART_PUPIL_POMEL})) r.algorithmParam |= 0x80000000u;
    return r | VQEFilter::getRequirement();
}

// ---------------------------------------------------------------- queued setters

void FaceMakeupV2Filter::setExclusive(const std::string& key, bool value) {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    VQEFilter::setExclusive(key, value);
    m_pendingExclusives[key] = value;
}

bool FaceMakeupV2Filter::getExclusive(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    return VQEFilter::getExclusive(key);
}

void FaceMakeupV2Filter::clearExclusive() {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    VQEFilter::clearExclusive();
    m_pendingExclusives.clear();
    m_pendingClearExclusive = true;
}

void FaceMakeupV2Filter::setRTTextureFlagMakeupV2(bool flag) {
    setRTTextureFlag(flag);
    for (auto& part : m_parts) part->setMakeupV2Flag(flag);
}

void FaceMakeupV2Filter::setIntensity(const std::string& key, float value) {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pendingIntensities[key] = value;
    m_lastIntensities[key] = value;
}

int FaceMakeupV2Filter::getIntensity(const std::string& key, float& out) {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    auto it = m_lastIntensities.find(key);
    if (it == m_lastIntensities.end()) return -1;
    out = it->second;
    return 0;
}

void FaceMakeupV2Filter::setActiveIntensity(const std::string& key, float value, bool ignore) {
    if (ignore) return;
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pendingActiveIntensities[key] = value;
    m_lastActiveIntensities[key] = value;
}

int FaceMakeupV2Filter::getActiveIntensity(const std::string& key, float& out) {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    auto it = m_lastActiveIntensities.find(key);
    if (it == m_lastActiveIntensities.end()) return -1;
    out = it->second;
    return 0;
}

void FaceMakeupV2Filter::setIntensityOpacity(const std::string& key, const std::vector<float>& perFace) {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pendingOpacities[key] = perFace;
}

// ---------------------------------------------------------------- part operations

MakeupBaseV2Filter* FaceMakeupV2Filter::findPart(const char* address, bool alwaysWithZ) const {
    if (!address) return nullptr;
    const bool withZ = alwaysWithZ || packageVersion() >= 2.0;
    for (const auto& part : m_parts) {
        const std::string name = withZ ? part->getType() + std::to_string(part->getZPosition()) : part->getType();
        if (name == address) return part.get();
    }
    return nullptr;
}

bool FaceMakeupV2Filter::setHideWhenPlayEnd(const char* part, bool hide) {
    MakeupBaseV2Filter* p = findPart(part, false);
    return p && p->setHideWhenPlayEnd(hide);
}
bool FaceMakeupV2Filter::playClip(const char* part, float loops) {
    MakeupBaseV2Filter* p = findPart(part, false);
    return p && p->playClip(loops);
}
bool FaceMakeupV2Filter::playClipFromTo(const char* part, int from, int to, float loops, bool reverse) {
    MakeupBaseV2Filter* p = findPart(part, false);
    return p && p->playClipFromTo(from, to, loops, reverse);
}
bool FaceMakeupV2Filter::play(const char* part) {
    MakeupBaseV2Filter* p = findPart(part, false);
    return p && p->play();
}
bool FaceMakeupV2Filter::pause(const char* part) {
    MakeupBaseV2Filter* p = findPart(part, false);
    return p && p->pause();
}
bool FaceMakeupV2Filter::seek(const char* part, unsigned frame, int resourceType) {
    MakeupBaseV2Filter* p = findPart(part, false);
    return p && p->seek(resourceType, frame);
}
bool FaceMakeupV2Filter::show(const char* part) {
    MakeupBaseV2Filter* p = findPart(part, false);
    return p && p->show();
}
bool FaceMakeupV2Filter::hide(const char* part) {
    MakeupBaseV2Filter* p = findPart(part, false);
    return p && p->hide();
}
bool FaceMakeupV2Filter::isInit(const char* part) {
    if (!m_initialized) return false;
    MakeupBaseV2Filter* p = findPart(part, true);
    return p && p->isInit();
}
bool FaceMakeupV2Filter::setUniform(const char* part, const char* uniform, float value) {
    MakeupBaseV2Filter* p = findPart(part, true);
    if (!p) return false;
    p->updateFloat(value, uniform);
    return true;
}
float FaceMakeupV2Filter::getUniform(const char* part, const char* uniform) {
    MakeupBaseV2Filter* p = findPart(part, true);
    if (!p) {
        VQE_LOGI("Can not get uniform %p:%s", static_cast<const void*>(this), uniform ? uniform : "");
        return 0.f;
    }
    return p->getFloat(uniform);
}
bool FaceMakeupV2Filter::setOptimize(bool optimize) {
    m_optimize = optimize;
    return true;
}

}  // namespace VQE
