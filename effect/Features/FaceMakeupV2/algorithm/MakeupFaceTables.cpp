#include "effect/Features/FaceMakeupV2/algorithm/MakeupFaceTables.h"

#include <algorithm>
#include <iterator>

#include "effect/algorithm/FaceMesh/FaceZV106.h"
#include "effect/algorithm/FaceMesh/FaceZV295.h"

namespace LustrinEngine {
namespace EffectMakeupV2 {

namespace {

#include "effect/Features/FaceMakeupV2/algorithm/MakeupFaceTablesGenerated.inc"

// n copies of the first `count` triangles' indices, copy k offset by k * stride.
IndexTable repeated(const uint16_t* first, size_t count, int copies, uint16_t stride) {
    IndexTable out;
    for (int k = 0; k < copies; ++k)
        for (size_t i = 0; i < count; ++i) out.push_back(static_cast<uint16_t>(first[i] + k * stride));
    return out;
}

// The triangles of the 106-point face mesh whose largest index is below
// `limit`, in their order there.  The mesh lists its triangles landmarks
// first, then forehead, then border, so each bound gives a prefix.
IndexTable faceTrianglesBelow(uint16_t limit) {
    const std::vector<uint16_t>& all = VQE::FaceZV106::face106Indices();
    IndexTable out;
    for (size_t t = 0; t + 2 < all.size(); t += 3) {
        if (std::max({all[t], all[t + 1], all[t + 2]}) >= limit) continue;
        out.insert(out.end(), all.begin() + static_cast<std::ptrdiff_t>(t),
                   all.begin() + static_cast<std::ptrdiff_t>(t + 3));
    }
    return out;
}

// First brow's triangles over its 34 brow-part points.
constexpr uint16_t kFirstBrow[59 * 3] = {
    3,  11, 2,  11, 3,  10, 7,  21, 8,  21, 7,  20, 27, 1,  0,  1,  27, 14, 10, 3,  4,  0,  1,  12, 27, 0,  13,
    16, 3,  2,  3,  16, 17, 1,  2,  12, 2,  1,  14, 2,  15, 16, 15, 2,  14, 4,  9,  10, 9,  4,  5,  28, 15, 31,
    15, 28, 16, 5,  8,  9,  8,  5,  6,  4,  3,  17, 8,  6,  7,  5,  4,  17, 5,  17, 18, 8,  21, 22, 6,  5,  18,
    6,  26, 7,  26, 6,  19, 10, 23, 24, 23, 10, 9,  7,  26, 20, 24, 12, 11, 12, 24, 25, 9,  8,  22, 9,  22, 23,
    2,  11, 12, 11, 10, 24, 0,  12, 25, 13, 0,  25, 29, 33, 25, 31, 15, 14, 16, 28, 17, 18, 28, 30, 28, 18, 17,
    6,  18, 19, 19, 30, 26, 30, 19, 18, 32, 29, 21, 26, 32, 20, 29, 22, 21, 22, 29, 23, 21, 20, 32, 24, 29, 25,
    29, 24, 23, 13, 25, 33, 14, 27, 31, 27, 13, 33, 27, 33, 31};

// First eye's pupil triangles: 19 fan triangles around the centre 0 and the
// 19 quadrilaterals between outline point k and feather point 19 + k.
constexpr uint16_t kFirstPupil[57 * 3] = {
    19, 37, 38, 0,  4,  5,  2,  3,  0,  22, 3,  2,  21, 2,  20, 0,  13, 14, 17, 16, 36, 14, 13, 32, 12, 11, 31,
    14, 32, 33, 9,  8,  28, 16, 34, 35, 10, 0,  9,  29, 9,  28, 29, 10, 9,  13, 0,  12, 3,  4,  0,  8,  9,  0,
    8,  27, 28, 8,  7,  26, 26, 7,  25, 27, 8,  26, 25, 5,  24, 0,  7,  8,  25, 6,  5,  25, 7,  6,  4,  3,  23,
    24, 5,  23, 22, 23, 3,  20, 2,  1,  21, 22, 2,  5,  4,  23, 5,  6,  0,  19, 18, 37, 1,  2,  0,  1,  19, 20,
    1,  0,  19, 19, 38, 20, 18, 17, 36, 18, 19, 0,  18, 36, 37, 36, 16, 35, 0,  6,  7,  16, 15, 34, 16, 17, 0,
    15, 14, 34, 15, 0,  14, 14, 33, 34, 16, 0,  15, 17, 18, 0,  13, 12, 32, 30, 10, 29, 11, 0,  10, 0,  11, 12,
    11, 30, 31, 11, 10, 30, 12, 31, 32};

constexpr float kStandPupil[40] = {
    0.5f,      0.5f,      0.471111f, 0.137778f, 0.337778f, 0.171111f, 0.237778f, 0.244444f, 0.171111f, 0.344444f,
    0.137778f, 0.457778f, 0.144444f, 0.564444f, 0.184444f, 0.677778f, 0.244444f, 0.757778f, 0.337778f, 0.824444f,
    0.451111f, 0.857778f, 0.577778f, 0.851111f, 0.691111f, 0.804444f, 0.777778f, 0.724444f, 0.837778f, 0.624444f,
    0.857778f, 0.497778f, 0.837778f, 0.371111f, 0.777778f, 0.271111f, 0.691111f, 0.191111f, 0.591111f, 0.144444f};

std::vector<int> mlsAnchors() {
    std::vector<int> a;
    for (int i = 0; i <= 32; i += 2) a.push_back(i);
    for (int i = 33; i <= 46; ++i) a.push_back(i);
    const int rest[] = {48,  50,  52,  54,  56,  57,  58,  60,  62,  64,  66,  68,  70,  72,  74,  76,  78,  79,
                        80,  82,  84,  86,  88,  90,  92,  94,  96,  102, 100, 98,  109, 107, 105, 103, 111, 113,
                        115, 116, 118, 120, 122, 121, 122, 123, 124, 125, 126, 128, 130, 162, 164, 166, 168, 170,
                        172, 174, 176, 177, 178, 179, 185};
    a.insert(a.end(), std::begin(rest), std::end(rest));
    return a;
}

std::vector<float> mlsWeights() {
    std::vector<float> w(92, 1.0f);
    // The nose (points 33 to 45) holds the face's shape best.
    for (size_t i = 17; i <= 29; ++i) w[i] = 3.0f;
    return w;
}

std::vector<int> lipsAltToContour() {
    std::vector<int> m{60};
    for (int i = 0; i <= 14; ++i) m.push_back(i);
    m.push_back(61);
    m.push_back(62);
    for (int i = 15; i <= 29; ++i) m.push_back(i);
    m.push_back(63);
    for (int i = 30; i <= 59; ++i) m.push_back(i);
    return m;
}

std::vector<int> eyeDetectorToContour() {
    std::vector<int> m;
    for (int i = 21; i >= 11; --i) m.push_back(i);
    for (int i = 0; i <= 10; ++i) m.push_back(i);
    return m;
}

std::vector<int> eyeContourToDetector() {
    std::vector<int> m;
    for (int i = 11; i <= 21; ++i) m.push_back(i);
    for (int i = 10; i >= 0; --i) m.push_back(i);
    return m;
}

std::vector<int> identity(int n) {
    std::vector<int> m(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) m[static_cast<size_t>(i)] = i;
    return m;
}

std::vector<int> range(std::initializer_list<std::pair<int, int>> spans) {
    std::vector<int> m;
    for (const auto& s : spans)
        for (int i = s.first; i <= s.second; ++i) m.push_back(i);
    return m;
}

// Per eye: the centre and the 19 outline points with alpha 1, then the 19
// feather points 10 % further out with alpha 0; both eyes alike.
std::vector<float> pupilUV(const std::vector<float>& outline) {
    std::vector<float> rows;
    for (int eye = 0; eye < 2; ++eye) {
        for (size_t k = 0; k < 20; ++k) rows.insert(rows.end(), {outline[2 * k], outline[2 * k + 1], 1.0f});
        for (size_t k = 1; k < 20; ++k) {
            const float u = outline[2 * k] + (outline[0] - outline[2 * k]) * -0.1f;
            const float v = outline[2 * k + 1] + (outline[1] - outline[2 * k + 1]) * -0.1f;
            rows.insert(rows.end(), {u, v, 0.0f});
        }
    }
    return rows;
}

}  // namespace

const IndexTable gFaceTriangles = faceTrianglesBelow(106);
const IndexTable gFaceTrianglesWithForehead = faceTrianglesBelow(117);
const IndexTable gFaceTrianglesWithForeheadBorder = faceTrianglesBelow(145);

const IndexTable gBrowPartTriangles = repeated(kFirstBrow, std::size(kFirstBrow), 2, 34);
const IndexTable kTriangleIndexBE180BrowInterpolation = gBrowPartTriangles;
const IndexTable gStandPupilTriangle = repeated(kFirstPupil, std::size(kFirstPupil), 2, 39);
const IndexTable Pomel_PupilIndex = gStandPupilTriangle;
const IndexTable gEyePartRectTriangle = {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7};
const IndexTable gBrowPartRectTriangle = {30, 28, 32, 28, 32, 29, 28, 29, 31, 29, 31, 33,
                                          64, 62, 66, 62, 66, 63, 62, 63, 65, 63, 65, 67};
const IndexTable kTriangleIndexBE180FaceInterpolation = VQE::FaceZV295::face240Indices();
const IndexTable kMouthIndex = {0,  16, 15, 16, 0,  1,  2,  0,  3,  0,  2,  1,  16, 1,  17, 17, 1,  2,  5,  7,
                                6,  7,  5,  4,  17, 2,  18, 2,  3,  18, 18, 3,  4,  18, 4,  19, 4,  5,  19, 7,
                                9,  8,  19, 5,  20, 5,  6,  21, 20, 5,  21, 6,  7,  22, 21, 6,  22, 7,  8,  22,
                                8,  9,  23, 22, 8,  23, 9,  10, 25, 10, 11, 26, 25, 10, 26, 24, 9,  25, 9,  24,
                                23, 11, 12, 26, 12, 27, 26, 27, 12, 13, 13, 14, 28, 27, 13, 28, 28, 14, 29};

const std::vector<float> gStandPupilPoints(std::begin(kStandPupil), std::end(kStandPupil));
const std::vector<int> gFaceIndexForMls = mlsAnchors();
const std::vector<float> gFaceIndexForMlsWeight = mlsWeights();
const std::vector<int> kLipv4SampleIndex = range({{148, 158}, {163, 173}});

const std::vector<int> EXTENDPOINTINDEXES = {34, 6, 12, 16, 20, 26, 41, 43};
const std::vector<float> PomelMeshUV(std::begin(kPomelMeshUV), std::end(kPomelMeshUV));
const IndexTable Pomel_MouthOpenIndices(std::begin(kPomelMouthOpen), std::end(kPomelMouthOpen));
const IndexTable Pomel_MouthCloseIndices(std::begin(kPomelMouthClose), std::end(kPomelMouthClose));
const IndexTable gEyePartTriangles(std::begin(kEyePart), std::end(kEyePart));
const IndexTable kTriangleIndexBE180EyeInterpolation = gEyePartTriangles;
const IndexTable kTriangleIndexDenseBE180EyeInterpolation(std::begin(kDenseEyePart), std::end(kDenseEyePart));
const IndexTable gMouthPartTriangle(std::begin(kMouthPart), std::end(kMouthPart));
const IndexTable gStandMouthTriangle(std::begin(kStandMouth), std::end(kStandMouth));
const IndexTable PomelEyeIndices(std::begin(kPomelEyeIndices), std::end(kPomelEyeIndices));
const std::vector<float> PomelEyeUV(std::begin(kPomelEyeUV), std::end(kPomelEyeUV));
const std::vector<float> PomelCV295UV(std::begin(kPomelCV295UV), std::end(kPomelCV295UV));
const std::vector<float> PomelPupilUV = pupilUV(gStandPupilPoints);
const std::vector<int> Pomelcv2stLipsMap = lipsAltToContour();
const std::vector<int> Pomelcv2stEyeMap = eyeDetectorToContour();

const std::vector<int> cv2stLipsMap = lipsAltToContour();
const std::vector<int> cv2stEyeMap = eyeDetectorToContour();
const std::vector<int> st2cvEyeMap = eyeContourToDetector();
const std::vector<int> cv2cvLipsMap = identity(64);
const std::vector<int> cv2cvEyeMap = identity(22);

}  // namespace EffectMakeupV2
}  // namespace LustrinEngine
