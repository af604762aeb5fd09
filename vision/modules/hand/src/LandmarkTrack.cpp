#include "vision/modules/hand/src/LandmarkTrack.h"

#include <algorithm>
#include <cmath>

namespace vorpa {
namespace hand {

namespace {

constexpr unsigned kUnknown = 19;

float Dist2(const TrackPoint& a, const TrackPoint& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

LANDMARKTRACK::LANDMARKTRACK() { init(); }

void LANDMARKTRACK::init() {
    initSmoothID(0);
    initSmoothID(1);
    m_lastA = TrackPoint();
    m_lastB = TrackPoint();
    m_countA = m_countB = 0;
    m_gesture = kUnknown;
    m_delay = 5;
}

void LANDMARKTRACK::initSmoothID(int track) {
    if (track < 0 || track > 1) return;
    for (int i = 0; i < kHistory; ++i) {
        m_history[track][i] = TrackPoint();
        m_valid[track][i] = false;
    }
    m_miss[track] = 0;
}

void LANDMARKTRACK::GegenderNewPoint(const iPoint& in, iPoint& out, int delay) {
    m_delay = delay;
    if (m_countA > kHistory) m_countA = 0, m_lastA = TrackPoint();
    if (m_countB > kHistory) m_countB = 0, m_lastB = TrackPoint();
    const TrackPoint a{in.x0, in.y0}, b{in.x1, in.y1};
    // Points off the image's positive quarter are not assigned.
    if (a.x < 0 || a.y < 0 || b.x < 0 || b.y < 0 || m_lastA.x < 0 || m_lastB.x < 0) return;
    const bool hasA = a.x > 0, hasB = b.x > 0;
    const bool setA = m_lastA.x > 0, setB = m_lastB.x > 0;
    TrackPoint t0, t1;

    const auto keep = [&] {
        m_lastA = a, m_lastB = b, t0 = a, t1 = b;
        m_countA = m_countB = 0;
    };
    const auto swap = [&] {
        m_lastA = b, m_lastB = a, t0 = b, t1 = a;
        m_countA = m_countB = 0;
    };
    // One point or none: the present one goes to track 0.
    const auto single = [&] {
        if (hasB && !hasA) {
            m_lastA = b, m_countA = 0, ++m_countB, t0 = b, t1 = a;
        } else if (hasA && !hasB) {
            m_lastA = a, m_countA = 0, ++m_countB, t0 = a, t1 = b;
        } else {
            ++m_countA, ++m_countB, t0 = a, t1 = b;
        }
    };

    if (!setA && !setB) {
        if (hasA && hasB)
            keep();
        else
            single();
    } else if (setA && !setB) {
        if (hasA && hasB) {
            if (Dist2(b, m_lastA) <= Dist2(a, m_lastA))
                swap();
            else
                keep();
        } else {
            single();
        }
    } else if (!setA && setB) {
        if (hasA != hasB) {
            const TrackPoint p = hasA ? a : b, missing = hasA ? b : a;
            m_lastB = p, ++m_countA, m_countB = 0, t1 = p, t0 = missing;
        } else if (!hasA) {
            single();
        } else if (Dist2(a, m_lastB) < Dist2(b, m_lastB)) {
            swap();
        } else {
            keep();
        }
    } else {
        if (!(hasA && hasB)) {
            single();
        } else {
            // The nearest of the four pairings decides, a-LA first.
            const float d[4] = {Dist2(a, m_lastA), Dist2(a, m_lastB), Dist2(b, m_lastA), Dist2(b, m_lastB)};
            int best = 0;
            for (int i = 1; i < 4; ++i)
                if (d[i] < d[best]) best = i;
            if (best == 1 || best == 2)
                swap();
            else
                keep();
        }
    }
    const TrackPoint s0 = GetNewPoint(0, delay, t0.x, t0.y);
    const TrackPoint s1 = GetNewPoint(1, delay, t1.x, t1.y);
    out.x0 = s0.x, out.y0 = s0.y, out.x1 = s1.x, out.y1 = s1.y;
}

TrackPoint LANDMARKTRACK::GetNewPoint(int track, int delay, float x, float y) {
    if (track < 0 || track > 1) return TrackPoint();
    if (x != 0.0f || y != 0.0f) {
        m_miss[track] = 0;
    } else {
        // A track missing for a whole history starts afresh.
        const bool expired = m_miss[track] >= kHistory;
        ++m_miss[track];
        if (expired) initSmoothID(track);
    }
    TrackPoint* h = m_history[track];
    bool* v = m_valid[track];
    int n;
    if (v[kHistory - 1]) {
        for (int i = 0; i < kHistory - 1; ++i) h[i] = h[i + 1];
        n = kHistory - 1;
    } else {
        n = 0;
        while (v[n]) ++n;
        v[n] = true;
    }
    h[n] = TrackPoint{x, y};
    interpolation(h, v);
    return SmoothPoint(h, v, n - delay);
}

void LANDMARKTRACK::interpolation(TrackPoint* p, const bool* flags) {
    const auto usable = [&](int s) { return p[s].x > 0 && p[s].y > 0 && flags[s]; };
    for (int i = 0; i < kHistory; ++i) {
        if (!flags[i]) continue;
        int j = -1, k = -1;
        for (int s = i - 1; s >= 1; --s)
            if (usable(s)) {
                j = s;
                break;
            }
        for (int s = i + 1; s <= kHistory - 2; ++s)
            if (usable(s)) {
                k = s;
                break;
            }
        if (j < 0 || k < 0) continue;
        const float w = std::min(static_cast<float>((i - j) / (k - j + 1e-8)), 1.0f);
        p[i].x = w * p[j].x + (1 - w) * p[k].x;
        p[i].y = w * p[j].y + (1 - w) * p[k].y;
    }
}

TrackPoint LANDMARKTRACK::SmoothPoint(const TrackPoint* p, const bool* flags, int index) {
    if (index < 0 || index > kHistory - 2) return TrackPoint();
    float sx = 0, sy = 0;
    int n = 0;
    for (int s = index - 2; s <= index + 2; ++s) {
        if (s < 0 || s > kHistory - 2 || !flags[s]) continue;
        if (std::fabs(p[s].x - p[index].x) < 20 && std::fabs(p[s].y - p[index].y) < 20) {
            sx += p[s].x, sy += p[s].y;
            ++n;
        }
    }
    if (n == 0) return TrackPoint();
    return TrackPoint{sx / n, sy / n};
}

unsigned LANDMARKTRACK::ActionSmooth(unsigned g, int holdFrames, int framesWithoutHands, bool tracked) {
    if (!tracked) {
        m_gesture = kUnknown;
        return kUnknown;
    }
    if (g == kUnknown && m_lastRaw != kUnknown) m_hold = 0;
    unsigned result;
    if (m_gesture == kUnknown) {
        if (g != kUnknown) m_gesture = g;
        result = g;
    } else if (g == kUnknown) {
        // Short gaps of "unknown" keep the gesture shown.
        result = (m_hold < holdFrames && framesWithoutHands < holdFrames) ? m_gesture : kUnknown;
        ++m_hold;
    } else {
        m_gesture = g;
        result = g;
    }
    m_lastRaw = g;
    return result;
}

}  // namespace hand
}  // namespace vorpa
