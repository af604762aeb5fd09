#pragma once
// Transforms that carry a frame into the canonical crop of a landmark
// network and points both ways.  Matrices are 32-bit float: a transform
// [[a, -b, tx], [b, a, ty]] maps (x, y) to (a x - b y + tx, b x + a y + ty);
// point sets are 2 x N (x row, y row).  No helper ever produces a NaN or an
// infinity: inputs that allow no transform (coinciding anchors, points
// without spread) leave the transform as it was, with one log line.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/AutoVector.h"

namespace vorpa {

namespace private_utils {

// out = the least-squares similarity (rotation, uniform scale, translation)
// mapping src onto dst.  Lists of different or zero length, or a src without
// spread, leave out as it was.
void GetBestAffine(const std::vector<cv::Point2f>& src, const std::vector<cv::Point2f>& dst, cv::Mat& out);
// out = S * in with S = [[sx, 0, sx mx], [0, sy, sy my]], sx = width / (1 + 2 mx),
// sy = height / (1 + 2 my): the unit template fills a width x height crop
// with margins.  in and out may be the same matrix.
void AddMarginToAffineMat(cv::Mat& in, cv::Mat& out, int height, int width, float mx, float my);
// out = in followed by a translation by (dx, dy).  in and out may be the same.
void AddOffsetToAffineMat(cv::Mat& in, cv::Mat& out, float dx, float dy);

}  // namespace private_utils

// A similarity (or per-axis scale) from two frame anchors to two canonical
// anchors, and the test whether the anchors moved enough to need a new one.
class ImageTransform {
public:
    ImageTransform();

    void setCanonicalAnchors(const cv::Vec4f& anchors);
    void computeTransformForRotation(const cv::Vec4f& anchors);
    void computeTransformForResize(const cv::Vec4f& anchors);
    void warpImage(const cv::Mat& frame, cv::Mat& crop, const cv::Size& size);
    void tranformPoints2OriginalImage(const cv::Mat& points, cv::Mat& out);
    // Movement of the anchors against the last ones, relative to half the
    // last anchors' distance: true at 0.2 or more, and before any anchors.
    bool checkNeedTransform(const cv::Vec4f& anchors);

    const cv::Mat& forward() const { return m_forward; }
    const cv::Mat& inverse() const { return m_inverse; }
    void setForward(const cv::Mat& m) { m_forward = m; }
    void setInverse(const cv::Mat& m) { m_inverse = m; }
    const cv::Vec4f& lastAnchors() const { return m_last_anchors; }
    void setLastAnchors(const cv::Vec4f& anchors) { m_last_anchors = anchors; }

private:
    // Solves the system with these first two columns into x; false when
    // it is singular.
    bool Solve(const float columns[4][2], float x[4]);

    cv::Mat m_forward;
    cv::Mat m_inverse;
    cv::Mat m_canonical;  // 4 x 1
    cv::Mat m_unused;
    cv::Mat m_system;     // 4 x 4
    cv::Vec4f m_last_anchors;
};

// A least-squares similarity from a whole landmark set to a mean face.
// Copies share the two transform matrices with their source (headers are
// copied) and deep-copy the sequences; computing a transform gives the
// object fresh matrices, so a copy keeps its own.
class ImageTransformNewAlign {
public:
    ImageTransformNewAlign();
    ImageTransformNewAlign(const ImageTransformNewAlign& other);
    ImageTransformNewAlign& operator=(const ImageTransformNewAlign& other) = default;

    void setMeanFace(const LandmarkVector& face);
    // Needs at least one point, an even count, a mean face of at least as
    // many values and landmarks with spread; otherwise the transform stays
    // and the answer is false.
    bool computeTransform(const LandmarkVector& landmarks);
    // Interleaved float lists.  The fit takes floor(L / 2) points and sums
    // in float; the whole list (an odd last value too) becomes the last
    // landmarks.  A mean face shorter than the landmarks or landmarks
    // without spread keep the transform (one log line, false).
    void setMeanFace(const std::vector<float>& face);
    bool computeTransform(const std::vector<float>& landmarks);
    void warpImage(const cv::Mat& frame, cv::Mat& crop, const cv::Size& size);
    void tranformPoints2OriginalImage(const cv::Mat& points, cv::Mat& out);
    void tranformPoints2WarpedImage(const cv::Mat& points, cv::Mat& out);
    // True before the first transform, for a set of other than 106 points or
    // indices outside it; otherwise whether the anchors (midpoints of points
    // i1, i2 and i3, i4) moved by at least `threshold` relative to half the
    // last anchors' distance.
    bool checkNeedTransform(const LandmarkVector& landmarks, int i1, int i2, int i3, int i4, float threshold);
    // anchors = (midpoint of points i1 and i2, midpoint of i3 and i4); left as
    // it was for an index outside the set.
    void getAlignAnchor(const LandmarkVector& landmarks, cv::Vec4f& anchors, int i1, int i2, int i3, int i4);

    const cv::Mat& forward() const { return m_forward; }
    const cv::Mat& inverse() const { return m_inverse; }
    // Takes over another transform's matrices (copies, so later fits of
    // either side stay apart) and marks the transform computed.
    void setTransform(const cv::Mat& forward, const cv::Mat& inverse);
    const LandmarkVector& meanFace() const { return m_mean_face; }
    const LandmarkVector& lastLandmarks() const { return m_last_landmarks; }
    bool computed() const { return m_computed; }

private:
    // Takes the transform with this forward matrix; false (nothing changed)
    // when it cannot be inverted.
    bool Commit(const float forward[6]);

    cv::Mat m_forward;
    cv::Mat m_inverse;
    LandmarkVector m_mean_face;
    LandmarkVector m_last_landmarks;
    bool m_computed = false;
};

}  // namespace vorpa
