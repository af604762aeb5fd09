#pragma once
// Result records of the face attribute module: 28 consecutive 32-bit values
// per face, and a batch record of ten faces and their count.

#include <cstdint>

namespace vorpa {
namespace attr {

struct AttrInfo {
    float age;
    float boy_prob;
    float attractive;
    float happy_score;
    int32_t exp_type;
    float exp_probs[7];
    float type_prob;
    float quality;
    float arousal;
    float valence;
    float sad_score;
    float angry_score;
    float surprise_score;
    int32_t reserved[8];  // never written
    float confused_prob;
};
static_assert(sizeof(AttrInfo) == 28 * 4, "28 values per face");

constexpr int ATTR_MAX_FACES = 10;

struct AttrResult {
    AttrInfo results[ATTR_MAX_FACES];
    int32_t face_count;
};

// Request bits of the predict calls.
constexpr int64_t ATTR_AGE = 0x1;
constexpr int64_t ATTR_GENDER = 0x2;
constexpr int64_t ATTR_EXPRESSION = 0x4;
constexpr int64_t ATTR_ATTRACTIVE = 0x8;
constexpr int64_t ATTR_HAPPY = 0x10;
constexpr int64_t ATTR_TYPE = 0x40;
constexpr int64_t ATTR_QUALITY = 0x80;
constexpr int64_t ATTR_CONFUSED = 0x400;
constexpr int64_t ATTR_STILL_IMAGE = 0x10000000;

}  // namespace attr
}  // namespace vorpa
