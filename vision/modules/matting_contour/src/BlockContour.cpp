#include "vision/modules/matting_contour/src/BlockContour.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/modules/matting_contour/src/MattingContourHandler.h"

namespace vorpa {
namespace matting {
namespace contour {

namespace {

struct Walker {
    int W, H, d, T;
    bool hole;
    std::vector<cv::Point> smooth;
    std::vector<cv::Point> line, offset;
    bool first = true;

    bool onBorder(cv::Point p) const { return p.x < 1 || p.x >= W - 1 || p.y <= 0 || p.y >= H - 1; }
    bool sameEdge(cv::Point a, cv::Point b) const {
        return (a.x < 1 && b.x < 1) || (a.y < 1 && b.y < 1) || (a.x >= W - 1 && b.x >= W - 1) ||
               (a.y >= H - 1 && b.y >= H - 1);
    }

    static void normals(cv::Point a, cv::Point b, cv::Point2d& n1, cv::Point2d& n2) {
        if (a.y == b.y) {
            n1 = {0, -1};
            n2 = {0, 1};
        } else if (a.x == b.x) {
            n1 = {-1, 0};
            n2 = {1, 0};
        } else {
            cv::Point2d v(b.x - a.x, b.y - a.y);
            if (b.y < a.y) v = -v;
            const double th = std::atan2(v.y, v.x);
            n1 = {std::cos(th + CV_PI / 2), std::sin(th + CV_PI / 2)};
            n2 = {std::cos(th - CV_PI / 2), std::sin(th - CV_PI / 2)};
        }
    }
    static cv::Point move(cv::Point p, cv::Point2d n, double len) {
        return cv::Point(static_cast<int>(p.x + n.x * len), static_cast<int>(p.y + n.y * len));
    }

    static bool segmentsCross(cv::Point a, cv::Point b, cv::Point c, cv::Point e) {
        auto orient = [](cv::Point p, cv::Point q, cv::Point r) {
            const long long v = static_cast<long long>(q.x - p.x) * (r.y - p.y) - static_cast<long long>(q.y - p.y) * (r.x - p.x);
            return (v > 0) - (v < 0);
        };
        const int o1 = orient(a, b, c), o2 = orient(a, b, e), o3 = orient(c, e, a), o4 = orient(c, e, b);
        // Proper crossings only: touching does not count.
        return o1 * o2 < 0 && o3 * o4 < 0;
    }
    static bool quadsCross(const cv::Point* A, const cv::Point* B) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (segmentsCross(A[i], A[(i + 1) % 4], B[j], B[(j + 1) % 4])) return true;
        return false;
    }

    // Tries the block q -> r against `poly`; appends it when taken.
    bool tryBlock(cv::Point q, cv::Point r, const std::vector<cv::Point>& poly) {
        cv::Point2d n1, n2;
        normals(q, r, n1, n2);
        auto test = [&](cv::Point p) { return cv::pointPolygonTest(poly, cv::Point2f(p), false); };
        const double s1 = test(move(q, n1, 5)) + test(move(r, n1, 5));
        const double s2 = test(move(q, n2, 5)) + test(move(r, n2, 5));
        const bool side2 = hole ? s1 < s2 : s1 > s2;
        const cv::Point2d n = side2 ? n2 : n1;
        const cv::Point q2 = move(q, n, T), r2 = move(r, n, T);
        std::vector<cv::Point>& on = hole ? offset : line;
        std::vector<cv::Point>& off = hole ? line : offset;
        if (!first && on.size() >= 2 && off.size() >= 2) {
            const cv::Point prev[4] = {on[on.size() - 2], on.back(), off.back(), off[off.size() - 2]};
            const cv::Point cur[4] = {q, r, r2, q2};
            if (quadsCross(prev, cur)) return false;
        }
        first = false;
        on.push_back(q);
        on.push_back(r);
        off.push_back(q2);
        off.push_back(r2);
        return true;
    }

    static cv::Point along(cv::Point from, cv::Point to, double L, int d) {
        return cv::Point(static_cast<int>(from.x + (to.x - from.x) * static_cast<double>(d) / L),
                         static_cast<int>(from.y + (to.y - from.y) * static_cast<double>(d) / L));
    }

    int walk() {
        const int n = static_cast<int>(smooth.size());
        if (n < 2) return 0;
        cv::Point c = smooth[0];
        int ref = 0;  // index of the last reference point
        int k = 1;
        // A walk that keeps stepping back (new starts found behind the
        // current point) is cut off rather than left to run forever.
        long long steps = 0;
        const long long limit = 64LL * n * n + 1024;
        while (k <= n) {
            if (++steps > limit) return 1;
            const cv::Point pk = smooth[k % n];
            const int L = static_cast<int>(std::hypot(pk.x - c.x, pk.y - c.y));
            if (sameEdge(pk, c) || (L < d && onBorder(pk))) {
                c = pk;
                ref = k;
                ++k;
                continue;
            }
            if (L < d) {
                ++k;
                continue;
            }
            const int m = L / d;
            bool refused = false;
            cv::Point refused_start;
            int laid = 0;
            const cv::Point start = c;
            for (int b = 0; b < m; ++b) {
                const cv::Point q = b == 0 ? start : c;
                // Every block has the direction and length of the first.
                const cv::Point r(static_cast<int>(q.x + (pk.x - start.x) * static_cast<double>(d) / L),
                                  static_cast<int>(q.y + (pk.y - start.y) * static_cast<double>(d) / L));
                std::vector<cv::Point> poly = smooth;
                poly.insert(poly.begin() + std::min(k, n), q);
                if (!tryBlock(q, r, poly)) {
                    refused = true;
                    refused_start = q;
                    break;
                }
                c = r;
                ++laid;
            }
            if (!refused) {
                ref = k;
                ++k;
                continue;
            }
            int cur = k;
            if (laid > 0) {
                int best = ref;
                double bd = 1e300;
                for (int i = ref; i <= k; ++i) {
                    const cv::Point p = smooth[i % n];
                    const double dd = std::hypot(p.x - refused_start.x, p.y - refused_start.y);
                    if (dd < bd) {
                        bd = dd;
                        best = i;
                    }
                }
                const cv::Point nearest = smooth[best % n];
                c = cv::Point((refused_start.x + nearest.x) / 2, (refused_start.y + nearest.y) / 2);
                cur = best;
            }
            // Search a new start that lays a block without crossing.
            bool resumed = false;
            for (int i = cur; i <= n && !resumed; ++i) {
                const cv::Point pi = smooth[i % n];
                const int D = std::max(std::abs(pi.x - c.x), std::abs(pi.y - c.y));
                if (D == 0) {
                    c = pi;
                    continue;
                }
                for (int j = 1; j <= D && !resumed; ++j) {
                    const cv::Point p(c.x + j * (pi.x - c.x) / D, c.y + j * (pi.y - c.y) / D);
                    for (int t = i + 1; t <= n; ++t) {
                        const cv::Point P = smooth[t % n];
                        const double LP = std::hypot(P.x - p.x, P.y - p.y);
                        if (LP < d) {
                            if (!onBorder(P)) continue;
                            c = P;
                            k = t + 1;
                            ref = t;
                            resumed = true;
                            break;
                        }
                        std::vector<cv::Point> poly = smooth;
                        const cv::Point end = along(p, P, LP, d);
                        // The polygon as it would run with this block: the
                        // current point moved to the candidate, the points up
                        // to P drawn onto the block's end.
                        poly[cur % n] = p;
                        for (int u = cur + 1; u < t; ++u) poly[u % n] = end;
                        if (tryBlock(p, end, poly)) {
                            c = end;
                            k = t;
                            ref = i;
                            resumed = true;
                        }
                        break;
                    }
                }
                if (!resumed) {
                    c = pi;
                    cur = i;
                }
            }
            if (!resumed) return 0;
        }
        return 0;
    }
};

}  // namespace

int GetBlockContour(const std::vector<std::vector<cv::Point>>& contours, const std::vector<cv::Vec4i>& hierarchy,
                    int W, int H, int b, int d, int T, double s, int o, BlockOutlines& out) {
    out.inner.clear();
    out.outer.clear();
    const int m = static_cast<int>(std::lround(s)) + 1;
    for (size_t ci = 0; ci < contours.size(); ++ci) {
        const std::vector<cv::Point>& c = contours[ci];
        if (c.size() < 2) continue;
        const bool hole = hierarchy[ci][3] != -1;
        if (hole) {
            if (c.size() < 3) continue;
            std::vector<cv::Point> fit;
            if (c.size() >= 5) {
                fit = c;
            } else {
                for (size_t i = 0; i + 1 < c.size(); ++i) {
                    fit.push_back(c[i]);
                    fit.push_back((c[i] + c[i + 1]) / 2);
                }
                fit.push_back(c.back());
            }
            const cv::RotatedRect e = cv::fitEllipse(fit);
            if (std::min(e.size.width, e.size.height) < 2 * o + 5) continue;
        }
        std::vector<cv::Point> scaled;
        for (const cv::Point& p : c) {
            int x = static_cast<int>(std::lround(s * p.x)), y = static_cast<int>(std::lround(s * p.y));
            if (x + m + 1 >= W) x = W - 1;
            if (x <= m) x = 0;
            if (y + m + 1 >= H) y = H - 1;
            if (y <= m) y = 0;
            scaled.emplace_back(x, y);
        }
        std::vector<cv::Point> poly;
        cv::approxPolyDP(scaled, poly, 3.0, true);
        if (poly.size() < 2) continue;
        // Start at the lowest vertex (leftmost along the bottom band), so the
        // walk begins where a person meets the bottom of the frame.
        int best = 0;
        cv::Point bp(poly[0].x, 0);
        for (int i = 0; i < static_cast<int>(poly.size()); ++i) {
            const cv::Point v = poly[i];
            bool take;
            if (v.y > H - b) {
                double dir = std::atan2(static_cast<double>(bp.y - v.y), static_cast<double>(v.x - bp.x)) * 180.0 / CV_PI;
                if (dir < 0) dir += 360;
                take = v.x < bp.x || (dir > 175 && dir < 275);
            } else {
                take = v.y > bp.y || (v.y == bp.y && v.x < bp.x);
            }
            if (take) {
                best = i;
                bp = v;
            }
        }
        std::vector<cv::Point> rewritten;
        const int n = static_cast<int>(poly.size());
        for (int i = 0; i < n; ++i) rewritten.push_back(poly[(best - i + n) % n]);
        Walker w{W, H, d, T, hole, SmoothCurve(rewritten, W - 0.5, H - 0.5), {}, {}, true};
        const int rc = w.walk();
        if (rc != 0) return rc;
        if (w.line.empty()) continue;
        out.inner.push_back(w.line);
        out.outer.push_back(w.offset);
    }
    return 0;
}

}  // namespace contour
}  // namespace matting
}  // namespace vorpa
