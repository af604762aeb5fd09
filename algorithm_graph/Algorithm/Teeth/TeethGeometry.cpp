#include "algorithm_graph/Algorithm/Teeth/TeethGeometry.h"

#include <cmath>

namespace Zask {

const float MeanTeeth[2 * vision::AI_FACE_POINT_NUM] = {
    -30.53f, -34.44f, -30.58f, -22.75f, -30.51f, -11.09f, -29.94f, 0.66f, -28.61f, 12.48f, -26.39f, 24.14f,
    -23.28f, 35.58f, -19.18f, 46.69f, -14.02f, 57.12f, -7.77f, 66.91f, -0.64f, 76.02f, 7.16f, 84.48f,
    15.47f, 92.45f, 24.13f, 99.94f, 33.49f, 106.4f, 44.17f, 110.7f, 55.72f, 112.1f, 67.29f, 110.7f,
    78.09f, 106.3f, 87.41f, 99.83f, 96.07f, 92.33f, 104.5f, 84.39f, 112.4f, 75.92f, 119.6f, 66.78f,
    125.8f, 56.92f, 131.0f, 46.39f, 135.0f, 35.3f, 138.0f, 23.87f, 140.1f, 12.16f, 141.4f, 0.35f,
    141.8f, -11.37f, 141.8f, -22.98f, 141.6f, -34.56f, -12.54f, -49.67f, -3.22f, -59.66f, 10.1f, -62.77f,
    24.03f, -61.22f, 37.6f, -57.36f, 74.18f, -57.26f, 87.86f, -61.1f, 101.8f, -62.59f, 115.2f, -59.53f,
    124.3f, -49.72f, 55.76f, -31.57f, 55.77f, -17.09f, 55.79f, -2.58f, 55.93f, 11.86f, 38.87f, 25.5f,
    46.88f, 27.03f, 56.06f, 28.49f, 65.26f, 26.98f, 73.22f, 25.48f, 2.49f, -30.98f, 9.52f, -35.73f,
    26.93f, -34.65f, 32.83f, -28.5f, 25.22f, -26.52f, 9.24f, -27.21f, 79.12f, -28.29f, 84.89f, -34.44f,
    102.1f, -35.71f, 109.1f, -31.06f, 102.6f, -27.13f, 86.71f, -26.37f, -0.61f, -52.38f, 12.12f, -53.38f,
    24.86f, -52.09f, 37.26f, -49.75f, 74.61f, -49.64f, 87.14f, -51.97f, 99.92f, -53.21f, 112.6f, -52.25f,
    18.35f, -36.83f, 17.16f, -25.9f, 18.4f, -31.59f, 93.33f, -36.71f, 94.71f, -25.75f, 93.57f, -31.48f,
    44.29f, -30.04f, 67.45f, -29.93f, 37.44f, 4.81f, 74.56f, 4.53f, 31.34f, 17.27f, 80.67f, 17.28f,
    23.69f, 52.86f, 34.86f, 46.06f, 48.69f, 42.26f, 55.85f, 43.52f, 63.15f, 42.24f, 76.93f, 46.0f,
    88.02f, 52.64f, 80.91f, 64.97f, 69.97f, 73.95f, 55.92f, 76.82f, 41.86f, 73.9f, 30.98f, 64.98f,
    26.8f, 53.41f, 40.69f, 50.39f, 55.94f, 50.41f, 71.1f, 50.46f, 84.97f, 53.24f, 71.95f, 61.74f,
    55.95f, 64.82f, 39.94f, 61.77f, 18.4f, -31.59f, 93.57f, -31.48f,
};

namespace {

float distance(const AIPoint& a, const AIPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }
float distance(const TeethPoint& a, const TeethPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

TeethPoint apply(const float m[6], const AIPoint& p) {
    return TeethPoint{m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]};
}

}  // namespace

void similarityToMean(const AIPoint* points, const float* mean, float m[6]) {
    const int n = vision::AI_FACE_POINT_NUM;
    double sx = 0, sy = 0, tx = 0, ty = 0;
    for (int i = 0; i < n; ++i) {
        sx += points[i].x;
        sy += points[i].y;
        tx += mean[2 * i];
        ty += mean[2 * i + 1];
    }
    sx /= n;
    sy /= n;
    tx /= n;
    ty /= n;
    double dot = 0, cross = 0, norm = 0;
    for (int i = 0; i < n; ++i) {
        const double ax = points[i].x - sx, ay = points[i].y - sy;
        const double bx = mean[2 * i] - tx, by = mean[2 * i + 1] - ty;
        dot += ax * bx + ay * by;
        cross += ax * by - bx * ay;
        norm += ax * ax + ay * ay;
    }
    // All points in one place: no rotation or scale can be recovered.
    const double a = norm > 0 ? dot / norm : 0.0;
    const double b = norm > 0 ? cross / norm : 0.0;
    m[0] = float(a);
    m[1] = float(-b);
    m[2] = float(tx - (sx * a - sy * b));
    m[3] = float(b);
    m[4] = float(a);
    m[5] = float(ty - (sx * b + sy * a));
}

int32_t mouthTest(MouthTeethInfo& history, int slot, const AIFaceInfoBase& face, float threshold) {
    if (slot < 0 || slot >= MouthTeethInfo::kSlots) return 0;
    const float width = distance(face.points_array[87], face.points_array[93]);
    int32_t status = 0;
    if (width > 0.0f) {
        const float ratio = distance(face.points_array[98], face.points_array[102]) / width;
        if (history.referenceRatio[slot] < 0.0f) history.referenceRatio[slot] = ratio;
        if (history.previousStatus[slot] == 1) threshold *= 0.95f;
        if (history.previousStatus[slot] == 0) threshold *= 1.05f;
        status = (0.999f * ratio + 0.001f * history.referenceRatio[slot]) > threshold ? 1 : 0;
    }
    history.previousStatus[slot] = status;
    return status;
}

int32_t teethTest(const AIFaceInfoBase& face, const AIFaceInfoExtra& extra, const AIPoint teeth[8]) {
    float m[6];
    similarityToMean(face.points_array, MeanTeeth, m);
    AIPoint lips[4];
    if (extra.lips_count >= 1) {
        lips[0] = extra.lips[18];
        lips[1] = extra.lips[19];
        lips[2] = extra.lips[19];
        lips[3] = extra.lips[20];
    } else {
        lips[0] = face.points_array[97];
        lips[1] = face.points_array[98];
        lips[2] = face.points_array[97];
        lips[3] = face.points_array[98];
    }
    TeethPoint lip[4];
    for (int i = 0; i < 4; ++i) lip[i] = apply(m, lips[i]);
    TeethPoint tooth[8];
    for (int i = 0; i < 8; ++i) tooth[i] = apply(m, teeth[i]);
    TeethPoint cross[2];
    for (int k = 0; k < 2; ++k) {
        const TeethPoint& p = lip[2 * k];
        const TeethPoint& q = lip[2 * k + 1];
        const float slope = (p.y - q.y) / (p.x - q.x + 0.000001f);
        cross[k] = TeethPoint{tooth[k].x, tooth[k].x * slope + (p.y - p.x * slope)};
    }
    const TeethPoint quad[4] = {cross[0], cross[1], tooth[1], tooth[0]};
    const double width = (distance(quad[3], quad[2]) + distance(quad[0], quad[1])) / 2.0;
    const double gap = (distance(quad[0], quad[3]) + distance(quad[1], quad[2])) / 2.0;
    return width / 3.0 < gap ? 1 : 0;
}

}  // namespace Zask
