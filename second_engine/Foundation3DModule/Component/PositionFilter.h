#pragma once
// Filters that smooth stroke input and side vectors.  A filtered result whose
// x is the largest float is a rejection.

#include <cstddef>
#include <memory>
#include <vector>

#include "render_core/core/Vec3.h"

namespace QuorEngine {

class PositionFilter {
public:
    static VRC::Vec3 rejection();
    static bool isRejected(const VRC::Vec3& p);

    virtual ~PositionFilter() = default;
    virtual VRC::Vec3 filtered(const VRC::Vec3& p) = 0;
    virtual void reset() = 0;
};

// Rejects a point closer than the minimum distance to the last accepted one.
class DistancePositionFilter : public PositionFilter {
public:
    explicit DistancePositionFilter(float minimumSquaredDistance) : m_minimumSquaredDistance(minimumSquaredDistance) {}
    VRC::Vec3 filtered(const VRC::Vec3& p) override;
    void reset() override;

private:
    float m_minimumSquaredDistance;
    VRC::Vec3 m_last = rejection();
};

// The mean of the last N samples (of all of them while fewer were given).
class AveragePositionFilter : public PositionFilter {
public:
    // A window of 0 is taken as 1.
    explicit AveragePositionFilter(size_t window);
    VRC::Vec3 filtered(const VRC::Vec3& p) override;
    void reset() override;

private:
    size_t m_window;
    size_t m_write = 0;
    std::vector<VRC::Vec3> m_samples;
};

// Every filter sees the unfiltered point; the first rejection wins, else the
// last filter's result.
class PositionFilterGroup : public PositionFilter {
public:
    void addFilter(std::unique_ptr<PositionFilter> filter) { m_filters.push_back(std::move(filter)); }
    VRC::Vec3 filtered(const VRC::Vec3& p) override;
    void reset() override;

private:
    std::vector<std::unique_ptr<PositionFilter>> m_filters;
};

}  // namespace QuorEngine
