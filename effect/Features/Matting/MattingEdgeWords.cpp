// The band round the person that the moving-dash outline runs along, built
// on the CPU from the matting mask with OpenCV.
#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "effect/Features/Matting/MattingUtil.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

using Contour = std::vector<cv::Point>;

constexpr int kProbeDistance = 5;
constexpr int kThreshold = 204;
constexpr int kResampleMargin = 1;
constexpr int kEdgeMargin = 5;

bool inBorderBand(const cv::Point& q, int W, int H, int m) {
    return q.x <= m || q.y <= m || q.x >= W - m - 1 || q.y >= H - m - 1;
}

// A hole too short for the ellipse fit gets the midpoints between its points.
Contour padded(const Contour& c) {
    if (c.size() >= 5) return c;
    Contour out;
    for (size_t k = 0; k < c.size(); ++k) {
        out.push_back(c[k]);
        if (k + 1 < c.size()) out.push_back((c[k] + c[k + 1]) / 2);
    }
    return out;
}

Contour resample(const Contour& c, int W, int H, int m, int g) {
    Contour out{c[0]};
    cv::Point last = c[0];
    const size_t n = c.size();
    for (size_t j = 1; j <= n; ++j) {
        const cv::Point q = c[j % n];
        const double dx = q.x - last.x, dy = q.y - last.y;
        const int d = static_cast<int>(std::sqrt(dx * dx + dy * dy));
        if (d >= g) {
            const double s = static_cast<double>(d) / g;
            const cv::Point from = last;
            for (int k = 1; k <= static_cast<int>(s); ++k) {
                const cv::Point p(static_cast<int>(from.x + (q.x - from.x) * k / s),
                                  static_cast<int>(from.y + (q.y - from.y) * k / s));
                out.push_back(p);
                last = p;
            }
        } else if (inBorderBand(q, W, H, m)) {
            out.push_back(q);
            last = q;
        }
    }
    if (out.size() > 1 && out.back() == out.front()) out.pop_back();
    return out;
}

struct Probe {
    int value = 0;
    bool out = true;
};

Probe probe(const cv::Mat& mask, int x, int y) {
    if (x < 0 || y < 0 || x >= mask.cols || y >= mask.rows) return {};
    return {mask.at<unsigned char>(y, x), false};
}

// Non-zero samples along the ray from `from` to its probe, five steps.
int rayCount(const cv::Mat& mask, const cv::Point& from, const cv::Point& to, const Probe& end) {
    if (end.out) return 0;
    int count = 0;
    for (int k = 1; k <= kProbeDistance; ++k) {
        const int x = from.x + (to.x - from.x) * k / kProbeDistance;
        const int y = from.y + (to.y - from.y) * k / kProbeDistance;
        if (probe(mask, x, y).value != 0) ++count;
    }
    return count;
}

cv::Point along(const cv::Point& p, const cv::Point2d& dir, double distance) {
    return cv::Point(static_cast<int>(p.x + dir.x * distance), static_cast<int>(p.y + dir.y * distance));
}

std::vector<cv::Point> interleave(const Contour& inner, const Contour& outer, const std::vector<size_t>& pairs) {
    std::vector<cv::Point> strip;
    for (size_t k : pairs) {
        strip.push_back(outer[k]);
        strip.push_back(inner[k]);
    }
    return strip;
}

}  // namespace

bool MattingUtil::getEdgeWords(const unsigned char* mask, int maskWidth, int maskHeight, int W, int H,
                               std::vector<std::vector<cv::Point>>& strips, int gapLength, int thickness) {
    strips.clear();
    if (!mask) {
        VQE_LOGE("Bad alphaMask !! \n");
        return false;
    }
    if (maskWidth <= 0 || maskHeight <= 0 || W <= 0 || H <= 0) return false;
    const cv::Mat source(maskHeight, maskWidth, CV_8UC1, const_cast<unsigned char*>(mask));
    cv::Mat resized;
    cv::resize(source, resized, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
    cv::Mat binary;
    cv::threshold(resized, binary, kThreshold, 255, cv::THRESH_BINARY);
    std::vector<Contour> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(binary, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);
    std::vector<Contour> inner, outer;
    cv::Mat region;
    if (recombConsWithGapLens(W, H, kResampleMargin, gapLength, thickness, contours, hierarchy, inner, region) != 0)
        return false;
    if (getOutterCons(W, H, thickness, region, inner, outer) != 0) return false;
    return removeEdges(W, H, kEdgeMargin, inner, outer, strips) == 0;
}

int MattingUtil::recombConsWithGapLens(int W, int H, int m, int g, int t, const std::vector<Contour>& contours,
                                       const std::vector<cv::Vec4i>& hierarchy, std::vector<Contour>& out,
                                       cv::Mat& regionMask) {
    if (W <= 0 || H <= 0 || m < 0 || g <= 0 || t <= 0 || hierarchy.size() != contours.size()) return -1;
    out.clear();
    regionMask = cv::Mat::zeros(H, W, CV_8UC1);
    cv::Mat keep(H, W, CV_8UC1, cv::Scalar(255));
    cv::Mat fill = cv::Mat::zeros(H, W, CV_8UC1);
    for (size_t i = 0; i < contours.size(); ++i) {
        const Contour& c = contours[i];
        const bool hole = hierarchy[i][3] != -1;
        if (hole) {
            // One or two points cannot be fitted; such a speck stays in the region.
            if (c.size() < 3) continue;
            const cv::RotatedRect ellipse = cv::fitEllipse(padded(c));
            if (std::min(ellipse.size.width, ellipse.size.height) < 2.f * t + 5.f) continue;
        }
        if (c.size() < 2) continue;
        Contour list = resample(c, W, H, m, g);
        if (list.size() < 2) continue;
        out.push_back(list);
        const std::vector<Contour> one{list};
        if (hole)
            cv::drawContours(keep, one, 0, cv::Scalar(0), -1, cv::LINE_8);
        else
            cv::drawContours(fill, one, 0, cv::Scalar(255), -1, cv::LINE_8);
    }
    cv::bitwise_and(keep, fill, regionMask);
    return 0;
}

int MattingUtil::getOutterCons(int W, int H, int c, cv::Mat mask, const std::vector<Contour>& contours,
                               std::vector<Contour>& out) {
    out.clear();
    if (W <= 0 || H <= 0 || c <= 0 || mask.cols != W || mask.rows != H || mask.type() != CV_8UC1 || !mask.data)
        return -1;
    out.assign(contours.size(), Contour());
    for (size_t ci = 0; ci < contours.size(); ++ci) {
        const Contour& in = contours[ci];
        const size_t n = in.size();
        if (n < 2) continue;
        Contour& result = out[ci];
        int remembered = 0;
        cv::Point prevP, prevQ;
        for (size_t j = 0; j < n; ++j) {
            const cv::Point P = in[j], Q = in[(j + 1) % n];
            cv::Point2d side1;
            if (P.y == Q.y) {
                side1 = {0, -1};
            } else if (P.x == Q.x) {
                side1 = {-1, 0};
            } else {
                double dx = Q.x - P.x, dy = Q.y - P.y;
                if (dy < 0) {
                    dx = -dx;
                    dy = -dy;
                }
                const double a = std::atan2(dy, dx);
                side1 = {std::cos(a + M_PI / 2), std::sin(a + M_PI / 2)};
            }
            const cv::Point2d side2 = -side1;
            const cv::Point probeP1 = along(P, side1, kProbeDistance), probeP2 = along(P, side2, kProbeDistance);
            const cv::Point probeQ1 = along(Q, side1, kProbeDistance), probeQ2 = along(Q, side2, kProbeDistance);
            const Probe vP1 = probe(mask, probeP1.x, probeP1.y), vP2 = probe(mask, probeP2.x, probeP2.y);
            const Probe vQ1 = probe(mask, probeQ1.x, probeQ1.y), vQ2 = probe(mask, probeQ2.x, probeQ2.y);
            int sideP, sideQ;
            if (vP1.value != vP2.value && vQ1.value != vQ2.value) {
                sideP = vP1.value == 255 ? 2 : 1;
                sideQ = vQ1.value == 255 ? 2 : 1;
                remembered = sideQ;
            } else {
                const int total1 = rayCount(mask, P, probeP1, vP1) + rayCount(mask, Q, probeQ1, vQ1);
                const int total2 = rayCount(mask, P, probeP2, vP2) + rayCount(mask, Q, probeQ2, vQ2);
                int side;
                if (total1 < total2)
                    side = 1;
                else if (total1 > total2)
                    side = 2;
                else if (remembered)
                    side = remembered;
                else
                    side = vP1.value == 0 ? 1 : 2;
                sideP = sideQ = side;
                remembered = side;
            }
            const cv::Point Pn = along(P, sideP == 1 ? side1 : side2, c);
            const cv::Point Qn = along(Q, sideQ == 1 ? side1 : side2, c);
            if (j == 0) {
                result.push_back(Pn);
                result.push_back(Qn);
            } else {
                cv::Point2f cross;
                const bool hit = _getCross(prevP.x, prevP.y, prevQ.x, prevQ.y, Pn.x, Pn.y, Qn.x, Qn.y, cross);
                const cv::Point crossing(static_cast<int>(cross.x), static_cast<int>(cross.y));
                if (j < n - 1) {
                    if (hit) result.back() = crossing;
                    result.push_back(Qn);
                } else if (hit) {
                    result.front() = crossing;
                }
            }
            prevP = Pn;
            prevQ = Qn;
        }
    }
    return 0;
}

bool MattingUtil::_getCross(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                            cv::Point2f& cross) {
    auto angle = [](float dx, float dy) {
        int a = static_cast<int>(std::atan2(dy, dx) * 180.0 / M_PI);
        if (a > 179) a -= 180;
        if (a < 0) a += 180;
        return a;
    };
    const int diff = std::abs(angle(x2 - x1, y2 - y1) - angle(x4 - x3, y4 - y3));
    if (diff < 16 || diff > 164) return false;
    auto line = [](float xa, float ya, float xb, float yb, double& k, double& b) {
        if (xb == xa) {
            k = 10000.0;
        } else {
            k = static_cast<double>(yb - ya) / (xb - xa);
        }
        b = ya - k * xa;
    };
    double k1, b1, k2, b2;
    line(x1, y1, x2, y2, k1, b1);
    line(x3, y3, x4, y4, k2, b2);
    if (k1 == k2) return false;
    const double x = (b2 - b1) / (k1 - k2);
    cross = cv::Point2f(static_cast<float>(x), static_cast<float>(b1 + k1 * x));
    return true;
}

int MattingUtil::removeEdges(int W, int H, int m, const std::vector<Contour>& inner, const std::vector<Contour>& outer,
                             std::vector<Contour>& strips) {
    strips.clear();
    if (W <= 0 || H <= 0 || m < 0 || inner.size() != outer.size()) return -1;
    auto inside = [&](const cv::Point& p) { return m <= p.x && p.x + m < W && m <= p.y && p.y + m < H; };
    for (size_t ci = 0; ci < inner.size(); ++ci) {
        const Contour& A = inner[ci];
        const Contour& B = outer[ci];
        if (A.size() < 3 || B.size() < 3) continue;
        const size_t n = std::min(A.size(), B.size());
        std::vector<char> edge(n), r(n, 0);
        for (size_t k = 0; k < n; ++k) edge[k] = !inside(A[k]) && !inside(B[k]);
        bool forward = false, backward = false;
        for (size_t k = 1; k < n; ++k) {
            r[k] = edge[k] && edge[k - 1];
            forward = forward || r[k];
        }
        for (size_t k = n - 1; k >= 2; --k) {
            r[k] = edge[k] && edge[(k + 1) % n];
            backward = backward || r[k];
        }
        std::vector<size_t> all(n);
        for (size_t k = 0; k < n; ++k) all[k] = k;
        if (!forward && !backward) {
            Contour strip = interleave(A, B, all);
            if (B[n - 1] != B[0]) {
                strip.push_back(B[0]);
                strip.push_back(A[0]);
            }
            strips.push_back(strip);
        } else if (forward && backward) {
            size_t s = 0;
            for (size_t k = 1; k < n; ++k)
                if (r[k - 1] == 1 && r[k] == 0) {
                    s = k;
                    break;
                }
            std::vector<size_t> run;
            for (size_t w = 0; w < n; ++w) {
                const size_t k = (s + w) % n;
                if (!r[k]) {
                    run.push_back(k);
                    continue;
                }
                if (run.size() >= 2) strips.push_back(interleave(A, B, run));
                run.clear();
            }
        } else {
            strips.push_back(interleave(A, B, all));
        }
    }
    return 0;
}

void MattingUtil::mergeVector(const std::vector<Contour>& lists, std::vector<cv::Point>& out) {
    out.clear();
    for (const Contour& l : lists) out.insert(out.end(), l.begin(), l.end());
}

}  // namespace VQE
