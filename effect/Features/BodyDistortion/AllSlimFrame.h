#pragma once
// One frame's skeleton and face as the slimming filter works on them: copied
// from the results, scaled into the first display size and turned upright.

#include <algorithm>
#include <vector>

#include "effect/Features/BodyDistortion/AllSlimFilter.h"

namespace VQE {

struct AllSlimFrame {
    algorithm_result_skeleton_st skeleton;
    SlimFace face;

    void scale(float k) {
        SkeletonBody& body = skeleton.bodies[0];
        for (SkeletonKeyPoint& p : body.key_points) {
            p.x *= k;
            p.y *= k;
        }
        body.rect.left *= k;
        body.rect.right *= k;
        body.rect.top *= k;
        body.rect.bottom *= k;
        for (VRC::Vec2& p : face.points) p = p * k;
        face.left *= k;
        face.right *= k;
        face.top *= k;
        face.bottom *= k;
    }

    // Applies `f` to every point; rectangles are rebuilt from their turned corners.
    template <class F>
    void transform(F f) {
        SkeletonBody& body = skeleton.bodies[0];
        for (SkeletonKeyPoint& p : body.key_points) {
            const VRC::Vec2 q = f(VRC::Vec2(p.x, p.y));
            p.x = q.x;
            p.y = q.y;
        }
        const VRC::Vec2 a = f(VRC::Vec2(body.rect.left, body.rect.top));
        const VRC::Vec2 b = f(VRC::Vec2(body.rect.right, body.rect.bottom));
        body.rect.left = std::min(a.x, b.x);
        body.rect.right = std::max(a.x, b.x);
        body.rect.top = std::min(a.y, b.y);
        body.rect.bottom = std::max(a.y, b.y);
        // Missing landmarks stay missing.
        for (VRC::Vec2& p : face.points) {
            if (p.x > 0.0f || p.y > 0.0f) p = f(p);
        }
        const VRC::Vec2 c = f(VRC::Vec2(face.left, face.top));
        const VRC::Vec2 d = f(VRC::Vec2(face.right, face.bottom));
        face.left = std::min(c.x, d.x);
        face.right = std::max(c.x, d.x);
        face.top = std::min(c.y, d.y);
        face.bottom = std::max(c.y, d.y);
    }
};

// What the steps of one frame's body estimation hand on to each other.
struct AllSlimTorso {
    float s = 0.0f;  // min(width, height)
    std::vector<VRC::Vec2> headPts;
    VRC::Vec2 headPoint{-1.0f, -1.0f};
    float headX = -1.0f;
    bool headKnown = false;
    VRC::Vec2 anchor{-1.0f, -1.0f};  // the head point the face check returned
    VRC::Vec2 S{-1.0f, -1.0f};       // shoulder centre of this frame
    VRC::Vec2 Hc{-1.0f, -1.0f};      // hip centre of this frame
    bool shoKnown = false, hipKnown = false;
    float h = -1.0f;  // torso length of this frame
};

// Clips the requested extents around `c` along the region's axes and keeps
// the clipped extents and the box of the four corners.
void placeRegion(SlimRegion& r, VRC::Vec2 c, const VRC::Vec4& request, int W, int H);
// Per component: the new value while the stored one is unknown, else
// kNew * new + (1 - kNew) * old.
VRC::Vec4 smoothRequest(const VRC::Vec4& old, const VRC::Vec4& cur, float kNew);

}  // namespace VQE
