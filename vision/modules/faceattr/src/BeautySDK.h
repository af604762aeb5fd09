#pragma once
// The face beauty handle: rates facial features of each tracked face from
// one or two small networks on an aligned crop, each item smoothed per face
// over the frames where the face was seen best (`VideoStrategy`).  Networks
// run on one frame in `interval` and whenever the face count changes.
// One thread at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "vision/core/VisionTypes.h"

struct AIFaceBeauty {
    struct Item {
        char name[32];  // zero-terminated
        float value;
        float score;
    };
    Item items[32];
    int32_t count;  // 18 with the extended model, 8 without
};

namespace vorpa {
class ModelPredictor;

namespace beauty {

constexpr int BEAUTY_ITEMS = 18;

// The best-weighted (value, weight) pairs of one item of one face; older
// weights decay on every update.
class VideoStrategy {
public:
    void Update(float value, float weight);
    float GetValue() const;
    float GetScore() const;
    const std::vector<std::pair<float, float>>& pairs() const { return m_pairs; }

private:
    std::vector<std::pair<float, float>> m_pairs;  // by weight, highest first
    size_t m_capacity = 10;
};

// Face length from its seven class probabilities.
float FaceLengthValue(const float probs[7]);
// w(yaw, 5) x score x w(pitch, 10).
float FaceWeight(float yaw, float pitch, float score);

class BeautySDK {
public:
    BeautySDK();
    ~BeautySDK();

    // 0, or -5 (with the message) when the package lacks a model or a part,
    // or a network cannot be built.
    int Init(const char* buf, int len, uint32_t config);
    // Arguments are checked by the caller.
    void Predict(const unsigned char* image, int format, int width, int height, int stride,
                 const AIFaceInfoBase* faces, int count, AIFaceBeauty* results);

    uint32_t interval() const { return m_interval; }
    bool extended() const { return m_extended; }

private:
    bool m_extended = false;
    uint32_t m_interval = 4;
    uint64_t m_counter = 0;
    std::unique_ptr<ModelPredictor> m_attr6;
    std::unique_ptr<ModelPredictor> m_v3;
    std::map<int, VideoStrategy> m_strategies[BEAUTY_ITEMS];
    std::vector<std::vector<std::pair<float, float>>> m_last;
};

}  // namespace beauty
}  // namespace vorpa
