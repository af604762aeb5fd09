#pragma once
// Moving-least-squares deformation of a fixed set of points (Schaefer,
// McPhail and Warren, 2006).  Control points p sit on a reference shape; the
// points v to deform are given once; every term that depends only on p, v and
// the weight exponent is cached by calc_cache, so each new placement q of the
// controls costs only the q-dependent sums.
//
// Call order: set_ref_points, set_src_points, calc_cache, then
// calc_with_ctrl_points as often as needed.  A placement whose count differs
// from the cached controls answers an empty list (logged).  Not thread-safe;
// one owner at a time.

#include <memory>
#include <vector>

#include "render_core/core/Vec2.h"

enum MLS_MODE : int { MLS_AFFINE = 0, MLS_SIMILARITY = 1, MLS_RIGID = 2, MLS_SIMPLE = 3 };

class MLS_point_deform {
public:
    MLS_point_deform();
    ~MLS_point_deform();
    MLS_point_deform(const MLS_point_deform&) = delete;
    MLS_point_deform& operator=(const MLS_point_deform&) = delete;

    void set_ref_points(const std::vector<VRC::Vec2>& points);
    void set_src_points(const std::vector<VRC::Vec2>& points);
    void calc_cache(float alpha, int mode);
    std::vector<VRC::Vec2> calc_with_ctrl_points(const std::vector<VRC::Vec2>& q);

    int mode() const { return m_mode; }
    size_t controlCount() const { return m_ref.size(); }
    size_t pointCount() const { return m_src.size(); }
    bool hasCache() const { return m_cached; }

private:
    struct Cache;

    std::vector<VRC::Vec2> m_ref;
    std::vector<VRC::Vec2> m_ctrl;
    std::vector<VRC::Vec2> m_src;
    std::vector<VRC::Vec2> m_result;
    int m_mode = MLS_AFFINE;
    bool m_cached = false;
    std::unique_ptr<Cache> m_cache;
};
