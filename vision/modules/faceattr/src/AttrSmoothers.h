#pragma once
// Per-face temporal histories of the face attributes.  A video stream runs
// the attribute networks on every tracked face; these keep the reported
// values from flickering.  `AttrStack` keeps the ten most frontal samples and
// decides when an attribute is stable enough to stop computing it; `Smooth`
// is a plain window of the last ten values.  Both stamp their last use so
// that histories of faces that left the picture can be dropped.
//
// Single-threaded, like the attribute handle that owns them.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace vorpa {
namespace attr {

// Microseconds of the system clock; tests may replace the source (null
// restores the system clock).
int64_t NowMicros();
void SetClockForTesting(int64_t (*clock)());

struct AttrMeta {
    float value = 0.f;
    float pitch = 0.f;
    float yaw = 0.f;
    float roll = 0.f;

    float poseMagnitude() const;
    // A more frontal face sorts first.
    bool operator<(const AttrMeta& other) const { return poseMagnitude() < other.poseMagnitude(); }
};

class AttrStack {
public:
    AttrStack();
    explicit AttrStack(int capacity);

    void Update(float value, float pitch, float yaw, float roll, int trackingCount);
    void Sort();
    // Only meaningful with at least one sample; 0 when empty.
    float GetWeightAvg();
    bool CheckStopCaculateByProb() const;
    bool CheckStopCaculateByPose() const;

    int64_t lastUse() const { return m_lastUse; }
    const std::vector<AttrMeta>& samples() const { return m_samples; }

private:
    int m_capacity = 10;
    int64_t m_lastUse = 0;
    std::vector<AttrMeta> m_samples;
};

class Smooth {
public:
    Smooth() = default;

    void update(float value, float, float, float, int);
    // (mean, count); (0, 0) when empty.
    std::pair<float, float> GetAvg();
    int GetMostCommon();

    int64_t lastUse() const { return m_lastUse; }
    size_t size() const { return m_values.size(); }

private:
    int m_window = 10;
    std::deque<float> m_values;
    int64_t m_lastUse = 0;
};

// Drops the histories last used more than 10 s ago, but only once more than
// ten faces are remembered.
template <typename Map>
void ShrinkSmoother(Map& histories) {
    if (histories.size() <= 10) return;
    const int64_t now = NowMicros();
    std::vector<typename Map::key_type> stale;
    for (const auto& entry : histories) {
        if (static_cast<double>(now - entry.second.lastUse()) * 1e-6 > 10.0) stale.push_back(entry.first);
    }
    for (const auto& id : stale) histories.erase(id);
}

}  // namespace attr
}  // namespace vorpa
