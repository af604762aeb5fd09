#include "vision/modules/facefitting/testing/SyntheticFaceModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

#include <opencv2/calib3d.hpp>

#include "vision/modules/facefitting/src/Face3dFitting.h"
#include "vision/modules/facefitting/src/FittingMath.h"
#include "vision/modules/facefitting/src/LinearMorphableModel.h"
#include "vision/modules/facefitting/src/LinearMorphableModel2.h"

namespace vorpa {
namespace fitting {
namespace testing {

namespace {

constexpr double kDeg = CV_PI / 180.0;
constexpr size_t kNameBytes = 50;
// Ellipsoid half axes: width, height, depth.
constexpr double kA = 7.0, kB = 9.0, kC = 5.0;
// The cap reaches this angle off the face axis, well behind the silhouette
// of any pose the tests use, so the silhouette lies inside every contour
// line rather than at its end.
constexpr double kPsiCap = 140.0;
// Silhouette candidates run from this angle off the face axis to the front.
constexpr double kPsiOut = 136.0, kPsiIn = 25.0;
constexpr int kSliding = 9;
constexpr int kExtraVertices = 10;

struct Layout {
    int rings, spokes, vertices;
    double front;  // +1: the face looks along +z, -1: along -z
};

// Rings around the face axis, spokes every 360 / spokes degrees (a multiple
// of 32, so each contour line runs along a spoke).
Layout layoutOf(int type) { return type == 0 ? Layout{26, 32, 845, 1.0} : Layout{19, 64, 1220, -1.0}; }

struct Mark {
    int index;
    double alpha, beta;  // degrees: turn about the vertical axis, elevation
};

// Fixed landmarks of the 106-point layout (contour points and the midpoint
// points 74, 77, 78, 79, 104, 105 excluded).
std::vector<Mark> fixedMarks() {
    std::vector<Mark> m;
    for (int k = 0; k < 5; ++k) m.push_back({33 + k, -55.0 + 10 * k, 38});
    for (int k = 0; k < 5; ++k) m.push_back({38 + k, 15.0 + 10 * k, 38});
    for (int k = 0; k < 4; ++k) m.push_back({43 + k, 0, 22.0 - 7 * k});
    for (int k = 0; k < 5; ++k) m.push_back({47 + k, -14.0 + 7 * k, -14});
    const double eye[6][2] = {{-12, 0}, {-6, 3}, {6, 3}, {12, 0}, {6, -3}, {-6, -3}};
    for (int k = 0; k < 6; ++k) m.push_back({52 + k, -30 + eye[k][0], 18 + eye[k][1]});
    for (int k = 0; k < 6; ++k) m.push_back({58 + k, 30 - eye[k][0], 18 + eye[k][1]});
    for (int k = 0; k < 4; ++k) m.push_back({64 + k, -55.0 + 10 * k, 32});
    for (int k = 0; k < 4; ++k) m.push_back({68 + k, 25.0 + 10 * k, 32});
    m.push_back({72, -30, 23});
    m.push_back({73, -30, 13});
    m.push_back({75, 30, 23});
    m.push_back({76, 30, 13});
    m.push_back({80, -10, -5});
    m.push_back({81, 10, -5});
    m.push_back({82, -13, -9});
    m.push_back({83, 13, -9});
    for (int k = 0; k < 12; ++k) {
        const double a = CV_PI - k * CV_PI / 6;
        m.push_back({84 + k, 26 * std::cos(a), -38 + 11 * std::sin(a)});
    }
    for (int k = 0; k < 8; ++k) {
        const double a = CV_PI - k * CV_PI / 4;
        m.push_back({96 + k, 15 * std::cos(a), -38 + 5 * std::sin(a)});
    }
    return m;
}

// Unit direction of (alpha, beta), the face axis being +z.
cv::Point3d directionOf(double alphaDeg, double betaDeg) {
    const double a = alphaDeg * kDeg, b = betaDeg * kDeg;
    return {std::sin(a) * std::cos(b), std::sin(b), std::cos(a) * std::cos(b)};
}

class Surface {
public:
    explicit Surface(const Layout& layout) : m_l(layout) {}

    double ringStep() const { return kPsiCap / m_l.rings; }
    double spokeStep() const { return 2 * CV_PI / m_l.spokes; }
    int meshVertices() const { return 1 + m_l.rings * m_l.spokes; }
    // Vertex 0 is the front pole; ring r (1..rings), spoke s.
    int vertex(int ring, int spoke) const {
        return ring == 0 ? 0 : 1 + (ring - 1) * m_l.spokes + ((spoke % m_l.spokes) + m_l.spokes) % m_l.spokes;
    }
    // Direction (face axis +z) of ring r, spoke s.
    cv::Point3d direction(int ring, int spoke) const {
        const double psi = ring * ringStep() * kDeg, gamma = spoke * spokeStep();
        return {std::cos(gamma) * std::sin(psi), std::sin(gamma) * std::sin(psi), std::cos(psi)};
    }
    cv::Point3d point(const cv::Point3d& d) const {
        const double nose = d.z > 0 ? 2.0 * std::exp(-std::pow(d.x / 0.26, 2) - std::pow((d.y + 0.09) / 0.33, 2)) : 0.0;
        return {kA * d.x, kB * d.y, m_l.front * (kC * d.z + nose)};
    }
    int nearestVertex(const cv::Point3d& d) const {
        const double psi = std::acos(std::clamp(d.z, -1.0, 1.0)) / kDeg;
        const int ring = static_cast<int>(std::lround(psi / ringStep()));
        const int spoke = static_cast<int>(std::lround(std::atan2(d.y, d.x) / spokeStep()));
        return vertex(std::min(ring, m_l.rings), spoke);
    }
    // Candidates along the spoke of image direction gamma (a whole spoke),
    // from the outer angle to the inner one, every 32nd of a ring.
    std::vector<float> contourLine(int spoke, double psiOut, double psiIn) const {
        std::vector<float> line;
        const double step = ringStep() / 32;
        for (double psi = psiOut; psi >= psiIn; psi -= step) {
            const double f = psi / ringStep();
            const int ring = static_cast<int>(std::floor(f));
            const float w = static_cast<float>(f - ring);
            const std::vector<float> c{float(vertex(ring + 1, spoke)), float(vertex(ring, spoke)),
                                       float(vertex(ring, spoke + 1)), w, 1.0f - w, 0.0f};
            line.insert(line.end(), c.begin(), c.end());
        }
        return line;
    }

private:
    Layout m_l;
};

// Displacement fields, one per basis vector, over the mesh vertices
// (unused padding vertices stay still).
using Field = std::vector<cv::Point3d>;

template <class F>
Field fieldOf(const Surface& surface, const Layout& l, F&& at) {
    Field d(l.vertices, cv::Point3d(0, 0, 0));
    for (int r = 0; r <= l.rings; ++r) {
        for (int s = 0; s < (r == 0 ? 1 : l.spokes); ++s) d[surface.vertex(r, s)] = at(surface.direction(r, s));
    }
    return d;
}

double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The lower face and the chin drop with the jaw.  One unit of the
// coefficient drops the chin by 30 model units (a few hundredths make a
// real opening): mouth rows carry the heaviest regularisation weight (30),
// and only a row whose unit moves the landmarks this far is estimated
// within a few percent rather than pulled a third of the way to 0.
Field mouthOpen(const Surface& surface, const Layout& l) {
    return fieldOf(surface, l, [&](const cv::Point3d& d) {
        const double w = smoothstep(-0.2, -0.75, d.y) * smoothstep(-0.6, 0.3, d.z);
        return cv::Point3d(0, -30.0 * w, -0.5 * l.front * w);
    });
}

// A bump of random direction around (alpha, beta); `width` in unit
// direction lengths: narrow ones are expressions, broad ones identities.
Field bump(const Surface& surface, const Layout& l, cv::RNG& rng, double alpha, double beta, double width,
           double amplitude) {
    const cv::Point3d centre = directionOf(alpha, beta);
    // Sideways and in depth only: the jaw is the one row that moves points
    // vertically, so no mix of other rows imitates an open mouth.
    const cv::Point3d dir(rng.uniform(-1.0, 1.0), 0.0, rng.uniform(-0.5, 0.5));
    return fieldOf(surface, l, [&](const cv::Point3d& d) {
        const cv::Point3d e = d - centre;
        return amplitude * std::exp(-e.dot(e) / (width * width)) * dir;
    });
}

struct Region {
    const char* name;
    double alpha, beta;
};

const Region kRegions[] = {{"mouth_smile_L", -24, -38}, {"eye_blink_L", -30, 18}, {"brow_up", 0, 36},
                           {"mouth_smile_R", 24, -38},  {"eye_blink_R", 30, 18},  {"cheek_puff_L", -45, -15},
                           {"nose_sneer", 0, -8},       {"brow_down_L", -35, 34}, {"cheek_puff_R", 45, -15},
                           {"jaw_left", 0, -60},        {"brow_down_R", 35, 34},  {"mouth_pucker", 0, -38}};
constexpr size_t kRegionCount = sizeof(kRegions) / sizeof(kRegions[0]);

template <class T>
void put(std::vector<char>& out, const T& v) {
    const char* p = reinterpret_cast<const char*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
}

template <class T>
void putAll(std::vector<char>& out, const std::vector<T>& values) {
    for (const T& v : values) put(out, v);
}

// Contour lines, uv, extra vertices and landmark triangles: how both
// layouts end.
void putLayoutTail(std::vector<char>& out, const SyntheticModel& m) {
    put(out, static_cast<int32_t>(m.contourLines.size()));
    for (const auto& line : m.contourLines) {
        put(out, static_cast<int32_t>(line.size()));
        putAll(out, line);
    }
    putAll(out, m.uv);
    put(out, static_cast<int32_t>(m.extraVertex.size()));
    putAll(out, m.extraVertex);
    putAll(out, m.landmarkTriangles);
}

// Common parts of both types: mesh, uv, triangles, contour lines, landmark
// tables and extra vertices.
SyntheticModel buildGeometry(int type, std::vector<cv::Point3d>& mean) {
    const Layout l = layoutOf(type);
    const Surface surface(l);
    SyntheticModel m;
    m.type = type;
    m.vertexNum = l.vertices;
    mean.assign(l.vertices, cv::Point3d(0, 0, 0));
    m.uv.assign(2 * l.vertices, 0.0f);
    for (int r = 0; r <= l.rings; ++r) {
        for (int s = 0; s < (r == 0 ? 1 : l.spokes); ++s) {
            const int v = surface.vertex(r, s);
            const cv::Point3d d = surface.direction(r, s);
            mean[v] = surface.point(d);
            // Planar projection along the face axis.
            m.uv[2 * v] = static_cast<float>(0.5 + 0.5 * d.x);
            m.uv[2 * v + 1] = static_cast<float>(0.5 + 0.5 * d.y);
        }
    }
    // Counter-clockwise seen from outside.
    auto triangle = [&](int a, int b, int c) {
        const std::vector<uint16_t> t = l.front > 0 ? std::vector<uint16_t>{uint16_t(a), uint16_t(b), uint16_t(c)}
                                                    : std::vector<uint16_t>{uint16_t(a), uint16_t(c), uint16_t(b)};
        m.triangles.insert(m.triangles.end(), t.begin(), t.end());
    };
    for (int s = 0; s < l.spokes; ++s) triangle(0, surface.vertex(1, s), surface.vertex(1, s + 1));
    for (int r = 1; r < l.rings; ++r) {
        for (int s = 0; s < l.spokes; ++s) {
            triangle(surface.vertex(r, s), surface.vertex(r + 1, s), surface.vertex(r + 1, s + 1));
            triangle(surface.vertex(r, s), surface.vertex(r + 1, s + 1), surface.vertex(r, s + 1));
        }
    }
    // Line j runs at image direction 180 + 11.25 j degrees: left temple,
    // chin, right temple.
    const int spokesPerLine = l.spokes / 32;
    for (int line = 0; line < 17; ++line)
        m.contourLines.push_back(surface.contourLine(l.spokes / 2 + line * spokesPerLine, kPsiOut, kPsiIn));
    if (type == 1) {
        for (int line = 0; line < 3; ++line)
            m.contourLines.push_back(surface.contourLine(l.spokes / 8 * (line + 1), 100.0, 60.0));
    }

    std::vector<Mark> marks = fixedMarks();
    if (type == 0) {
        // 56 fixed landmarks, then the nine contour slots at 56 to 64.
        marks.erase(std::remove_if(marks.begin(), marks.end(),
                                   [](const Mark& k) { return k.index >= 96 || (k.index >= 80 && k.index <= 82); }),
                    marks.end());
    }
    for (const Mark& k : marks) {
        m.landmarkIndex.push_back(k.index);
        m.landmarkVertex.push_back(surface.nearestVertex(directionOf(k.alpha, k.beta)));
    }
    for (int i = 0; i < kSliding; ++i) {
        m.landmarkIndex.push_back(4 * i);
        m.landmarkVertex.push_back(surface.vertex(static_cast<int>(90.0 / surface.ringStep()),
                                                  l.spokes / 2 + 2 * i * spokesPerLine));
    }
    m.landmarkNum = static_cast<int32_t>(m.landmarkIndex.size());
    for (int j = 0; j < kExtraVertices; ++j) m.extraVertex.push_back(surface.nearestVertex(directionOf(-45.0 + 10 * j, 50)));
    // Two table entries beyond the model landmarks, answering extra outputs.
    m.landmarkIndex.push_back(106);
    m.landmarkVertex.push_back(m.extraVertex[0]);
    m.landmarkIndex.push_back(107);
    m.landmarkVertex.push_back(m.extraVertex[1]);
    m.landmarkWeight.assign(m.landmarkIndex.size(), 1.0f);
    m.slidingNum = kSliding;
    return m;
}

void padLandmarkTriangles(SyntheticModel& m, int64_t target) {
    m.landmarkTriangles.assign(1, m.triangles[0]);
    m.syncCounts();
    const int64_t missing = target - static_cast<int64_t>(serializeModel(m).size());
    for (int64_t k = 0; k < missing / 2; ++k) m.landmarkTriangles.push_back(m.triangles[(k + 1) % m.triangles.size()]);
    m.syncCounts();
}

}  // namespace

void SyntheticModel::syncCounts() {
    triangleIndexNum = static_cast<int32_t>(triangles.size());
    landmarkTriangleIndexNum = static_cast<int32_t>(landmarkTriangles.size());
    outputLandmarkNum = 106 + static_cast<int32_t>(extraVertex.size());
    landmarkCount = static_cast<int32_t>(landmarkIndex.size());
    if (type == 0) {
        basisNum = vertexNum > 0 ? static_cast<int32_t>(basis.size() / (3 * vertexNum)) : 0;
        paramNum = basisNum + 6;
    } else {
        identityNum = static_cast<int32_t>(identityStd.size());
        expressionNum = static_cast<int32_t>(basisNames.size()) - 1;
        basisNum = 1 + identityNum + expressionNum;
    }
}

SyntheticModel makeFaceModel(int type) {
    std::vector<cv::Point3d> mean;
    SyntheticModel m = buildGeometry(type, mean);
    const Layout l = layoutOf(type);
    const Surface surface(l);
    cv::RNG rng(20201220 + type);
    const int values = 3 * l.vertices;
    auto appendRow = [&](const Field& f, std::vector<float>& rows) {
        for (const cv::Point3d& p : f) {
            rows.push_back(static_cast<float>(p.x));
            rows.push_back(static_cast<float>(p.y));
            rows.push_back(static_cast<float>(p.z));
        }
    };
    const Field meanField(mean.begin(), mean.end());
    std::vector<Field> expressions{mouthOpen(surface, l)};
    std::vector<std::string> names{"mouth_open"};
    // Identities: smooth sideways stretches of face parts.  None moves
    // points vertically or in depth or mimics a rigid motion, so neither the
    // jaw nor the pose can hide in them.
    auto gauss = [](double v, double centre, double width) { return std::exp(-std::pow((v - centre) / width, 2)); };
    const std::vector<std::function<cv::Point3d(const cv::Point3d&)>> shapes{
        [&](const cv::Point3d& d) { return cv::Point3d(kA * d.x * 0.15, 0, 0); },  // face width
        [&](const cv::Point3d& d) { return cv::Point3d(1.2 * d.x * gauss(d.y, 0.7, 0.3), 0, 0); },  // forehead width
        [&](const cv::Point3d& d) { return cv::Point3d(1.0 * d.x * gauss(d.x, 0, 0.2) * gauss(d.y, -0.1, 0.3), 0, 0); },  // nose width
        [&](const cv::Point3d& d) { return cv::Point3d(1.2 * d.x * gauss(d.y, 0.3, 0.2), 0, 0); },  // eye spacing
        [&](const cv::Point3d& d) { return cv::Point3d(0.8 * d.x * gauss(d.y, 0.55, 0.15), 0, 0); },  // brow spread
        [&](const cv::Point3d& d) { return cv::Point3d(1.5 * d.x * gauss(d.y, -0.2, 0.3), 0, 0); },  // cheek width
        [&](const cv::Point3d& d) { return cv::Point3d(0.8 * gauss(d.x, 0.4, 0.25) * gauss(d.y, 0.1, 0.4), 0, 0); },  // right side
        [&](const cv::Point3d& d) { return cv::Point3d(1.5 * d.x * gauss(d.y, -0.6, 0.2), 0, 0); },  // lip width
        [&](const cv::Point3d& d) { return cv::Point3d(2.0 * d.x * gauss(d.y, -0.9, 0.25), 0, 0); },  // chin width
        [&](const cv::Point3d& d) { return cv::Point3d(-0.8 * gauss(d.x, -0.4, 0.25) * gauss(d.y, 0.1, 0.4), 0, 0); },  // left side
    };
    const int identities = static_cast<int>(shapes.size());
    std::vector<Field> identityRows;
    for (const auto& shape : shapes) identityRows.push_back(fieldOf(surface, l, shape));

    if (type == 1) {
        // A basis unit finer than the default 1/2800 leaves int16 room for
        // the jaw row's 30 units.
        m.scale = 1000.0f;
        const int64_t perRow = 2 * values + static_cast<int64_t>(kNameBytes);
        m.identityStd.assign(identities, 1.0f);
        for (int k = 0; k < identities; ++k) m.identityStd[k] = 0.8f + 0.05f * k;
        m.basisNames = {"neutral"};
        m.basis.clear();
        m.landmarkTriangles.assign(1, m.triangles[0]);
        // Expression rows until one more would pass the size.
        auto sizeWith = [&](int E) {
            SyntheticModel probe = m;
            probe.basisNames.resize(E + 1);
            probe.basis.assign(static_cast<size_t>(1 + E + identities) * values, 0.0f);
            probe.syncCounts();
            return static_cast<int64_t>(serializeModel(probe).size());
        };
        int E = 1 + static_cast<int>((kModelSize1 - sizeWith(1)) / perRow);
        while (expressions.size() < static_cast<size_t>(E)) {
            const size_t k = expressions.size() - 1;
            const Region& r = kRegions[k % kRegionCount];
            expressions.push_back(bump(surface, l, rng, r.alpha, r.beta, 0.25, 0.8));
            names.push_back(k < kRegionCount ? std::string(r.name) : std::string(r.name) + "_" + std::to_string(k / kRegionCount));
        }
        appendRow(meanField, m.basis);
        for (const Field& f : expressions) appendRow(f, m.basis);
        for (const Field& f : identityRows) appendRow(f, m.basis);
        m.basisNames.insert(m.basisNames.end(), names.begin(), names.end());
        padLandmarkTriangles(m, kModelSize1);
        return m;
    }

    // Type 0: one basis vector per column; identity fields, then local ones.
    for (const cv::Point3d& p : mean) {
        m.mean.push_back(static_cast<float>(p.x));
        m.mean.push_back(static_cast<float>(p.y));
        m.mean.push_back(static_cast<float>(p.z));
    }
    std::vector<Field> columns(identityRows);
    columns.push_back(expressions[0]);
    m.basis.assign(values, 0.0f);  // one column to measure the fixed part
    m.landmarkTriangles.assign(1, m.triangles[0]);
    m.syncCounts();
    const int64_t fixed = static_cast<int64_t>(serializeModel(m).size()) - 4 * values;
    const int B = static_cast<int>((kModelSize0 - fixed) / (4 * values));
    for (size_t k = 0; columns.size() < static_cast<size_t>(B); ++k) {
        const Region& r = kRegions[k % kRegionCount];
        columns.push_back(bump(surface, l, rng, r.alpha, r.beta, 0.25, 0.8));
    }
    m.basis.assign(static_cast<size_t>(values) * B, 0.0f);
    for (int c = 0; c < B; ++c) {
        for (int v = 0; v < l.vertices; ++v) {
            const cv::Point3d& p = columns[c][v];
            m.basis[static_cast<size_t>(3 * v) * B + c] = static_cast<float>(p.x);
            m.basis[static_cast<size_t>(3 * v + 1) * B + c] = static_cast<float>(p.y);
            m.basis[static_cast<size_t>(3 * v + 2) * B + c] = static_cast<float>(p.z);
        }
    }
    padLandmarkTriangles(m, kModelSize0);
    return m;
}

std::vector<char> serializeModel(const SyntheticModel& m) {
    std::vector<char> out;
    if (m.type == 0) {
        for (int32_t v : {m.version, m.vertexNum, m.basisNum, m.paramNum, m.landmarkNum, m.triangleIndexNum,
                          m.outputLandmarkNum, m.landmarkTriangleIndexNum})
            put(out, v);
        putAll(out, m.mean);
        putAll(out, m.basis);
        put(out, m.landmarkCount);
        putAll(out, m.landmarkIndex);
        putAll(out, m.landmarkVertex);
        putAll(out, m.triangles);
        putLayoutTail(out, m);
        return out;
    }
    for (int32_t v : {m.version, m.vertexNum, m.identityNum, m.expressionNum, m.triangleIndexNum, m.slidingNum,
                      m.landmarkNum, m.basisNum, m.outputLandmarkNum, m.landmarkTriangleIndexNum})
        put(out, v);
    put(out, m.scale);
    for (float v : m.basis) {
        const double q = std::round(static_cast<double>(v) * m.scale);
        put(out, static_cast<int16_t>(std::clamp(q, -32768.0, 32767.0)));
    }
    put(out, m.landmarkCount);
    putAll(out, m.landmarkIndex);
    putAll(out, m.landmarkVertex);
    putAll(out, m.landmarkWeight);
    putAll(out, m.identityStd);
    putAll(out, m.triangles);
    for (const std::string& name : m.basisNames) {
        char field[kNameBytes] = {};
        std::memcpy(field, name.data(), std::min(name.size(), kNameBytes));
        out.insert(out.end(), field, field + kNameBytes);
    }
    putLayoutTail(out, m);
    return out;
}

bool writeModelFile(const SyntheticModel& model, const std::string& path) {
    const std::vector<char> bytes = serializeModel(model);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

size_t landmarkCountOffset(const SyntheticModel& m) {
    const size_t values = 3 * static_cast<size_t>(m.vertexNum);
    if (m.type == 0) return 32 + 4 * values + 4 * values * static_cast<size_t>(m.basisNum);
    return 44 + 2 * values * static_cast<size_t>(m.basisNum);
}

size_t basisNameOffset(const SyntheticModel& m) {
    return landmarkCountOffset(m) + 4 + 12 * m.landmarkIndex.size() + 4 * m.identityStd.size() +
           2 * m.triangles.size();
}

std::vector<float> renderLandmarks(LinearMorphableModel2& model, const double pose[6], const cv::Mat& coeffs,
                                   const CameraParamters& camera, int width, int height) {
    (void)width;
    TrackingObject object;
    std::copy(pose, pose + 6, object.m_pose);
    object.m_coeffs = coeffs.clone();
    model.toMesh(coeffs, object.m_vertex, true);
    calVertexNormal(object.m_vertex, model.m_triangles, object.m_normal);
    model.movingToEdge(&object);

    const float* shape = object.m_vertex.ptr<float>();
    std::vector<cv::Point3f> points(106, cv::Point3f(0, 0, 0));
    for (size_t i = 0; i < model.m_landmarkIndex.size(); ++i) {
        const int k = model.m_landmarkIndex[i];
        const int v = model.m_landmarkVertex[i];
        if (k < 106) points[k] = cv::Point3f(shape[3 * v], shape[3 * v + 1], shape[3 * v + 2]);
    }
    points[78] = (points[43] + points[55]) * 0.5f;
    points[79] = (points[43] + points[58]) * 0.5f;
    points[74] = (points[72] + points[73]) * 0.5f;
    points[77] = (points[75] + points[76]) * 0.5f;
    points[104] = points[74];
    points[105] = points[77];
    std::vector<cv::Point3f> contour;
    catmullromInterpolate(object.m_contourPoints3d, 2, contour);
    std::copy(contour.begin(), contour.end(), points.begin());

    cv::Mat R;
    cv::Rodrigues(cv::Mat(cv::Vec3d(pose[0], pose[1], pose[2])), R);
    std::vector<float> out(212);
    for (int i = 0; i < 106; ++i) {
        const cv::Mat X = (cv::Mat_<double>(3, 1) << points[i].x, points[i].y, points[i].z);
        const cv::Mat Pc = R * X + cv::Mat(cv::Vec3d(pose[3], pose[4], pose[5]));
        const double u = camera.focalLength * Pc.at<double>(0) / Pc.at<double>(2) + camera.cx;
        const double vUp = camera.focalLength * Pc.at<double>(1) / Pc.at<double>(2) + camera.cy;
        out[2 * i] = static_cast<float>(u);
        out[2 * i + 1] = static_cast<float>(height - vUp);
    }
    return out;
}

std::vector<float> renderLandmarks0(LinearMorphableModel& model, float s, float tx, float ty, int width, int height) {
    Face3dFitting solver(&model);
    solver.initialize();
    solver.m_imageWidth = width;
    solver.m_imageHeight = height;
    TrackingObject object;
    object.m_param = cv::Mat::zeros(model.m_paramNum, 1, CV_32F);
    object.m_param.at<float>(0) = s;
    object.m_param.at<float>(4) = tx;
    object.m_param.at<float>(5) = static_cast<float>(height) - ty;
    solver.get3dShapeAndLandmark(&object, false);
    std::vector<float> points(2 * 106);
    for (int i = 0; i < 106; ++i) {
        points[2 * i] = object.m_landmark[i].x;
        points[2 * i + 1] = object.m_landmark[i].y;
    }
    return points;
}

}  // namespace testing
}  // namespace fitting
}  // namespace vorpa
