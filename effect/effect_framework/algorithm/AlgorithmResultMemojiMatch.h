#pragma once
// The avatar features matched to the face, as the memoji adapter converts
// them.  The record owns its extra block: it is made on first need, kept
// across frames (clear zeroes it), copied with the record and freed with it.

#include <cstdint>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct algorithm_result_memoji_match : algorithm_internal_result_st {
    static constexpr size_t kTextBytes = 40;  // 39 characters and the NUL
    static constexpr size_t kExtraBlockBytes = 12;

    char gender[kTextBytes] = {};
    char faceshape[kTextBytes] = {};
    char nose[kTextBytes] = {};
    char bang[kTextBytes] = {};
    char skin_color[kTextBytes] = {};
    char hair[kTextBytes] = {};
    char brow[kTextBytes] = {};
    char eye[kTextBytes] = {};
    char mouth[kTextBytes] = {};
    char glasses[kTextBytes] = {};
    char beard[kTextBytes] = {};
    int32_t hair_color[3] = {};
    int32_t mouth_color[3] = {};
    uint8_t reserved0[56] = {};
    uint8_t* extra_block = nullptr;
    uint8_t reserved1[64] = {};
    float scores[6] = {};  // hair, eye, brow, mouth, nose, face shape
    int32_t reserved2 = 0;

    algorithm_result_memoji_match() = default;
    algorithm_result_memoji_match(const algorithm_result_memoji_match& other) { *this = other; }
    algorithm_result_memoji_match& operator=(const algorithm_result_memoji_match& other) {
        if (this == &other) return *this;
        uint8_t* block = extra_block;
        copyPlain(other);
        extra_block = block;
        if (other.extra_block) {
            ensureExtraBlock();
            std::memcpy(extra_block, other.extra_block, kExtraBlockBytes);
        } else {
            delete[] extra_block;
            extra_block = nullptr;
        }
        return *this;
    }
    ~algorithm_result_memoji_match() override { delete[] extra_block; }

    const char* getClassName() const override { return "algorithm_result_memoji_match"; }
    algorithm_result_memoji_match* clone() const override { return new algorithm_result_memoji_match(*this); }
    // Header and payload zeroed; the extra block is kept, zeroed.
    void clear() override {
        uint8_t* block = extra_block;
        copyPlain(algorithm_result_memoji_match());
        extra_block = block;
        if (extra_block) std::memset(extra_block, 0, kExtraBlockBytes);
    }
    void ensureExtraBlock() {
        if (!extra_block) extra_block = new uint8_t[kExtraBlockBytes]();
    }

private:
    // Every field but the block pointer, which the callers keep.
    void copyPlain(const algorithm_result_memoji_match& other) {
        header[0] = other.header[0];
        header[1] = other.header[1];
        timestamp = other.timestamp;
        char* const texts[] = {gender, faceshape, nose, bang, skin_color, hair, brow, eye, mouth, glasses, beard};
        const char* const from[] = {other.gender, other.faceshape, other.nose, other.bang,
                                    other.skin_color, other.hair, other.brow, other.eye,
                                    other.mouth, other.glasses, other.beard};
        for (size_t i = 0; i < 11; ++i) std::memcpy(texts[i], from[i], kTextBytes);
        std::memcpy(hair_color, other.hair_color, sizeof(hair_color));
        std::memcpy(mouth_color, other.mouth_color, sizeof(mouth_color));
        std::memcpy(reserved0, other.reserved0, sizeof(reserved0));
        std::memcpy(reserved1, other.reserved1, sizeof(reserved1));
        std::memcpy(scores, other.scores, sizeof(scores));
        reserved2 = other.reserved2;
    }
};
