#include "vision/modules/matting_contour/src/BodyKeyPoints.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <opencv2/imgproc.hpp>

namespace vorpa {
namespace matting {
namespace contour {

namespace {

constexpr double kPi = CV_PI;

enum Joint {
    kNose, kNeck, kRShoulder, kRElbow, kRWrist, kLShoulder, kLElbow, kLWrist, kRHip, kRKnee, kRAnkle, kLHip, kLKnee,
    kLAnkle, kREye, kLEye, kREar, kLEar
};

cv::Point2f P(const AIKeypoint& k) { return {k.x, k.y}; }
double len(cv::Point2f v) { return std::hypot(v.x, v.y); }

// Direction in image coordinates, folded into [0, 2 pi).
double folded(cv::Point2f from, cv::Point2f to) {
    double a = std::atan2(to.y - from.y, to.x - from.x);
    if (a < 0) a += 2 * kPi;
    return a;
}
// Direction with the y axis pointing up, folded.
double foldedUp(cv::Point2f from, cv::Point2f to) {
    double a = std::atan2(-(to.y - from.y), to.x - from.x);
    if (a < 0) a += 2 * kPi;
    return a;
}
// Difference of two directions across the wrap, in [0, pi].
double angleBetween(double a, double b) {
    double d = std::fabs(a - b);
    d = std::fmod(d, 2 * kPi);
    return d > kPi ? 2 * kPi - d : d;
}
int wholeDegrees180(cv::Point2f a, cv::Point2f b) {
    int deg = static_cast<int>(std::atan2(b.y - a.y, b.x - a.x) * 180.0 / kPi);
    if (deg < 0) deg += 180;
    return deg % 180;
}
double slope(cv::Point2f a, cv::Point2f b) { return b.x == a.x ? 10000.0 : (b.y - a.y) / static_cast<double>(b.x - a.x); }

}  // namespace

std::vector<CrossPt> GetCrossPtInfo(const std::vector<cv::Point>& outline, cv::Point2f s, cv::Point2f e, int ext) {
    std::vector<CrossPt> out;
    const int n = static_cast<int>(outline.size());
    if (n < 2 || (s.x == e.x && s.y == e.y)) return out;
    const int line_deg = wholeDegrees180(s, e);
    const double k1 = slope(s, e);
    for (int j = 0; j < n; ++j) {
        const cv::Point a = outline[j], b = outline[(j + 1) % n];
        const int dx = b.x - a.x, dy = b.y - a.y;
        const int lmax = std::max(std::abs(dx), std::abs(dy));
        if (lmax == 0) continue;
        const double ux = static_cast<double>(dx) / lmax, uy = static_cast<double>(dy) / lmax;
        const cv::Point a2(static_cast<int>(a.x - ext * ux), static_cast<int>(a.y - ext * uy));
        const cv::Point b2(static_cast<int>(b.x + ext * ux), static_cast<int>(b.y + ext * uy));
        const int angle = std::abs(line_deg - wholeDegrees180(a2, b2));
        if (angle < 16 || angle > 164) continue;
        const double k2 = slope(a2, b2);
        if (k1 == k2) continue;
        const double x = (k1 * s.x - k2 * a2.x + a2.y - s.y) / (k1 - k2);
        const double y = k1 * (x - s.x) + s.y;
        // Rounded, not truncated: a vertical side's crossing computed with
        // the steep stand-in slope lands a hair left or right of the side,
        // and truncating would lose it whenever the side runs upward.
        const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
        if (ix < std::min(a2.x, b2.x) || ix > std::max(a2.x, b2.x) || iy < std::min(a2.y, b2.y) ||
            iy > std::max(a2.y, b2.y))
            continue;
        // On the segment's own line within a pixel.
        bool on;
        if (std::abs(k2) <= 1.0) {
            const int ly = static_cast<int>(k2 * (ix - a2.x) + a2.y);
            on = iy == ly || iy == ly - 1;
        } else {
            const int lx = a2.x + static_cast<int>((iy - a2.y) / k2);
            on = ix == lx || ix == lx - 1;
        }
        if (!on) continue;
        const double ds = std::hypot(ix - a2.x, iy - a2.y), de = std::hypot(ix - b2.x, iy - b2.y);
        out.push_back({ds < de ? j : (j + 1) % n, cv::Point2f(static_cast<float>(x), static_cast<float>(y))});
    }
    return out;
}

int GetSkeletonKeyPt(const AIKeypoint* J, const std::vector<std::vector<cv::Point>>& outlines, int W, int H,
                     int density, std::vector<int>& slots) {
    slots.assign(21, -1);
    auto seen = [&](int j) { return J[j].is_detect != 0; };
    const int e = density / 2;
    const double diag = std::sqrt(static_cast<double>(W) * W + static_cast<double>(H) * H);

    cv::Point2f head(-1, -1), neck(-1, -1);
    if (seen(kNose))
        head = P(J[kNose]);
    else if (seen(kREye) && seen(kLEye))
        head = (P(J[kREye]) + P(J[kLEye])) * 0.5f;
    if (seen(kNeck))
        neck = P(J[kNeck]);
    else if (seen(kRShoulder) && seen(kLShoulder))
        neck = (P(J[kRShoulder]) + P(J[kLShoulder])) * 0.5f;
    if ((head.x < 0 || head.y < 0) && (neck.x < 0 || neck.y < 0)) return -1;

    auto choose = [&](cv::Point2f anchor) {
        int choice = -1;
        double o = 2 * diag;
        for (size_t i = 0; i < outlines.size(); ++i) {
            if (outlines[i].size() < 3) continue;
            const double h = cv::pointPolygonTest(outlines[i], anchor, true);
            if ((h <= 0 && (o > 1.5 * diag || h > o)) || o < 0 || (h > 0 && h < o)) {
                choice = static_cast<int>(i);
                o = h;
            }
        }
        return choice;
    };
    const int hc = choose(head), nc = choose(neck);
    if (hc < 0 || hc != nc) return -1;
    const std::vector<cv::Point>& O = outlines[hc];
    auto pt = [&](int idx) { return cv::Point2f(static_cast<float>(O[idx].x), static_cast<float>(O[idx].y)); };

    // The outline point of a crossing nearest to (or farthest from) `from`
    // within 45 degrees of `dir` and inside (lo, hi) of distance.
    auto pick = [&](const std::vector<CrossPt>& xs, cv::Point2f from, double dir, double lo, double hi, bool farthest) {
        int best = -1;
        double bd = farthest ? -1.0 : 1e300;
        for (const CrossPt& c : xs) {
            const cv::Point2f q = pt(c.index);
            const double dd = len(q - from);
            if (dd <= lo || dd >= hi) continue;
            if (angleBetween(folded(from, q), dir) > kPi / 4) continue;
            if (farthest ? dd > bd : dd < bd) {
                bd = dd;
                best = c.index;
            }
        }
        return best;
    };
    auto fill = [&](int slot, int idx) {
        if (slots[slot] < 0 && idx >= 0) slots[slot] = idx;
    };

    // Top of the head.
    if (seen(kREye)) {
        cv::Point2f R, M;
        bool ok = false;
        if (seen(kLEye)) {
            const cv::Point2f re = P(J[kREye]), le = P(J[kLEye]), nose = P(J[kNose]);
            if (re.x >= 0 && le.x >= 0) {
                R = nose;
                M = (re + le) * 0.5f;
                if (angleBetween(folded(nose, re), folded(nose, le)) > 30.0 * kPi / 180) {
                    const cv::Point2f u = (le - re) * static_cast<float>(1.0 / std::max(len(le - re), 1e-9));
                    M = re + u * (u.dot(nose - re));
                }
                ok = true;
            }
        } else if (seen(kNose) && seen(kREar)) {
            const cv::Point2f re = P(J[kREye]), ear = P(J[kREar]), nose = P(J[kNose]);
            if (re.x >= 0 && ear.x >= 0 && len(ear - re) > 0) {
                M = (re + ear) * 0.5f;
                const cv::Point2f u = (ear - re) * static_cast<float>(1.0 / len(ear - re));
                R = nose + u * (u.dot(M - nose));
                ok = true;
            }
        }
        if (ok && len(M - R) > 0) {
            const std::vector<CrossPt> xs = GetCrossPtInfo(O, R, M, e);
            fill(0, pick(xs, R, folded(R, M), 1.5 * len(M - R), 1e300, false));
        }
    }

    // Second head search along the body axis, and the crotch.
    if (seen(kNeck) && seen(kNose) &&
        ((seen(kRShoulder) && seen(kLShoulder)) || (seen(kRHip) && seen(kLHip)))) {
        const bool shoulders = seen(kRShoulder) && seen(kLShoulder);
        const cv::Point2f r = P(J[shoulders ? kRShoulder : kRHip]), l = P(J[shoulders ? kLShoulder : kLHip]);
        const double phi = std::atan2(l.y - r.y, l.x - r.x) * 180.0 / kPi;
        double o = phi + 90;
        if (o < 0) o += 360;
        const double t = phi + 270;
        const cv::Point2f nk = P(J[kNeck]), ns = P(J[kNose]);
        const double C = folded(nk, ns) * 180.0 / kPi;
        const double head_side = std::fabs(C - o) < std::fabs(C - t) ? o : t;
        double body_side = head_side == o ? t : o;
        const bool legs = seen(kRHip) && seen(kLHip) && seen(kRKnee) && seen(kLKnee);
        cv::Point2f s0 = nk, s1;
        if (legs) {
            const cv::Point2f hips = (P(J[kRHip]) + P(J[kLHip])) * 0.5f, knees = (P(J[kRKnee]) + P(J[kLKnee])) * 0.5f;
            s0 = hips;
            s1 = knees;
            body_side = folded(hips, knees) * 180.0 / kPi;
        } else {
            const double b = body_side * kPi / 180;
            s1 = nk + cv::Point2f(static_cast<float>(50 * std::cos(b)), static_cast<float>(50 * std::sin(b)));
        }
        const double nn = len(ns - nk);
        std::vector<cv::Point> quad;
        double uncovered = 0.0;
        if (legs) {
            for (int j : {kLKnee, kRKnee, kRHip, kLHip})
                quad.emplace_back(static_cast<int>(J[j].x), static_cast<int>(J[j].y));
            cv::Mat body = cv::Mat::zeros(H, W, CV_8U), q = cv::Mat::zeros(H, W, CV_8U);
            cv::fillPoly(body, outlines, cv::Scalar(255));
            cv::fillPoly(q, std::vector<std::vector<cv::Point>>{quad}, cv::Scalar(255));
            const double area = cv::countNonZero(q);
            cv::Mat left = q & ~body;
            uncovered = area > 0 ? cv::countNonZero(left) / area : 0.0;
        }
        const bool covered = !legs || uncovered < 0.1;
        const double hs = head_side * kPi / 180, bs = body_side * kPi / 180;
        int head_cand = -1, crotch_cand = -1;
        double hd = 1e300, cd = 1e300;
        for (const CrossPt& c : GetCrossPtInfo(O, s0, s1, e)) {
            const cv::Point2f q = pt(c.index);
            const double dd = len(q - nk);
            const double dir = folded(nk, q);
            if (dd > nn && angleBetween(dir, hs) <= kPi / 4 && dd < hd) {
                hd = dd;
                head_cand = c.index;
            }
            if (legs && dd > nn && angleBetween(dir, bs) <= kPi / 4 && dd < cd &&
                cv::pointPolygonTest(quad, c.point, false) > 0) {
                cd = dd;
                crotch_cand = c.index;
            }
            const bool hold = slots[0] < 0 && head_cand >= 0 && covered;
            fill(0, head_cand);
            if (!hold && crotch_cand >= 0) slots[13] = crotch_cand;
        }
    }

    // Hip sides.
    if (seen(kRHip) && seen(kLHip)) {
        const cv::Point2f lh = P(J[kLHip]), rh = P(J[kRHip]);
        const std::vector<CrossPt> xs = GetCrossPtInfo(O, lh, rh, e);
        fill(12, pick(xs, lh, folded(rh, lh), -1, 1e300, false));
        fill(11, pick(xs, lh, folded(lh, rh), -1, 1e300, false));
    }

    // Limbs.
    struct Limb {
        int kind, from, to, slot_a, slot_b;
        bool right;
    };
    const Limb limbs[] = {{0, kRElbow, kRWrist, 5, -1, true},     {0, kLElbow, kLWrist, 10, -1, false},
                          {1, kLKnee, kLAnkle, 20, -1, false},    {1, kRKnee, kRAnkle, 19, -1, true},
                          {2, kLHip, kLKnee, 16, 17, false},      {2, kRHip, kRKnee, 14, 15, true},
                          {3, kRShoulder, kRElbow, 3, 4, true},   {3, kLShoulder, kLElbow, 8, 9, false},
                          {4, kNeck, kLShoulder, 6, -1, false},   {4, kNeck, kRShoulder, 1, -1, true}};
    for (const Limb& L : limbs) {
        if (!seen(L.from) || !seen(L.to)) continue;
        const cv::Point2f a = P(J[L.from]), b = P(J[L.to]);
        const double length = len(b - a);
        if (length <= 0) continue;
        if (L.kind == 0 || L.kind == 1 || L.kind == 4) {
            const std::vector<CrossPt> xs = GetCrossPtInfo(O, a, b, e);
            double hi = 1e300;
            if (L.kind == 0) hi = seen(kNeck) ? 1.2 * len(b - P(J[kNeck])) : 1e300;
            if (L.kind == 1) hi = 2 * length;
            fill(L.slot_a, pick(xs, a, folded(a, b), 0.3 * length, hi, L.kind != 4));
        } else {
            const double ray = foldedUp(a, b) + (L.right ? -kPi / 2 : kPi / 2);
            const cv::Point2f far = b + cv::Point2f(static_cast<float>(50 * std::cos(ray)), static_cast<float>(-50 * std::sin(ray)));
            const std::vector<CrossPt> xs = GetCrossPtInfo(O, far, b, e);
            const double dir = folded(b, far);
            fill(L.slot_a, pick(xs, b, dir, -1, 1e300, false));
            int best = -1;
            double bd = 1e300;
            for (const CrossPt& c : xs) {
                const cv::Point2f q = pt(c.index);
                if (angleBetween(folded(b, q), dir) > 3 * kPi / 4 && len(q - b) < bd) {
                    bd = len(q - b);
                    best = c.index;
                }
            }
            fill(L.slot_b, best);
        }
    }

    // Armpits.
    for (int side = 0; side < 2; ++side) {
        const int sh = side == 0 ? kRShoulder : kLShoulder, el = side == 0 ? kRElbow : kLElbow;
        const int slot = side == 0 ? 2 : 7;
        if (!seen(kNeck) || !seen(sh) || !seen(el)) continue;
        const cv::Point2f S = P(J[sh]), E = P(J[el]), N = P(J[kNeck]);
        double c = foldedUp(S, E) - foldedUp(S, N);
        while (c < 0) c += 2 * kPi;
        while (c > 2 * kPi) c -= 2 * kPi;
        const double a = c < kPi / 2 ? c - kPi : (c > kPi ? c - 2 * kPi : c);
        if (std::fabs(a) <= kPi / 2) continue;
        const double step = 0.0872664600610733;
        const int n = static_cast<int>((std::fabs(a) - kPi / 2) / step);
        const double base = foldedUp(S, N);
        for (int k = n; k >= 0 && slots[slot] < 0; --k) {
            const double th = a >= 0 ? base + a - k * step : base + a + k * step;
            const cv::Point2f from = S + cv::Point2f(static_cast<float>(50 * std::cos(th)), static_cast<float>(-50 * std::sin(th)));
            const std::vector<CrossPt> xs = GetCrossPtInfo(O, from, S, e);
            fill(slot, pick(xs, S, folded(S, E), 0.3 * len(S - N), len(E - N), false));
        }
    }

    // Consistency along the outline.
    auto outside = [&](int x, int lo, int hi) {
        return slots[x] >= 0 && slots[lo] >= 0 && slots[hi] >= 0 &&
               ((slots[x] < slots[lo] && slots[x] < slots[hi]) || (slots[x] > slots[lo] && slots[x] > slots[hi]));
    };
    if (outside(8, 6, 10)) slots[8] = slots[10];
    if (outside(3, 1, 5)) slots[3] = slots[5];
    auto tooClose = [&](int clear, int other, int from, int to, int tip, int d1, int d2) {
        if (slots[clear] < 0 || slots[other] < 0 || !seen(from) || !seen(to)) return;
        double length = len(P(J[to]) - P(J[from]));
        if (seen(tip)) length *= 2;
        const double g = std::abs(slots[clear] - slots[other]) * static_cast<double>(density);
        if (length > g && slots[clear] != slots[other] && slots[clear] != slots[d1] && slots[clear] != slots[d2])
            slots[clear] = -1;
    };
    tooClose(4, 8, kLShoulder, kLElbow, kLWrist, 3, 9);
    tooClose(9, 3, kRShoulder, kRElbow, kRWrist, 8, 4);
    tooClose(15, 16, kLHip, kLKnee, kLAnkle, 14, 17);
    tooClose(17, 14, kRHip, kRKnee, kRAnkle, 16, 15);
    slots[18] = -1;
    return hc;
}

}  // namespace contour
}  // namespace matting
}  // namespace vorpa
