#pragma once
// Short per-key-point traces for delayed prediction: a frame-indexed trace of
// positions whose missed entries are filled from a quadratic fitted over the
// last five detections.  Time counts in frames; a new entry has time 0 and
// older ones negative times.

#include <cstddef>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/api/JointsApi.h"
#include "vision/core/VisionTypes.h"

namespace vorpa {
namespace joints {

template <class T>
struct TimedData {
    T point;
    float time;
    int valid;
};

template <class T>
class TimedQueue {
public:
    explicit TimedQueue(size_t capacity) : m_capacity(capacity) {}
    void push(const TimedData<T>& s) {
        m_items.push_back(s);
        // Keep ascending time; equal times keep their arrival order.
        for (size_t i = m_items.size() - 1; i > 0 && m_items[i].time < m_items[i - 1].time; --i)
            std::swap(m_items[i], m_items[i - 1]);
        if (m_items.size() > m_capacity) m_items.erase(m_items.begin(), m_items.end() - ptrdiff_t(m_capacity));
    }
    void push(const T& point, float time, int valid) { push(TimedData<T>{point, time, valid}); }
    void updateTime(float dt) {
        for (TimedData<T>& s : m_items) s.time -= dt;
    }
    std::vector<TimedData<T>>& items() { return m_items; }
    const std::vector<TimedData<T>>& items() const { return m_items; }
    size_t size() const { return m_items.size(); }

private:
    size_t m_capacity;
    std::vector<TimedData<T>> m_items;
};

struct TraceEstImpl;
struct TraceGenImpl;

class TraceEstimator {
public:
    TraceEstimator();
    ~TraceEstimator();
    TraceEstimator(const TraceEstimator&) = delete;
    TraceEstimator& operator=(const TraceEstimator&) = delete;

    int observe(const cv::Point& point, float dt);
    int updateTime(float dt);
    // 0, -1 with fewer than five samples.
    int updateParams();
    int estimate(const std::vector<float>& times, std::vector<cv::Point>& points, std::vector<int>& valid) const;

private:
    std::unique_ptr<TraceEstImpl> m_impl;
};

class TraceGenerator {
public:
    TraceGenerator();
    ~TraceGenerator();
    TraceGenerator(const TraceGenerator&) = delete;
    TraceGenerator& operator=(const TraceGenerator&) = delete;

    int observe(const cv::Point& point, int valid);
    int generateTrace(int n, std::vector<cv::Point>& points, std::vector<int>& valid) const;
    // Observes (point, valid), then reports the entry of n - 1 frames ago.
    int generatePoint(int n, cv::Point& point, int& valid);

private:
    std::unique_ptr<TraceGenImpl> m_impl;
};

// Festival handles: both wrists go when both hang more than five scales below
// the top of the body.  Always 0.
int FestivalPostProcess(ScreenOrient orient, int width, int height, std::vector<vision::ZVJoint>& points);

}  // namespace joints
}  // namespace vorpa
