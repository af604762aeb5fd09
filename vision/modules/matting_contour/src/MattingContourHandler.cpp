#include "vision/modules/matting_contour/src/MattingContourHandler.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/matting_contour/src/BlockContour.h"
#include "vision/modules/matting_contour/src/BodyKeyPoints.h"

namespace vorpa {
namespace matting {
namespace contour {

namespace {

constexpr double kEps = 2.220446049250313e-16;
constexpr int kKeyPoints = 21;

double dist(const cv::Point2d& a, const cv::Point2d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Direction of a line in whole degrees, folded into [0, 180).
int foldedDegrees(const cv::Point& a, const cv::Point& b) {
    int deg = static_cast<int>(std::atan2(static_cast<double>(b.y - a.y), static_cast<double>(b.x - a.x)) * 180.0 /
                               CV_PI);
    if (deg < 0) deg += 180;
    return deg % 180;
}

// Where the lines through (a1, a2) and (b1, b2) meet; false when they meet
// at less than 16 degrees (nearly parallel).
bool lineCrossing(const cv::Point& a1, const cv::Point& a2, const cv::Point& b1, const cv::Point& b2,
                  cv::Point& out) {
    const int angle = std::abs(foldedDegrees(a1, a2) - foldedDegrees(b1, b2));
    if (angle < 16 || angle > 164) return false;
    auto slope = [](const cv::Point& p, const cv::Point& q) {
        return q.x == p.x ? 10000.0 : static_cast<double>(q.y - p.y) / (q.x - p.x);
    };
    const double k1 = slope(a1, a2), k2 = slope(b1, b2);
    if (k1 == k2) return false;
    const double x = (k1 * a1.x - k2 * b1.x + b1.y - a1.y) / (k1 - k2);
    const double y = k1 * (x - a1.x) + a1.y;
    out = cv::Point(static_cast<int>(x), static_cast<int>(y));
    return true;
}

}  // namespace

std::vector<cv::Point> SmoothCurve(const std::vector<cv::Point>& P, double xmax, double ymax) {
    std::vector<cv::Point> out;
    const int n = static_cast<int>(P.size());
    if (n == 0) return out;
    out.push_back(P[0]);
    for (int j = 0; j + 1 < n; ++j) {
        const cv::Point2d A = P[(j - 1 + n) % n], B = P[j], C = P[j + 1], D = P[(j + 2) % n];
        const double ab = dist(B, A), bc = dist(C, B), cd = dist(D, C);
        // Repeated points would divide 0 by 0; they take no bend.
        const double l = (bc + ab) > 0 ? ab / (bc + ab) : 0.0;
        const double t = (cd + bc) > 0 ? bc / (cd + bc) : 0.0;
        const cv::Point2d K1 = B + (1.0 - l) * (C - A) * 0.5;
        const cv::Point2d K2 = C + t * (B - D) * 0.5;
        const int k = std::min(static_cast<int>(0.2 * bc), 3);
        if (k > 0) {
            // Forward differences of the cubic at steps of 1 / (k + 1).
            const double h = 1.0 / (k + 1);
            const cv::Point2d a = -B + 3.0 * K1 - 3.0 * K2 + C;
            const cv::Point2d b = 3.0 * (B - 2.0 * K1 + K2);
            const cv::Point2d c = 3.0 * (K1 - B);
            cv::Point2d f = B;
            cv::Point2d df = a * (h * h * h) + b * (h * h) + c * h;
            cv::Point2d d2f = a * (6.0 * h * h * h) + b * (2.0 * h * h);
            const cv::Point2d d3f = a * (6.0 * h * h * h);
            bool left = false;
            for (int i = 1; i <= k; ++i) {
                f += df;
                df += d2f;
                d2f += d3f;
                if (f.x < 0 || f.x > xmax || f.y < 0 || f.y > ymax) {
                    out.emplace_back(static_cast<int>(std::min(std::max(f.x, 0.0), xmax)),
                                     static_cast<int>(std::min(std::max(f.y, 0.0), ymax)));
                    left = true;
                    break;
                }
                out.emplace_back(static_cast<int>(f.x), static_cast<int>(f.y));
            }
            (void)left;
        }
        out.push_back(P[j + 1]);
    }
    return out;
}

int MattingContourHandler::SetParam(int type, float ratio) {
    contour_type = type;
    stable_ratio = ratio;
    if (type != last_contour_type) {
        skeleton_indices.clear();
        key_point_lists.clear();
    }
    last_contour_type = type;
    if (type < 0 || type > 2 || !(ratio >= 0.0f && ratio <= 1.0f)) return VORPA_ERR_INVALID_ARG;
    return VORPA_OK;
}

void MattingContourHandler::FreeResult() {
    m_items.clear();
    m_points.clear();
    m_keys.clear();
}

int MattingContourHandler::RecombConsWithGapLens(const std::vector<std::vector<cv::Point>>& contours,
                                                 const std::vector<cv::Vec4i>& hierarchy, int W, int H, int d,
                                                 int o, double s) {
    inner.clear();
    // Without a thickness there is no band to draw and no hole rule.
    if (o < 1 || W < 1 || H < 1 || d < 1) return -1;
    binary_mask = cv::Mat::zeros(H, W, CV_8U);
    hole_mask = cv::Mat(H, W, CV_8U, cv::Scalar(255));
    region_mask = cv::Mat::zeros(H, W, CV_8U);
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
        scaled.reserve(c.size());
        for (const cv::Point& p : c) {
            int x = static_cast<int>(std::lround(s * p.x)), y = static_cast<int>(std::lround(s * p.y));
            if (x + m + 1 >= W) x = W - 1;
            if (x <= m) x = 0;
            if (y + m + 1 >= H) y = H - 1;
            if (y <= m) y = 0;
            scaled.emplace_back(x, y);
        }
        std::vector<cv::Point> simple;
        cv::approxPolyDP(scaled, simple, 3.0, true);
        const std::vector<cv::Point> smooth = SmoothCurve(simple, W - 0.5, H - 0.5);
        if (smooth.empty()) continue;
        std::vector<cv::Point> emitted;
        cv::Point r = smooth[0];
        auto visit = [&](const cv::Point& q) {
            const double L = dist(r, q);
            if (static_cast<int>(L) >= d) {
                const int count = static_cast<int>(L / d);
                const cv::Point r0 = r;
                for (int k = 1; k <= count; ++k) {
                    const double f = k * d / L;
                    emitted.emplace_back(static_cast<int>(r0.x + f * (q.x - r0.x)),
                                         static_cast<int>(r0.y + f * (q.y - r0.y)));
                }
                r = emitted.back();
            }
            const bool inside = q.x > 1 && q.x < W - 2 && q.y > 1 && q.y < H - 2;
            if (!inside && q.x != r.x && q.y != r.y) {
                emitted.push_back(q);
                r = q;
            }
        };
        for (size_t i = 1; i < smooth.size(); ++i) visit(smooth[i]);
        visit(smooth[0]);
        if (emitted.size() >= 2 && emitted.front() == emitted.back()) emitted.pop_back();
        if (emitted.size() < 2) continue;
        inner.push_back(emitted);
        const std::vector<std::vector<cv::Point>> one = {emitted};
        if (hole)
            cv::fillPoly(hole_mask, one, cv::Scalar(0));
        else
            cv::fillPoly(region_mask, one, cv::Scalar(255));
    }
    cv::bitwise_and(hole_mask, region_mask, binary_mask);
    return 0;
}

int MattingContourHandler::GetOutterCons(int T, int W, int H) {
    outer.clear();
    if (T < 1) return VORPA_ERR_INVALID_ARG;
    if (binary_mask.empty() || binary_mask.type() != CV_8U || binary_mask.cols != W || binary_mask.rows != H)
        return 1;
    auto probe = [&](const cv::Point& p, bool& outside) -> int {
        outside = p.x < 0 || p.y < 0 || p.x >= W || p.y >= H;
        return outside ? 0 : binary_mask.at<unsigned char>(p.y, p.x);
    };
    auto fg = [&](const cv::Point& p) { return p.x >= 0 && p.y >= 0 && p.x < W && p.y < H && binary_mask.at<unsigned char>(p.y, p.x) != 0; };
    for (const std::vector<cv::Point>& P : inner) {
        const int n = static_cast<int>(P.size());
        std::vector<cv::Point> out;
        if (n < 2) {
            outer.push_back(out);
            continue;
        }
        int prev_side = 1;
        cv::Point prev_a, prev_b;
        for (int m = 0; m <= n; ++m) {
            const cv::Point a = P[m % n], b = P[(m + 1) % n];
            cv::Point2d n1, n2;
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
            auto at = [](const cv::Point& p, const cv::Point2d& nv, double len) {
                return cv::Point(static_cast<int>(p.x + nv.x * len), static_cast<int>(p.y + nv.y * len));
            };
            const cv::Point oa1 = at(a, n1, T), oa2 = at(a, n2, T), ob1 = at(b, n1, T), ob2 = at(b, n2, T);
            const cv::Point pa1 = at(a, n1, 5), pa2 = at(a, n2, 5), pb1 = at(b, n1, 5), pb2 = at(b, n2, 5);
            bool o1, o2, o3, o4;
            const int va1 = probe(pa1, o1), va2 = probe(pa2, o2), vb1 = probe(pb1, o3), vb2 = probe(pb2, o4);
            cv::Point sa, sb;
            if (va1 != va2 && vb1 != vb2) {
                sa = va1 == 255 ? oa2 : oa1;
                const bool end_side2 = vb1 == 255;
                sb = end_side2 ? ob2 : ob1;
                prev_side = end_side2 ? 2 : 1;
            } else {
                auto count = [&](const cv::Point& from, const cv::Point2d& nv) {
                    int c = 0;
                    for (int i = 1; i <= 5; ++i)
                        if (fg(at(from, nv, 5 * 0.2 * i))) ++c;
                    return c;
                };
                const int c1 = count(a, n1) + count(b, n1), c2 = count(a, n2) + count(b, n2);
                int side;
                if (c1 < c2)
                    side = 1;
                else if (c2 < c1)
                    side = 2;
                else if (m == 0)
                    side = va1 == 0 ? 1 : 2;
                else
                    side = prev_side;
                prev_side = side;
                sa = side == 1 ? oa1 : oa2;
                sb = side == 1 ? ob1 : ob2;
            }
            if (m == 0) {
                out.push_back(sa);
                out.push_back(sb);
            } else {
                cv::Point x;
                if (m < n) {
                    if (lineCrossing(prev_a, prev_b, sa, sb, x)) out.back() = x;
                    if (m < n - 1) out.push_back(sb);
                } else if (lineCrossing(prev_a, prev_b, sa, sb, x)) {
                    out.front() = x;
                }
            }
            prev_a = sa;
            prev_b = sb;
        }
        outer.push_back(out);
    }
    return 0;
}

void MattingContourHandler::RemoveEdges(int c, int W, int H, std::vector<std::vector<cv::Point>>& strips) const {
    for (size_t s = 0; s < inner.size() && s < outer.size(); ++s) {
        const std::vector<cv::Point>& in = inner[s];
        const std::vector<cv::Point>& out = outer[s];
        const int n = static_cast<int>(std::min(in.size(), out.size()));
        if (in.size() < 3 || out.size() < 3) continue;
        auto near = [&](const cv::Point& p) { return p.x < c || p.y < c || p.x + c >= W || p.y + c >= H; };
        auto border = [&](int k) { return near(in[k]) && near(out[k]); };
        std::vector<int> mark(n, 0);
        auto walk = [&](int from, int to, int step) {
            int counter = border(0) ? 1 : 0;
            bool any = false;
            for (int k = from; step > 0 ? k <= to : k >= to; k += step) {
                if (border(k)) {
                    mark[k] = counter > 0 ? 1 : 0;
                    any = any || mark[k] == 1;
                    ++counter;
                } else {
                    mark[k] = 0;
                    counter = 0;
                }
            }
            return any;
        };
        const bool fwd = walk(1, n - 1, 1);
        const bool bwd = walk(n - 1, 2, -1);
        auto pair = [&](std::vector<cv::Point>& strip, int k) {
            strip.push_back(out[k]);
            strip.push_back(in[k]);
        };
        if (!fwd && !bwd) {
            std::vector<cv::Point> strip;
            for (int k = 0; k < n; ++k) pair(strip, k);
            if (out[n - 1] != out[0]) pair(strip, 0);
            strips.push_back(strip);
        } else if (fwd != bwd) {
            std::vector<cv::Point> strip;
            for (int k = 0; k < n; ++k) pair(strip, k);
            strips.push_back(strip);
        } else {
            int start = 0;
            for (int k = 1; k < n; ++k)
                if (mark[k] < mark[k - 1]) {
                    start = k;
                    break;
                }
            std::vector<cv::Point> piece;
            auto flush = [&]() {
                if (piece.size() >= 4) strips.push_back(piece);
                piece.clear();
            };
            for (int i = 0; i < n; ++i) {
                const int k = (start + i) % n;
                if (mark[k] == 0)
                    pair(piece, k);
                else
                    flush();
            }
            flush();
        }
    }
}

int MattingContourHandler::BuildStrips(std::vector<std::vector<cv::Point>>& strips) const {
    if (inner.size() != outer.size()) return 1;
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i].size() != outer[i].size()) return 1;
        std::vector<cv::Point> strip;
        for (size_t k = 0; k < inner[i].size(); ++k) {
            if (contour_type == 2) {
                strip.push_back(inner[i][k]);
                strip.push_back(outer[i][k]);
            } else {
                strip.push_back(outer[i][k]);
                strip.push_back(inner[i][k]);
            }
        }
        strips.push_back(strip);
    }
    return 0;
}

int MattingContourHandler::SetRet(const std::vector<std::vector<cv::Point>>& strips, MattingContourResult& result) {
    if (strips.empty()) return VORPA_OK;
    if (skeleton_indices.size() != strips.size() || key_point_lists.size() != strips.size()) return 1;
    m_points.resize(strips.size());
    m_keys.resize(strips.size());
    m_items.resize(strips.size());
    for (size_t i = 0; i < strips.size(); ++i) {
        if (key_point_lists[i].size() != static_cast<size_t>(kKeyPoints)) {
            FreeResult();
            return 1;
        }
        m_points[i].clear();
        for (const cv::Point& p : strips[i]) {
            m_points[i].push_back(static_cast<float>(p.x));
            m_points[i].push_back(static_cast<float>(p.y));
        }
        m_keys[i].assign(key_point_lists[i].begin(), key_point_lists[i].end());
        m_items[i] = MattingContourItem{m_points[i].data(), static_cast<int32_t>(strips[i].size()), skeleton_indices[i],
                                        m_keys[i].data(), kKeyPoints};
    }
    result.items = m_items.data();
    result.count = static_cast<int32_t>(m_items.size());
    return VORPA_OK;
}

int MattingContourHandler::GetContour(const MattingContourArgs& args, MattingContourResult& result) {
    FreeResult();
    result.items = nullptr;
    result.count = 0;
    if (args.density < 2) return VORPA_ERR_INVALID_ARG;
    const cv::Mat mask(args.mask_height, args.mask_width, CV_8U, const_cast<unsigned char*>(args.mask));
    const int W = args.contour_width, H = args.contour_height;

    if (contour_type == 1 || contour_type == 2) {
        if (!cached_mask.empty() && cached_mask.size() == mask.size() && cached_type == contour_type &&
            cached_width == W && cached_height == H) {
            cv::Mat both;
            cv::bitwise_and(cached_mask, mask, both);
            const double I = cv::countNonZero(both), C = cv::countNonZero(cached_mask), N = cv::countNonZero(mask);
            if (I / (C + kEps) >= stable_ratio && I / (N + kEps) >= stable_ratio) {
                std::vector<std::vector<cv::Point>> strips;
                if (BuildStrips(strips) != 0) return 1;
                if (strips.empty()) return VORPA_OK;
                if (skeleton_indices.size() != strips.size() || key_point_lists.size() != strips.size()) return 1;
                return SetRet(strips, result);
            }
        }
        mask.copyTo(cached_mask);
        cached_width = W;
        cached_height = H;
        cached_type = contour_type;
    }

    const double s = std::max(W, H) / 320.0;
    const cv::Size work(static_cast<int>(W / s), static_cast<int>(H / s));
    cv::resize(mask, working_mask, work, 0, 0, cv::INTER_LINEAR);
    cv::threshold(working_mask, binary_mask, contour_type == 2 ? 0 : 204, 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(binary_mask, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);
    cv::resize(binary_mask, binary_mask, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
    const int o = static_cast<int>(std::floor(args.contour_thickness / s));

    std::vector<std::vector<cv::Point>> strips;
    if (contour_type == 1) {
        BlockOutlines blocks;
        if (GetBlockContour(contours, hierarchy, W, H, std::max(5, args.contour_thickness / 10), args.density,
                            args.contour_thickness, s, o, blocks) != 0)
            return VORPA_ERR_EMPTY;
        inner = blocks.inner;
        outer = blocks.outer;
        if (BuildStrips(strips) != 0) return 1;
        skeleton_indices.assign(strips.size(), -1);
        key_point_lists.assign(strips.size(), std::vector<int>(kKeyPoints, -1));
    } else if (contour_type == 0 || contour_type == 2) {
        inner.clear();
        outer.clear();
        skeleton_indices.clear();
        key_point_lists.clear();
        if (RecombConsWithGapLens(contours, hierarchy, W, H, args.density, o, s) != 0) return VORPA_ERR_EMPTY;
        if (contour_type == 0) {
            const int rc = GetOutterCons(args.contour_thickness, W, H);
            if (rc != 0) return rc;
            RemoveEdges(5, W, H, strips);
            skeleton_indices.assign(strips.size(), -1);
            key_point_lists.assign(strips.size(), std::vector<int>(kKeyPoints, -1));
        } else {
            skeleton_indices.assign(inner.size(), -1);
            key_point_lists.assign(inner.size(), std::vector<int>(kKeyPoints, -1));
            int named = -1;
            std::vector<int> slots;
            if (args.person_count == 1 && args.skeletons)
                named = GetSkeletonKeyPt(args.skeletons, inner, W, H, args.density, slots);
            const int rc = GetOutterCons(args.contour_thickness, W, H);
            if (rc != 0 || inner.size() != outer.size()) return 1;
            if (BuildStrips(strips) != 0) return 1;
            if (named >= 0) {
                // Strips hold (inner, outer) pairs: an outline index k is
                // the strip's point 2k.
                for (int& k : slots)
                    if (k >= 0) k *= 2;
                skeleton_indices[named] = 0;
                key_point_lists[named] = slots;
            }
        }
    } else {
        return VORPA_OK;
    }
    return SetRet(strips, result);
}

}  // namespace contour
}  // namespace matting
}  // namespace vorpa
