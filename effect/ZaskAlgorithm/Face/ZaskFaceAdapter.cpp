#include "effect/ZaskAlgorithm/Face/ZaskFaceAdapter.h"

#include <cJSON.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGFaceResultViews.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {

constexpr float kPi = 3.1415927f;
constexpr int kFacePartBeautyBit = 47;
constexpr uint64_t kMouthSegFlags = 0x30000000ull;
constexpr uint64_t kFaceSegFlags = 0x50000000ull;
constexpr float kOcclusionLimit = 0.8f;

const char* const kFaceModels[] = {
    "zvfacemodel/zv_face_v10.0.model",
    "zvfacemodel/zv_face_extra_v13.0.model",
    "zvfacemodel/zv_face_extra_fast_v13.0.model",
};

float toDegrees(float radians) { return radians * 180.0f / kPi; }

// Normalised bottom-left points into pixels of a w x h image.
AIPoint toPixels(const LustrinEngine::Vector2f& p, float w, float h) {
    AIPoint out;
    out.x = p.x * w;
    out.y = (1.0f - p.y) * h;
    return out;
}

void copyPoints(AIPoint* out, int capacity, const std::vector<LustrinEngine::Vector2f>& in, float w, float h) {
    const int n = std::min(capacity, static_cast<int>(in.size()));
    for (int i = 0; i < n; ++i) out[i] = toPixels(in[static_cast<size_t>(i)], w, h);
}

void fillBase(AIFaceInfoBase& out, const Zask::Face106& face, float w, float h) {
    out.rect.left = static_cast<int32_t>(face.rect[0] * w);
    out.rect.top = static_cast<int32_t>((1.0f - (face.rect[1] + face.rect[3])) * h);
    out.rect.right = static_cast<int32_t>((face.rect[0] + face.rect[2]) * w);
    out.rect.bottom = static_cast<int32_t>((1.0f - face.rect[1]) * h);
    out.score = face.score;
    copyPoints(out.points_array, 106, face.points_array, w, h);
    const size_t visible = std::min<size_t>(106, face.visibility_array.size());
    std::copy(face.visibility_array.begin(), face.visibility_array.begin() + static_cast<long>(visible),
              out.visible_array);
    out.yaw = toDegrees(face.yaw);
    out.pitch = toDegrees(face.pitch);
    out.roll = toDegrees(face.roll);
    out.eye_dist = face.eye_dist;
    out.id = face.ID;
    out.action = face.action;
    out.tracking_cnt = face.tracking_cnt;
}

void fillExtra(AIFaceInfoExtra& out, const Zask::FaceExtra* extra, float w, float h) {
    if (!extra) {
        out.eye_count = out.eyebrow_count = out.lips_count = out.iris_count = -1;
        return;
    }
    out.eye_count = extra->eye_count;
    out.eyebrow_count = extra->eyebrow_count;
    out.lips_count = extra->lips_count;
    out.iris_count = extra->iris_count;
    copyPoints(out.eye_left, 22, extra->eye_left, w, h);
    copyPoints(out.eye_right, 22, extra->eye_right, w, h);
    copyPoints(out.eyebrow_left, 13, extra->eyebrow_left, w, h);
    copyPoints(out.eyebrow_right, 13, extra->eyebrow_right, w, h);
    copyPoints(out.lips, 64, extra->lips, w, h);
    copyPoints(out.left_iris, 20, extra->left_iris, w, h);
    copyPoints(out.right_iris, 20, extra->right_iris, w, h);
}

// Entry i of a mask list from face i's mask, or zeroed when the face has none;
// only the bytes the node holds are read.
// A face without a mask of the kind this frame (size 0) has none to copy.
template <class View>
const Zask::FaceMaskRecord* presentMask(View* view) {
    const Zask::FaceMaskRecord* mask = LustrinEngine::recordOf(view);
    return mask && mask->face_mask_size > 0 && !mask->face_mask.empty() ? mask : nullptr;
}

void fillMask(algorithm_result_face_mask_list_st& list, int i, const Zask::FaceMaskRecord* mask) {
    if (i < 0 || i >= list.capacity) return;
    algorithm_face_mask_entry_st& entry = list.entries[i];
    entry.face_mask_size = 0;
    std::memset(entry.mask, 0, sizeof(entry.mask));
    std::fill(entry.warp_mat, entry.warp_mat + 6, 0.0f);
    entry.id = 0;
    if (!mask) return;
    ++list.count;
    entry.face_mask_size = mask->face_mask_size;
    const size_t wanted = static_cast<size_t>(mask->face_mask_size) * static_cast<size_t>(mask->face_mask_size);
    const size_t bytes = std::min({wanted, mask->face_mask.size(), sizeof(entry.mask)});
    std::memcpy(entry.mask, mask->face_mask.data(), bytes);
    std::copy(mask->warp_mat, mask->warp_mat + 6, entry.warp_mat);
    entry.id = mask->ID;
}

template <class List>
List* wantedList(std::shared_ptr<List>& list, int n) {
    if (!list) list = std::make_shared<List>();
    list->reserve(n);
    return list.get();
}

}  // namespace

ZaskFaceAdapter::ZaskFaceAdapter() {
    m_type = Zask::FACE;
    m_resultType = Zask::RESULT_FACE;
    m_nodeName = DEFAUT_FACE_NODE_NAME;
}

ZaskFaceAdapter::~ZaskFaceAdapter() = default;

int ZaskFaceAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kFaceModels;
    return static_cast<int>(sizeof(kFaceModels) / sizeof(kFaceModels[0]));
}

Zask::GraphNode* ZaskFaceAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "graphNode");
}

bool ZaskFaceAdapter::isSameParams(const VqeAlgorithmArrayExtParam& a, const VqeAlgorithmArrayExtParam& b) {
    const vqe_face_detect_ext_param_st& x = a.faceDetectExtParam;
    const vqe_face_detect_ext_param_st& y = b.faceDetectExtParam;
    return a.forceDetect == b.forceDetect && x.dectectIntervalTime == y.dectectIntervalTime &&
           x.imageMode == y.imageMode && x.useFastModel == y.useFastModel;
}

std::string ZaskFaceAdapter::getParamKey(const std::string& key) const {
    return key == "FaceDetectMaxFaceNum" ? std::string("face_max_num") : std::string();
}

algorithm_internal_result_st* ZaskFaceAdapter::makeOldResult() { return new algorithm_result_face_st(); }

bool ZaskFaceAdapter::checkParamDirty(const ZaskProcessInfo&, const ZaskRuntimeInfo& runtimeInfo) {
    const VRC::CBundle* config =
        runtimeInfo.bundle ? runtimeInfo.bundle->GetBundle("algorithm_param_config_path") : nullptr;
    const std::string* path = config ? config->GetString("faceDetect") : nullptr;
    if (!config || !path) {
        if (!m_warned) {
            m_warned = true;
            m_isNeedFaceMaskProcess = false;
            if (!config) {
                VQE_LOG(3, "face: No algorithm param config");
            } else {
                VQE_LOG(3, "face: No FaceGanGender config");
            }
        }
        return false;
    }
    if (*path == m_configPath) return false;
    m_configPath = *path;
    m_isNeedFaceMaskProcess = false;
    std::string text;
    AlgorithmManager* manager = m_adapterManager ? m_adapterManager->getAlgorithmManager() : nullptr;
    if (!manager || !manager->readEffectConfigFile(m_configPath, text) || text.empty()) {
        VQE_LOG(3, "FaceGanGenderAlgorithm: File %s read error!!!", m_configPath.c_str());
        return true;
    }
    cJSON* root = cJSON_Parse(text.c_str());
    if (!root) {
        VQE_LOG(3, "FaceGanGenderAlgorithm: cJson %s parse fail", m_configPath.c_str());
        return true;
    }
    const cJSON* value = cJSON_GetObjectItemCaseSensitive(root, "isNeedFaceMaskProcess");
    if (!cJSON_IsNumber(value)) {
        VQE_LOG(3, "FaceGanGenderAlgorithm: no model index");
    } else {
        m_isNeedFaceMaskProcess = value->valueint != 0;
    }
    cJSON_Delete(root);
    return true;
}

void ZaskFaceAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) return;
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    const ZaskRuntimeInfo& runtime = context.runtimeInfo;
    const ZaskProcessInfo& process = context.processInfo;
    const VqeRequirement& raw = process.requirement;
    const vqe_face_detect_ext_param_st& face = process.extParam.faceDetectExtParam;
    const bool partBeauty = raw.hasAlgorithm(kFacePartBeautyBit);

    const bool skip = runtime.executeIndex == 1 && partBeauty && context.sequence % 24 != 0;
    graph->enableNode(node, !skip);

    const bool imageModes = process.pictureEditAppMode || face.imageMode;
    const int64_t mode = process.pictureEditAppMode ? 0x80000 : (face.imageMode ? 0x40000 : 0x20000);
    graph->setNodeIntParam(node, "face_detect_mode", mode);

    int64_t force = 0;
    if (runtime.extraValue != -1 && partBeauty) {
        force = 1;
    } else if (process.extParam.forceDetect != 0) {
        force = 1;
    }
    if (imageModes) force = 0;
    graph->setNodeIntParam(node, "face_force_detect", force);
    graph->setNodeIntParam(node, "face_fast_mode", context.fastMode ? 1 : 0);
    graph->setNodeIntParam(node, "face_detect_interval", face.dectectIntervalTime);

    const uint64_t ability = ((process.zaskRequirement.algorithmParam >> 20) & 0xFC0) | 0x3F |
                             (m_isNeedFaceMaskProcess ? 0x500 : 0);
    graph->setNodeIntParam(node, "face_detect_ability", static_cast<int64_t>(ability));
}

void ZaskFaceAdapter::keepPassFaces(int32_t pass, const ConversionContext& context) {
    // The frame's own result object: the second pass stores into it.
    auto* result = const_cast<LustrinEngine::LEAlgorithmResult*>(context.leResult);
    if (pass == 0) {
        m_firstPassFaces = LustrinEngine::SharePtr<Zask::ZaskBuffer>(result->getResult(Zask::FACE));
    } else if (pass == 1) {
        // A second pass without a first one hands over nothing rather than
        // an earlier frame's faces.
        result->setOtherPassFaceBuffer(m_firstPassFaces.get());
        m_firstPassFaces = LustrinEngine::SharePtr<Zask::ZaskBuffer>();
    }
}

bool ZaskFaceAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    auto* target = dynamic_cast<algorithm_result_face_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("context.target != nullptr");
        return false;
    }
    const ZaskRuntimeInfo& runtime = context.runtimeInfo;
    VRC::CBundle* bundle = runtime.bundle;
    if (!bundle) {
        ZASK_ASSERT_LINE("context.runtimeInfo.bundle");
        return false;
    }
    if (!runtime.srcTexture) {
        ZASK_ASSERT_LINE("context.runtimeInfo.srcTexture");
        return false;
    }
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    const Zask::ZaskBlitImage* blit = result.getBlitImage();
    // An image without pixels cannot be converted into.
    if (!blit || blit->getWidth() == 0 || blit->getHeight() == 0) {
        ZASK_ASSERT_LINE("blitBuffer");
        return false;
    }
    Zask::GraphNode* faceNode = context.graph ? context.graph->getNode(m_nodeName) : nullptr;
    if (!faceNode) {
        ZASK_ASSERT_LINE("faceNode");
        return false;
    }

    // 1. Publication by pass.
    const int32_t pass = runtime.executeIndex;
    const bool keyed = runtime.extraValue != -1;
    char key[32];
    if (keyed) keepPassFaces(pass, context);
    if (pass == 0) {
        if (keyed) {
            std::snprintf(key, sizeof(key), "%s_0", "facedetect");
            bundle->SetHandle(key, target);
        }
        bundle->SetHandle("facedetect", target);
    } else if (pass == 1 && keyed) {
        std::snprintf(key, sizeof(key), "%s_1", "facedetect");
        if (!faceNode->isEnable()) {
            if (!m_faceResultPartBeauty) {
                ZASK_ASSERT_LINE("m_faceResultPartBeauty");
                return false;
            }
            bundle->SetHandle(key, m_faceResultPartBeauty.get());
            return true;
        }
        bundle->SetHandle(key, target);
    }

    // 2. Sizes and the image the graph read.
    const float W = static_cast<float>(runtime.getWidth());
    const float H = static_cast<float>(runtime.getHeight());
    const float w = static_cast<float>(blit->getWidth());
    const float h = static_cast<float>(blit->getHeight());
    target->scale_x = W / w;
    target->scale_y = H / h;
    target->image_data = static_cast<const uint8_t*>(blit->getData());
    target->image_width = static_cast<int32_t>(blit->getWidth());
    target->image_height = static_cast<int32_t>(blit->getHeight());
    if (blit->getPixelFormat() == Zask::LE_PIXEL_FORMAT_INVALID) {
        ZASK_ASSERT_LINE("blitBuffer->getPixelFormat() != Zask::LEPixelFormat::INVALID");
        return false;
    }
    target->image_pixel_format = static_cast<int32_t>(blit->getPixelFormat());
    target->image_rotate_mode = static_cast<int32_t>(blit->getRotateMode());
    target->image_bytes_per_row = static_cast<int32_t>(std::min<uint64_t>(blit->getBytesPerRow(), INT32_MAX));

    // 3. Face count and mask lists.
    const int n = std::min(std::max(result.getFaceCount(), 0), VQE_AI_MAX_FACE_NUM);
    target->face_info.face_count = n;
    target->image_face_info.face_count = n;
    if (target->mouth_mask) target->mouth_mask->count = 0;
    if (target->teeth_mask) target->teeth_mask->count = 0;
    if (target->face_mask) target->face_mask->count = 0;

    // 4. Which masks the effects asked for.
    const uint64_t flags = context.processInfo.requirement.algorithmParam;
    const bool mouthWanted = (flags & kMouthSegFlags) == kMouthSegFlags;
    const bool faceWanted = (flags & kFaceSegFlags) == kFaceSegFlags;
    if (n >= 1) {
        if (mouthWanted) {
            bundle->SetHandle("mouth_mask", wantedList(target->mouth_mask, n));
            bundle->SetHandle("teeth_mask", wantedList(target->teeth_mask, n));
        }
        if (faceWanted) bundle->SetHandle("face_mask", wantedList(target->face_mask, n));
    }

    // 5-7. Faces.
    for (int i = 0; i < n; ++i) {
        if (const Zask::Face106* face = LustrinEngine::recordOf(result.getFaceBaseInfo(i))) {
            fillBase(target->face_info.base_infos[i], *face, W, H);
            fillBase(target->image_face_info.base_infos[i], *face, w, h);
        }
        const Zask::FaceExtra* extra = LustrinEngine::recordOf(result.getFaceExtraInfo(i));
        fillExtra(target->face_info.extra_infos[i], extra, W, H);
        fillExtra(target->image_face_info.extra_infos[i], extra, w, h);

        if (mouthWanted) {
            fillMask(*target->mouth_mask, i, presentMask(result.getFaceMouthMask(i)));
            fillMask(*target->teeth_mask, i, presentMask(result.getFaceTeethMask(i)));
        } else {
            target->mouth_mask.reset();
            target->teeth_mask.reset();
            if (!m_emptyMouthMask) m_emptyMouthMask = std::make_unique<algorithm_result_mouth_mask_info_st>();
            m_emptyMouthMask->clear();
            bundle->SetHandle("mouth_mask", m_emptyMouthMask.get());
            bundle->SetHandle("teeth_mask", nullptr);
        }
        if (faceWanted) {
            fillMask(*target->face_mask, i, presentMask(result.getFaceFaceMask(i)));
        } else {
            target->face_mask.reset();
            bundle->SetHandle("face_mask", nullptr);
        }
    }

    // 8. The notification leaves occluded faces out.
    if (n >= 1) {
        for (int i = 0; i < n; ++i) {
            const Zask::FaceOcclusion* occlusion = LustrinEngine::recordOf(result.getFaceOcclusion(i));
            target->occlusion[i].prob = occlusion ? occlusion->prob : 0.0f;
            target->occlusion[i].id = occlusion ? occlusion->id : -1;
        }
        target->occlusion_count = n;
        m_filtered.reset(target->clone());
        AIFaceInfo& faces = m_filtered->face_info;
        int kept = 0;
        for (int i = 0; i < n; ++i) {
            if (target->occlusion[i].prob >= kOcclusionLimit) continue;
            if (kept != i) {
                faces.base_infos[kept] = faces.base_infos[i];
                faces.extra_infos[kept] = faces.extra_infos[i];
            }
            ++kept;
        }
        for (int i = kept; i < n; ++i) {
            faces.base_infos[i] = AIFaceInfoBase();
            faces.extra_infos[i] = AIFaceInfoExtra();
        }
        faces.face_count = kept;
        m_filtered->image_face_info = faces;
        postNotification(context, VQS::NtfEvent<algorithm_result_face_st>(*m_filtered, VQS::EVENT_QUEUE_LAYER_3));
        m_filtered->mouth_mask.reset();
        m_filtered->teeth_mask.reset();
        m_filtered->face_mask.reset();
    } else {
        postNotification(context, VQS::NtfEvent<algorithm_result_face_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    }

    // 9. The second pass is kept for the passes that skip the face node.
    if (pass == 1 && keyed) {
        m_faceResultPartBeauty.reset(target->clone());
        m_faceResultPartBeauty->mouth_mask.reset();
        m_faceResultPartBeauty->teeth_mask.reset();
        m_faceResultPartBeauty->face_mask.reset();
    }
    return true;
}

void registerZaskFaceAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::FACE,
                                                            [] { return std::make_shared<ZaskFaceAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
