#pragma once
// The frame's hand record as the hand adapter publishes it ("handdetect") and
// posts it: up to two hands in display pixels with their segmentation, 3D
// key points and ring tracking, and the whole-frame hand mask.
//
// The record owns its segment buffers and mask; copies (construction,
// assignment, clone) copy them, so a copy on the event bus stays valid after
// the record is cleared for the next frame.

#include <cstdint>
#include <vector>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "vision/core/VisionTypes.h"  // ZVKeyPoint

struct HandInfo {
    int32_t id = 0;
    AIRect rect;
    int32_t action = 0;  // gesture code
    float rot_angle = 0.0f;
    float score = 0.0f;
    float rot_angle_bothhand = 0.0f;
    ZVKeyPoint key_points[22];
    ZVKeyPoint key_points_extension[2];
    int32_t seq_action = 0;
};

struct algorithm_result_hand_entry_st {
    HandInfo info;
    uint8_t* segment_data = nullptr;  // segment_width x segment_height bytes, owned
    int32_t segment_width = 0;
    int32_t segment_height = 0;
};

struct HandKeyPoint3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool is_detect = false;
};

struct algorithm_result_hand_3d_st {
    HandKeyPoint3D key_points_3d[21];
    float left_prob = 0.0f;
    float scale = 0.0f;
};

struct algorithm_result_hand_ring_st {
    int32_t ring_render_mode = 0;
    float ring_trans[12] = {};  // 3 x 4, row by row
};

struct algorithm_result_hand_st : algorithm_internal_result_st {
    static constexpr int kMaxHands = 2;

    int32_t hand_count = 0;
    algorithm_result_hand_entry_st hands[kMaxHands];
    algorithm_result_hand_3d_st hands_3d[kMaxHands];
    algorithm_result_hand_ring_st rings[kMaxHands];
    float scale_x = 0.0f;  // display size over blit-image size
    float scale_y = 0.0f;
    std::vector<uint8_t> mask;  // whole-frame hand mask, one byte per pixel
    int32_t mask_height = 0;
    int32_t mask_width = 0;

    algorithm_result_hand_st() = default;
    algorithm_result_hand_st(const algorithm_result_hand_st& other) : algorithm_internal_result_st(other) {
        copyFrom(other);
    }
    algorithm_result_hand_st& operator=(const algorithm_result_hand_st& other);
    ~algorithm_result_hand_st() override;

    const char* getClassName() const override { return "algorithm_result_hand_st"; }
    // A new script view of the record; the caller owns it.
    void* generateLuaObject() override;
    algorithm_result_hand_st* clone() const override { return new algorithm_result_hand_st(*this); }
    void clear() override;

    // Hand i's segment: a buffer of width x height bytes, reallocated only when
    // the size changes; a size of 0 frees it.  Null when it cannot be allocated.
    uint8_t* resizeSegment(int i, int32_t width, int32_t height);
    // Bytes hand i's segment buffer holds (its sizes may say otherwise).
    int64_t segmentCapacity(int i) const { return i >= 0 && i < kMaxHands ? m_segmentBytes[i] : 0; }

private:
    void copyFrom(const algorithm_result_hand_st& other);
    void freeSegments();

    // Kept beside the entries, which mirror a public record byte for byte.
    int64_t m_segmentBytes[kMaxHands] = {};
};
