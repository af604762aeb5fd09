#pragma once
// Script views of the scene, object, mug, teeth, nail, tracking and matting
// results (see LuaFaceViews.h for the rules every view follows).  Each
// record's generateLuaObject is one line that builds its view.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "effect/api/vqe_script_geometry.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMug.h"
#include "effect/effect_framework/algorithm/AlgorithmResultNail.h"
#include "effect/effect_framework/algorithm/AlgorithmResultObjectDetect.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSceneRecognition.h"
#include "effect/effect_framework/algorithm/AlgorithmResultTeeth.h"
#include "effect/effect_framework/algorithm/AlgorithmResultTrackingAr.h"
#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "effect/effect_framework/luasystem/views/ScriptArray.h"

namespace script_view_detail {
inline int copiedItems(int32_t count, int slots) { return std::clamp<int32_t>(count, 0, slots); }
// A rectangle the record keeps as left, bottom, right, top.
template <class R>
vqe_rect rectOf(const R& r) {
    return vqe_rect{static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                    static_cast<float>(r.bottom)};
}
}  // namespace script_view_detail

class LuaSceneInfo : public BaseLuaObject {
public:
    static constexpr int kClasses = 22;
    LuaSceneInfo() = default;
    explicit LuaSceneInfo(const algorithm_result_scene_recognition_st& r) : m_result(r.result_index) {
        for (int i = 0; i < kClasses; ++i) {
            m_scenes[i].x = r.classes[i].prob;
            m_scenes[i].y = r.classes[i].satisfied ? 1.0f : 0.0f;
        }
    }
    const char* getClassName() const override { return "LuaSceneInfo"; }

    int getResult() const { return m_result; }
    // {probability, satisfied 0 or 1} of class i.
    std::optional<vqe_fpoint> getScene(int i) const {
        if (i < 0 || i >= kClasses) return std::nullopt;
        return m_scenes[i];
    }

private:
    int32_t m_result = 0;
    vqe_fpoint m_scenes[kClasses] = {};
};

class LuaObjectInfo : public BaseLuaObject {
public:
    static constexpr int kSlots = 5;
    LuaObjectInfo() = default;
    explicit LuaObjectInfo(const algorithm_result_object_detect_st& r) : m_count(r.object_count), m_type(r.object_type) {
        const int n = script_view_detail::copiedItems(r.object_count, kSlots);
        for (int i = 0; i < n; ++i) {
            m_rects[i] = script_view_detail::rectOf(r.objects[i]);
            m_probs[i] = r.objects[i].prob;
        }
    }
    const char* getClassName() const override { return "LuaObjectInfo"; }

    int getCount() const { return m_count; }
    int getType() const { return m_type; }
    std::optional<vqe_rect> getObjectRect(int i) const {
        if (i < 0 || i >= kSlots) return std::nullopt;
        return m_rects[i];
    }
    float getProb(int i) const { return i >= 0 && i < kSlots ? m_probs[i] : 0.0f; }

private:
    int32_t m_count = 0;
    int32_t m_type = 0;
    vqe_rect m_rects[kSlots] = {};
    float m_probs[kSlots] = {};
};

class LuaMugInfo : public BaseLuaObject {
public:
    static constexpr int kSlots = 10;
    static constexpr int kPoints = 4;
    LuaMugInfo() = default;
    explicit LuaMugInfo(const algorithm_result_mug_st& r) : mug_count(r.mug_count) {
        const int n = script_view_detail::copiedItems(r.mug_count, kSlots);
        for (int i = 0; i < n; ++i) {
            mugRect[i] = script_view_detail::rectOf(r.mug_rects[i]);
            for (int j = 0; j < kPoints; ++j) points[i * kPoints + j] = vqe_fpoint{r.mug_points[i][j].x, r.mug_points[i][j].y};
            probs[i] = r.mug_probs[i];
            ids[i] = r.mug_ids[i];
        }
    }
    const char* getClassName() const override { return "LuaMugInfo"; }

    int getMugCount() const { return mug_count; }
    std::optional<vqe_rect> getMugRect(int i) const {
        if (i < 0 || i >= kSlots) return std::nullopt;
        return mugRect[i];
    }
    std::optional<vqe_fpoint> getPoint(int i, int j) const {
        if (i < 0 || i >= kSlots || j < 0 || j >= kPoints) return std::nullopt;
        return points[i * kPoints + j];
    }
    float getProb(int i) const { return i >= 0 && i < kSlots ? probs[i] : 0.0f; }
    int getId(int i) const { return i >= 0 && i < kSlots ? ids[i] : 0; }

    int32_t mug_count = 0;
    vqe_rect mugRect[kSlots] = {};
    vqe_fpoint points[kSlots * kPoints] = {};  // mug i's point j at i * 4 + j
    float probs[kSlots] = {};
    int32_t ids[kSlots] = {};
};

class LuaTeethInfo : public BaseLuaObject {
public:
    static constexpr int kSlots = 10;
    static constexpr int kPoints = 8;
    LuaTeethInfo() = default;
    explicit LuaTeethInfo(const algorithm_result_teeth_st& r) : face_count(r.face_count) {
        const int n = script_view_detail::copiedItems(r.face_count, kSlots);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < kPoints; ++j)
                points[i * kPoints + j] = vqe_fpoint{r.teeth[i].teeth_pts[j].x, r.teeth[i].teeth_pts[j].y};
            ids[i] = r.teeth[i].face_id;
        }
    }
    const char* getClassName() const override { return "LuaTeethInfo"; }

    int getFaceCount() const { return face_count; }
    std::optional<vqe_fpoint> getPoint(int face, int j) const {
        if (face < 0 || face >= kSlots || j < 0 || j >= kPoints) return std::nullopt;
        return points[face * kPoints + j];
    }
    int getId(int face) const { return face >= 0 && face < kSlots ? ids[face] : 0; }

    int32_t face_count = 0;
    vqe_fpoint points[kSlots * kPoints] = {};  // face i's point j at i * 8 + j
    int32_t ids[kSlots] = {};
};

class LuaNailInfo : public BaseLuaObject {
public:
    static constexpr int kSlots = 10;
    static constexpr int kPoints = 8;
    LuaNailInfo() = default;
    // The nail block holds fewer nails than the view has slots: the copy stops
    // at the block's own capacity.
    explicit LuaNailInfo(const algorithm_result_nail_keypoint_st& b) : nailRtNum(b.nail_count) {
        constexpr int kBlockNails = algorithm_result_nail_keypoint_st::kMaxNails;
        const int n = script_view_detail::copiedItems(b.nail_count, std::min(kSlots, kBlockNails));
        for (int i = 0; i < n; ++i) {
            nailRects[i] = script_view_detail::rectOf(b.nail_rects[i]);
            for (int j = 0; j < kPoints; ++j)
                points[i * kPoints + j] = vqe_fpoint{b.nail_points[i][j].x, b.nail_points[i][j].y};
            cls[i] = b.nail_classes[i];
        }
    }
    const char* getClassName() const override { return "LuaNailInfo"; }

    int getNailCount() const { return nailRtNum; }
    std::optional<vqe_rect> getNailRect(int i) const {
        if (i < 0 || i >= kSlots) return std::nullopt;
        return nailRects[i];
    }
    std::optional<vqe_fpoint> getPoint(int i, int j) const {
        if (i < 0 || i >= kSlots || j < 0 || j >= kPoints) return std::nullopt;
        return points[i * kPoints + j];
    }
    // The class of nail i; 0 when it is not a detected nail.
    int getCls(int i) const { return i >= 0 && i < script_view_detail::copiedItems(nailRtNum, kSlots) ? cls[i] : 0; }

    int32_t nailRtNum = 0;
    vqe_rect nailRects[kSlots] = {};
    vqe_fpoint points[kSlots * kPoints] = {};  // nail i's point j at i * 8 + j
    int32_t cls[kSlots] = {};
};

// A full copy of the tracking record; scripts read and replace it through
// the attribute objectTrackInfo.
class LuaTrackingArInfo : public BaseLuaObject {
public:
    static constexpr int kPose = 16;
    LuaTrackingArInfo() = default;
    explicit LuaTrackingArInfo(const algorithm_result_tracking_ar_st& r) : objectTrackInfo(r) {}
    const char* getClassName() const override { return "LuaTrackingArInfo"; }

    int getObjectId() const { return objectTrackInfo.objectId; }
    int getStatus() const { return objectTrackInfo.status; }
    float getAccuracy() const { return objectTrackInfo.accuracy; }
    bool isMirrored() const { return objectTrackInfo.isMirrored; }
    float getPose(int i) const { return i >= 0 && i < kPose ? objectTrackInfo.pose[i] : 0.0f; }

    algorithm_result_tracking_ar_st objectTrackInfo;
};

class LuaMattingInfo : public BaseLuaObject {
public:
    LuaMattingInfo() = default;
    // The mask bytes are copied (width x height of them, never more than the
    // record holds).  The record's shared image buffer stays alive with the
    // view, which reads its pixel format.
    explicit LuaMattingInfo(const algorithm_result_matting_st& r)
        : m_width(r.mask_width), m_height(r.mask_height), m_imageBuffer(r.image_buffer) {
        const long long want = static_cast<long long>(std::max(r.mask_width, 0)) * std::max(r.mask_height, 0);
        const long long bytes = std::min<long long>(want, static_cast<long long>(sizeof(r.mask)));
        m_data = ScriptUCharArray::copyOf(r.mask, static_cast<int>(bytes));
        if (m_imageBuffer) m_pixelFormat = m_imageBuffer->pixel_format;
        m_rect = script_view_detail::rectOf(r.result_rect);
    }
    const char* getClassName() const override { return "LuaMattingInfo"; }

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    ScriptUCharArray getData() const { return m_data; }
    int getPixelFormat() const { return m_pixelFormat; }
    vqe_rect getResultRect() const { return m_rect; }
    const std::shared_ptr<algorithm_image_result_buffer>& imageBuffer() const { return m_imageBuffer; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    ScriptUCharArray m_data;
    int32_t m_pixelFormat = 0;
    vqe_rect m_rect = {};
    std::shared_ptr<algorithm_image_result_buffer> m_imageBuffer;
};
