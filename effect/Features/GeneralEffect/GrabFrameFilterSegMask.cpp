// The segmentation-mask generators of the grab filter: each turns one
// frame's segmentation result into a SegMaskInfo record (mask texture,
// rectangle, contours, extras).  Masks are refused, never read past, when
// their size is not positive or exceeds the capacity of their record.

#include <algorithm>
#include <cstring>

#include "effect/Features/GeneralEffect/GrabFrameFilter.h"
#include "effect/Features/GeneralEffect/SegMaskInfo.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/algorithm/AlgorithmResultBuildingSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultClothesSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultManga.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultNail.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSceneNormal.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "vision/api/MattingContourApi.h"

namespace VQE {

namespace {

bool fits(int width, int height, int bytesPerPixel, size_t capacity) {
    return width > 0 && height > 0 &&
           static_cast<int64_t>(width) * height * bytesPerPixel <= static_cast<int64_t>(capacity);
}

}  // namespace

void GrabFrameFilter::releaseContourHandle() {
    if (!m_contourHandle) return;
    vision::callModule(&vision::MattingContourApi::MattingContour_ReleaseHandle, int32_t{0}, m_contourHandle);
    m_contourHandle = nullptr;
}

SegMaskInfo* GrabFrameFilter::segMaskRecord(RenderCache* cache, const std::string& name) {
    VRC::SharePtr<RCResultBase> existing = cache->getRenderResult(name);
    if (auto* info = dynamic_cast<SegMaskInfo*>(existing.get())) {
        info->setValid(false);
        return info;
    }
    auto* info = new SegMaskInfo(name);
    storeOwned(cache, name, info);
    return info;
}

bool GrabFrameFilter::uploadMask(SegMaskInfo* record, const uint8_t* data, int width, int height, int pixelFormat,
                                 int firstWidth, int firstHeight) {
    VRC::SharePtr<VRC::Texture> texture = record->getTexturePtr();
    if (!texture) {
        texture = m_renderEngine->getTextureManager()->createTexture(
            record->getName() + "_maskTexture", VRC::TT_2D, static_cast<unsigned>(firstWidth),
            static_cast<unsigned>(firstHeight), 0, static_cast<VRC::PixelFormat>(pixelFormat), nullptr, false);
        if (!texture) return false;
        record->setTexture(texture.get(), static_cast<VRC::PixelFormat>(pixelFormat));
    }
    return texture->initWithData(data, static_cast<VRC::PixelFormat>(pixelFormat), static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), false, 0);
}

void GrabFrameFilter::initSegMaskInfoGenFunc() {
    using Bundle = VRC::CBundle;
    // The matting layout, read under the generator's own key ("matting", "skyseg").
    auto matting = [this](Bundle& bundle, const std::string& key, RenderCache* cache, const std::string& name,
                          int index) {
        if (index < 0 || !m_renderEngine || !cache) return false;
        SegMaskInfo* record = segMaskRecord(cache, name);
        auto* result = static_cast<algorithm_result_matting_st*>(bundle.GetHandle(key));
        if (!result || !fits(result->mask_width, result->mask_height, 1, sizeof(result->mask))) return false;
        const int w = result->mask_width, h = result->mask_height;
        if (!uploadMask(record, result->mask, w, h, VRC::PF_A8, w, h)) return false;
        attachContourInfo(bundle, result->mask, w, h, record->contours);
        vqe_rectf_t rect;
        if (attachSegmentMaskRect(result->mask, w, h, rect)) record->setRegion(rect);
        record->setValid(true);
        return true;
    };
    m_segMaskGenerators["matting"] = matting;

    m_segMaskGenerators["haircolor"] = [this](Bundle& bundle, const std::string&, RenderCache* cache,
                                              const std::string& name, int) {
        if (!m_renderEngine || !cache) return false;
        SegMaskInfo* record = segMaskRecord(cache, name);
        auto* result = static_cast<algorithm_result_hair_color_st*>(bundle.GetHandle("haircolor"));
        if (!result || !fits(result->width, result->height, 1, sizeof(result->mask))) return false;
        if (!uploadMask(record, result->mask, result->width, result->height, VRC::PF_A8, result->width,
                        result->height)) {
            return false;
        }
        attachContourInfo(bundle, result->mask, result->width, result->height, record->contours);
        record->setRegion(vqe_rectf_t{result->rect.left, result->rect.top, result->rect.right, result->rect.bottom});
        record->param0 = static_cast<float>(static_cast<uint32_t>(result->rotateType));
        record->param1 = result->reflection;
        record->setValid(true);
        return true;
    };

    m_segMaskGenerators["clothesSeg"] = [this](Bundle& bundle, const std::string&, RenderCache* cache,
                                               const std::string& name, int) {
        if (!m_renderEngine || !cache) return false;
        SegMaskInfo* record = segMaskRecord(cache, name);
        auto* result = static_cast<algorithm_result_clothesSeg_st*>(bundle.GetHandle("clothesSeg"));
        if (!result) return false;
        const int w = result->param.width, h = result->param.height;
        if (!fits(w, h, 1, sizeof(result->mask))) return false;
        if (!uploadMask(record, result->mask, w, h, VRC::PF_A8, w, h)) return false;
        attachContourInfo(bundle, result->mask, w, h, record->contours);
        vqe_rectf_t rect;
        if (attachSegmentMaskRect(result->mask, w, h, rect)) record->setRegion(rect);
        record->setValid(true);
        return true;
    };

    m_segMaskGenerators["buildingSeg"] = [this](Bundle& bundle, const std::string&, RenderCache* cache,
                                                const std::string& name, int) {
        if (!m_renderEngine || !cache) return false;
        SegMaskInfo* record = segMaskRecord(cache, name);
        auto* result = static_cast<algorithm_result_buildingSeg_st*>(bundle.GetHandle("buildingSeg"));
        if (!result) return false;
        const int w = result->param.width, h = result->param.height;
        // Uploaded as RGB: three bytes a pixel must fit the record.
        if (!fits(w, h, 3, sizeof(result->mask))) return false;
        if (!uploadMask(record, result->mask, w, h, VRC::PF_RGB8, 1, 1)) return false;
        attachContourInfo(bundle, result->mask, w, h, record->contours);
        vqe_rectf_t rect;
        if (attachSegmentMaskRect(result->mask, w, h, rect)) record->setRegion(rect);
        record->setValid(true);
        return true;
    };

    m_segMaskGenerators["swapperme"] = [this](Bundle&, const std::string&, RenderCache*, const std::string&, int) {
        return m_renderEngine != nullptr;
    };

    m_segMaskGenerators["headSeg"] = [this](Bundle& bundle, const std::string&, RenderCache* cache,
                                            const std::string& name, int index) {
        if (!m_renderEngine || !cache) return false;
        SegMaskInfo* record = segMaskRecord(cache, name);
        auto* result = static_cast<algorithm_result_head_seg_st*>(bundle.GetHandle("headSeg"));
        if (!result || index < 0 || index >= std::min(result->head_count, algorithm_result_head_seg_st::kMaxHeads))
            return false;
        const algorithm_head_seg_entry_st& head = result->heads[index];
        if (!uploadMask(record, head.mask, 128, 128, VRC::PF_A8, 128, 128)) return false;
        attachContourInfo(bundle, head.mask, 128, 128, record->contours);
        vqe_rectf_t rect;
        if (attachSegmentMaskRect(head.mask, 128, 128, rect)) record->setRegion(rect);
        std::copy(head.affine, head.affine + 6, record->matrix);
        record->scaleX = head.scale[0];
        record->scaleY = head.scale[1];
        record->setValid(true);
        return true;
    };

    m_segMaskGenerators["handSegment"] = [this](Bundle& bundle, const std::string&, RenderCache* cache,
                                                const std::string& name, int index) {
        if (!m_renderEngine || !cache) return false;
        SegMaskInfo* record = segMaskRecord(cache, name);
        auto* result = static_cast<algorithm_result_hand_st*>(bundle.GetHandle("handdetect"));
        if (!result || index < 0 || index >= std::min(result->hand_count, algorithm_result_hand_st::kMaxHands))
            return false;
        const algorithm_result_hand_entry_st& hand = result->hands[index];
        const int w = hand.segment_width, h = hand.segment_height;
        const float sx = result->scale_x, sy = result->scale_y;
        // The box is divided by the scaled mask size.
        if (!hand.segment_data || w <= 0 || h <= 0 || sx == 0.f || sy == 0.f) return false;
        if (!fits(w, h, 1, static_cast<size_t>(std::max<int64_t>(result->segmentCapacity(index), 0)))) {
            VQE_LOGE("GrabFrameFilter: hand mask %d x %d exceeds its record", w, h);
            return false;
        }
        if (!uploadMask(record, hand.segment_data, w, h, VRC::PF_A8, w, h)) return false;
        attachContourInfo(bundle, hand.segment_data, w, h, record->contours);
        const float bw = static_cast<float>(w) * sx, bh = static_cast<float>(h) * sy;
        record->setRegion(vqe_rectf_t{hand.info.rect.left / bw, hand.info.rect.top / bh, hand.info.rect.right / bw,
                                      hand.info.rect.bottom / bh});
        record->scaleX = sx;
        record->scaleY = sy;
        record->setValid(true);
        return true;
    };

    m_segMaskGenerators["nail"] = [this](Bundle& bundle, const std::string&, RenderCache* cache,
                                         const std::string& name, int) {
        if (!m_renderEngine || !cache) return false;
        SegMaskInfo* record = segMaskRecord(cache, name);
        auto* result = static_cast<algorithm_result_nail_st*>(bundle.GetHandle("nail"));
        if (!result || !fits(result->mask_width, result->mask_height, 1, sizeof(result->mask))) return false;
        if (!uploadMask(record, result->mask, result->mask_width, result->mask_height, VRC::PF_A8, result->mask_width,
                        result->mask_height)) {
            return false;
        }
        record->setValid(true);
        return true;
    };

    m_segMaskGenerators["manga"] = [this](Bundle& bundle, const std::string&, RenderCache* cache,
                                          const std::string& name, int index) {
        if (!m_renderEngine || !cache) return false;
        SegMaskInfo* record = segMaskRecord(cache, name);
        auto* result = static_cast<algorithm_result_manga_st*>(bundle.GetHandle("manga"));
        if (!result) return false;
        const Zask::MangaRet& ret = result->manga_ret;
        const int count = std::min(ret.count, Zask::MangaRet::kSlots);
        if (count < 1 || index < 0 || index >= count) return false;
        const int w = ret.widths[index], h = ret.heights[index], channels = ret.channels[index];
        if (!ret.images[index] || w < 1 || h < 1 || channels < 1 || channels > 4) return false;
        if (!fits(w, h, channels, result->image_bytes[index])) {
            VQE_LOGE("GrabFrameFilter: manga image %d x %d x %d exceeds its record", w, h, channels);
            return false;
        }
        const int format = channels == 1 ? VRC::PF_A8 : channels == 3 ? VRC::PF_RGB8 : VRC::PF_RGBA8;
        const uint8_t* pixels = ret.images[index];
        std::vector<uint8_t> widened;
        if (channels == 2) {
            // Two channels go up as RGBA: grey and alpha spread out.
            widened.resize(static_cast<size_t>(w) * h * 4);
            for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
                widened[i * 4] = widened[i * 4 + 1] = widened[i * 4 + 2] = pixels[i * 2];
                widened[i * 4 + 3] = pixels[i * 2 + 1];
            }
            pixels = widened.data();
        }
        if (!uploadMask(record, pixels, w, h, format, w, h)) return false;
        for (int i = 0; i < 6; ++i) record->matrix[i] = ret.matrices[index][i];
        record->scaleX = record->scaleY = 1.0;
        record->param0 = static_cast<float>(ret.kinds[index]);
        record->setValid(true);
        return true;
    };

    m_segMaskGenerators["sceneNormal"] = [this](Bundle& bundle, const std::string&, RenderCache* cache,
                                                const std::string& name, int) {
        if (!m_renderEngine || !cache) return false;
        SegMaskInfo* record = segMaskRecord(cache, name);
        auto* result = static_cast<algorithm_result_scene_normal_st*>(bundle.GetHandle("sceneNormal"));
        if (!result || !fits(result->normal_width, result->normal_height, 3, sizeof(result->normal_map))) return false;
        if (!uploadMask(record, result->normal_map, result->normal_width, result->normal_height, VRC::PF_RGB8,
                        result->normal_width, result->normal_height)) {
            return false;
        }
        record->setValid(true);
        return true;
    };

    m_segMaskGenerators["skyseg"] = matting;
}

bool GrabFrameFilter::attachContourInfo(VRC::CBundle& bundle, const uint8_t* mask, int width, int height,
                                        ContourInfoVector& contours) {
    contours.clear();
    const VRC::CBundle* require = bundle.GetBundle(REQUIREPARAM_TAG);
    const VRC::CBundle* params = require ? require->GetBundle("contourparams") : nullptr;
    if (!params || !params->GetBool("useContour")) return true;
    const bool useSkeleton = params->GetBool("useSkeleton");
    if (!m_contourHandle) {
        void* handle = nullptr;
        const int32_t code = vision::callModule(&vision::MattingContourApi::MattingContour_CreateHandle,
                                                vision::kVisionNoModule, &handle);
        if (code != 0 || !handle) return true;
        m_contourHandle = handle;
    }
    std::vector<vision::MattingContourKeyPoint> skeletons;
    int32_t persons = 0;
    if (useSkeleton) {
        if (auto* body = static_cast<algorithm_result_skeleton_st*>(bundle.GetHandle("skeletondetect"))) {
            persons = std::max(0, std::min(body->body_count, algorithm_result_skeleton_st::kMaxBodies));
            for (int p = 0; p < persons; ++p)
                for (const SkeletonKeyPoint& k : body->bodies[p].key_points)
                    skeletons.push_back({k.x, k.y, 0.9f, k.is_detect ? 1 : 0});
        }
    }
    vision::MattingContourRequest request{mask,
                                          width,
                                          height,
                                          params->GetInt("contour_width"),
                                          params->GetInt("contour_height"),
                                          params->GetInt("density"),
                                          params->GetInt("contour_thickness"),
                                          skeletons.empty() ? nullptr : skeletons.data(),
                                          persons};
    vision::callModule(&vision::MattingContourApi::MattingContour_SetParam, vision::kVisionNoModule, m_contourHandle,
                       params->GetInt("contour_type"), params->GetFloat("contour_stable"));
    vision::MattingContourResult result{nullptr, 0};
    if (vision::callModule(&vision::MattingContourApi::MattingContour_GetContour, vision::kVisionNoModule,
                           m_contourHandle, &request, &result) != 0) {
        return true;
    }
    for (int32_t i = 0; i < result.contour_count && result.contours; ++i) {
        const vision::MattingContourItem& item = result.contours[i];
        ContourInfo info;
        for (int32_t p = 0; p < item.point_count && item.points; ++p)
            info.points.emplace_back(item.points[p * 2], item.points[p * 2 + 1]);
        if (item.keypoint_positions && item.keypoint_count > 0)
            info.keypoint_position.assign(item.keypoint_positions, item.keypoint_positions + item.keypoint_count);
        info.skeleton_idx = item.skeleton_idx;
        contours.push_back(std::move(info));
    }
    return true;
}

}  // namespace VQE
