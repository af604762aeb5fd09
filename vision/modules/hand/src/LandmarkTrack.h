#pragma once
// Two-track point smoother of the two-hand stage: assigns the points of up to
// two hands to two stable identities (nearest pair) and smooths each track
// over a short history with a fixed delay.  One object per smoothed point;
// used by one thread.

namespace vorpa {
namespace hand {

// A pair of points, track 0 and track 1; (0, 0) stands for a missing point.
struct iPoint {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

struct TrackPoint {
    float x = 0.0f;
    float y = 0.0f;
};

class LANDMARKTRACK {
public:
    static constexpr int kHistory = 30;

    LANDMARKTRACK();

    void init();
    void initSmoothID(int track);

    // Assigns the two points to the tracks and writes each track's smoothed
    // point (left unwritten for negative input coordinates).
    void GegenderNewPoint(const iPoint& in, iPoint& out, int delay);
    TrackPoint GetNewPoint(int track, int delay, float x, float y);

    // Rewrites each valid slot from its nearest valid positive neighbours.
    static void interpolation(TrackPoint* points, const bool* flags);
    // Mean of the valid slots within two of `index` lying within 20 pixels
    // of it; (0, 0) when none or `index` lies outside the history.
    static TrackPoint SmoothPoint(const TrackPoint* points, const bool* flags, int index);

    // The gesture to report: a gesture is held over short gaps of "unknown".
    unsigned ActionSmooth(unsigned gesture, int holdFrames, int framesWithoutHands, bool tracked);

private:
    TrackPoint m_history[2][kHistory];
    bool m_valid[2][kHistory];
    int m_miss[2];
    TrackPoint m_lastA, m_lastB;
    int m_countA = 0, m_countB = 0;
    int m_delay = 5;
    unsigned m_gesture = 19;
    int m_hold = 0;
    unsigned m_lastRaw = 19;
};

}  // namespace hand
}  // namespace vorpa
