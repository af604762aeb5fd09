#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"

#include <cstring>
#include <new>

algorithm_result_hand_st::~algorithm_result_hand_st() { freeSegments(); }

void algorithm_result_hand_st::freeSegments() {
    for (auto& hand : hands) {
        delete[] hand.segment_data;
        hand.segment_data = nullptr;
    }
    for (int64_t& bytes : m_segmentBytes) bytes = 0;
}

void algorithm_result_hand_st::clear() {
    freeSegments();
    hand_count = 0;
    for (auto& hand : hands) hand = algorithm_result_hand_entry_st();
    for (auto& hand : hands_3d) hand = algorithm_result_hand_3d_st();
    for (auto& ring : rings) ring = algorithm_result_hand_ring_st();
    scale_x = scale_y = 0.0f;
    mask.clear();
    mask_height = mask_width = 0;
}

uint8_t* algorithm_result_hand_st::resizeSegment(int i, int32_t width, int32_t height) {
    if (i < 0 || i >= kMaxHands) return nullptr;
    algorithm_result_hand_entry_st& hand = hands[i];
    const int64_t bytes = width > 0 && height > 0 ? int64_t{width} * height : 0;
    if (bytes == 0) {
        delete[] hand.segment_data;
        hand.segment_data = nullptr;
        hand.segment_width = hand.segment_height = 0;
        m_segmentBytes[i] = 0;
        return nullptr;
    }
    if (!hand.segment_data || m_segmentBytes[i] != bytes) {
        delete[] hand.segment_data;
        hand.segment_data = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
    }
    hand.segment_width = hand.segment_data ? width : 0;
    hand.segment_height = hand.segment_data ? height : 0;
    m_segmentBytes[i] = hand.segment_data ? bytes : 0;
    return hand.segment_data;
}

void algorithm_result_hand_st::copyFrom(const algorithm_result_hand_st& other) {
    hand_count = other.hand_count;
    for (int i = 0; i < kMaxHands; ++i) {
        const algorithm_result_hand_entry_st& from = other.hands[i];
        hands[i].info = from.info;
        delete[] hands[i].segment_data;
        hands[i].segment_data = nullptr;
        hands[i].segment_width = hands[i].segment_height = 0;
        m_segmentBytes[i] = 0;
        if (from.segment_data && from.segment_width >= 1 && from.segment_height >= 1) {
            if (uint8_t* data = resizeSegment(i, from.segment_width, from.segment_height)) {
                std::memcpy(data, from.segment_data,
                            static_cast<size_t>(from.segment_width) * static_cast<size_t>(from.segment_height));
            }
        }
        hands_3d[i] = other.hands_3d[i];
        rings[i] = other.rings[i];
    }
    scale_x = other.scale_x;
    scale_y = other.scale_y;
    mask = other.mask;
    mask_height = other.mask_height;
    mask_width = other.mask_width;
}

algorithm_result_hand_st& algorithm_result_hand_st::operator=(const algorithm_result_hand_st& other) {
    if (this == &other) return *this;
    header[0] = other.header[0];
    header[1] = other.header[1];
    copyFrom(other);
    return *this;
}
