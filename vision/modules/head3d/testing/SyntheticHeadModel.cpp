#include "vision/modules/head3d/testing/SyntheticHeadModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

#include "vision/modules/head3d/src/FittingSolver.h"
#include "vision/modules/head3d/src/HeadModel.h"

namespace vorpa {
namespace module {
namespace head3d {
namespace testing {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRings = 51, kSpokes = 77;
constexpr double kAxes[3] = {0.075, 0.095, 0.085};
constexpr int kCandidateFirstRing = 40, kCandidateLastRing = 8;

int vertexOf(int ring, int spoke) {
    if (ring <= 0) return 0;
    if (ring > kRings) return kHeadVertices - 1;
    return 1 + (ring - 1) * kSpokes + ((spoke % kSpokes) + kSpokes) % kSpokes;
}

void unitDir(int v, double u[3]) {
    double psi = 0, phi = 0;
    if (v == 0) {
        psi = 0;
    } else if (v == kHeadVertices - 1) {
        psi = kPi;
    } else {
        const int ring = 1 + (v - 1) / kSpokes, spoke = (v - 1) % kSpokes;
        psi = ring * kPi / (kRings + 1);
        phi = spoke * 2 * kPi / kSpokes;
    }
    u[0] = std::sin(psi) * std::cos(phi);
    u[1] = std::sin(psi) * std::sin(phi);
    u[2] = std::cos(psi);
}

// Triangle (A, C, B) of the quad at ring r, spoke k: outward facing.
std::array<int32_t, 3> quadTriangle(int r, int k) { return {vertexOf(r, k), vertexOf(r + 1, k), vertexOf(r, k + 1)}; }

template <typename T>
void put(std::vector<char>& out, const T& v) {
    const char* p = reinterpret_cast<const char*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
}
template <typename T>
void putAll(std::vector<char>& out, const std::vector<T>& v) {
    const char* p = reinterpret_cast<const char*>(v.data());
    out.insert(out.end(), p, p + v.size() * sizeof(T));
}

}  // namespace

SyntheticHeadShape makeHeadShape(int basisSeed) {
    SyntheticHeadShape h;
    const int V = kHeadVertices, B = kBasisColumns;
    h.mean.resize(V * 3);
    h.basis.assign(size_t(3) * V * B, 0.0f);
    // Identity: monomials of degree 2 to 4 of the unit direction along one axis.
    std::vector<std::array<int, 3>> monomials;
    for (int d = 2; d <= 4; ++d)
        for (int a = d; a >= 0; --a)
            for (int b = d - a; b >= 0; --b) monomials.push_back({a, b, d - a - b});
    for (int v = 0; v < V; ++v) {
        double u[3];
        unitDir(v, u);
        for (int c = 0; c < 3; ++c) h.mean[3 * v + c] = static_cast<float>(kAxes[c] * u[c]);
        for (int j = 0; j < kIdentityColumns; ++j) {
            const int jj = (j + basisSeed * 7) % static_cast<int>(monomials.size() * 3);
            const auto& m = monomials[(jj / 3) % monomials.size()];
            const double f = std::pow(u[0], m[0]) * std::pow(u[1], m[1]) * std::pow(u[2], m[2]);
            h.basis[(size_t(3) * v + jj % 3) * B + j] = static_cast<float>(0.02 * f);
        }
        for (int e = 0; e < kExpressions; ++e) {
            const double psi = (15.0 + (e % 5) * 10.0) * kPi / 180, phi = e * 137.5 * kPi / 180;
            const double cdir[3] = {std::sin(psi) * std::cos(phi), std::sin(psi) * std::sin(phi), std::cos(psi)};
            const double dot = std::max(-1.0, std::min(1.0, u[0] * cdir[0] + u[1] * cdir[1] + u[2] * cdir[2]));
            const double ang = std::acos(dot) * 180 / kPi;
            const double g = 0.01 * std::exp(-ang * ang / (2 * 12.0 * 12.0));
            for (int c = 0; c < 3; ++c) h.basis[(size_t(3) * v + c) * B + kIdentityColumns + e] = float(g * u[c]);
        }
    }
    for (int k = 0; k < kSpokes; ++k) {
        const int32_t t[3] = {0, vertexOf(1, k), vertexOf(1, k + 1)};
        h.headFaces.insert(h.headFaces.end(), t, t + 3);
    }
    for (int r = 1; r < kRings; ++r)
        for (int k = 0; k < kSpokes; ++k) {
            const auto a = quadTriangle(r, k);
            h.headFaces.insert(h.headFaces.end(), a.begin(), a.end());
            const int32_t b[3] = {vertexOf(r, k + 1), vertexOf(r + 1, k), vertexOf(r + 1, k + 1)};
            h.headFaces.insert(h.headFaces.end(), b, b + 3);
        }
    for (int k = 0; k < kSpokes; ++k) {
        const int32_t t[3] = {vertexOf(kRings, k), kHeadVertices - 1, vertexOf(kRings, k + 1)};
        h.headFaces.insert(h.headFaces.end(), t, t + 3);
    }
    // Output mesh: a 21 x 121 grid embedded in the head, uv over [0, 1].
    const int rows = 21, cols = 121;
    for (int a = 0; a < rows; ++a)
        for (int b = 0; b < cols; ++b) {
            const auto t = quadTriangle(1 + a * 49 / 20, b * kSpokes / cols);
            const uint16_t e[7] = {0, uint16_t(t[0]), uint16_t(t[1]), uint16_t(t[2]), 32768, 16384, 16383};
            h.embedding.insert(h.embedding.end(), e, e + 7);
            h.uv.push_back(static_cast<uint16_t>(std::lround(65535.0 * b / (cols - 1))));
            h.uv.push_back(static_cast<uint16_t>(std::lround(65535.0 * a / (rows - 1))));
        }
    for (int a = 0; a + 1 < rows; ++a)
        for (int b = 0; b + 1 < cols; ++b) {
            const uint16_t p = uint16_t(a * cols + b), q = uint16_t(p + 1), r = uint16_t(p + cols), s = uint16_t(r + 1);
            const uint16_t t[6] = {p, r, q, q, r, s};
            h.triangles.insert(h.triangles.end(), t, t + 6);
        }
    for (size_t i = 0; h.triangles.size() < size_t(kOutputTriangles) * 3; ++i) h.triangles.push_back(h.triangles[i]);
    return h;
}

SyntheticFitting makeFitting(const SyntheticHeadShape& h, int N) {
    SyntheticFitting f;
    const int B = kBasisColumns;
    f.N = N;
    for (int i = 0; i < 21; ++i) f.codes.push_back(kFirstCheckCode + i);
    auto vertexRows = [&](int32_t v, std::vector<float>& mean, std::vector<float>& basis) {
        for (int c = 0; c < 3; ++c) mean.push_back(h.mean[3 * v + c]);
        for (int c = 0; c < 3; ++c)
            basis.insert(basis.end(), h.basis.begin() + (size_t(3) * v + c) * B,
                         h.basis.begin() + (size_t(3) * v + c + 1) * B);
    };
    const float w[3] = {0.2f, 0.3f, 0.5f};
    for (int l = 0; l < N; ++l) {
        const auto t = quadTriangle(2 + l % 12, (l * 29) % kSpokes);
        f.lmkWeights.insert(f.lmkWeights.end(), w, w + 3);
        f.lmkTriIndex.insert(f.lmkTriIndex.end(), t.begin(), t.end());
        std::vector<float> basis9;
        for (int k = 0; k < 3; ++k) vertexRows(t[k], f.lmkTriMean, basis9);
        f.lmkTriBasis.insert(f.lmkTriBasis.end(), basis9.begin(), basis9.end());
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < B; ++j) {
                float s = 0;
                for (int k = 0; k < 3; ++k) s += w[k] * basis9[(3 * k + c) * B + j];
                f.lmkBasis.push_back(s);
            }
    }
    // Contour lines along spokes around the lower face, from behind to front.
    const int headFaceCount = static_cast<int>(h.headFaces.size() / 3);
    std::map<std::array<int32_t, 3>, int> faceIndex;
    for (int t = 0; t < headFaceCount; ++t)
        faceIndex[{h.headFaces[3 * t], h.headFaces[3 * t + 1], h.headFaces[3 * t + 2]}] = t;
    std::vector<int> order;  // head face of each contour-mesh face, candidates first
    std::vector<int> contourOf(headFaceCount, -1);
    f.offsets.push_back(0);
    for (int i = 0; i < 17; ++i) {
        const double phi = 170.0 + i * 200.0 / 16.0;
        const int spoke = static_cast<int>(std::lround(phi / (360.0 / kSpokes))) % kSpokes;
        for (int r = kCandidateFirstRing; r >= kCandidateLastRing; --r) {
            const int t = faceIndex.at(quadTriangle(r, spoke));
            if (contourOf[t] < 0) {
                contourOf[t] = static_cast<int>(order.size());
                order.push_back(t);
            }
            f.candidates.push_back(contourOf[t]);
            const float third = 1.0f / 3.0f;
            const float cw[3] = {third, third, third};
            f.candidateWeights.insert(f.candidateWeights.end(), cw, cw + 3);
        }
        f.offsets.push_back(static_cast<int32_t>(f.candidates.size()));
    }
    f.K = static_cast<int32_t>(order.size());
    for (int t : order) {
        for (int k = 0; k < 3; ++k) f.faceTriIndex.push_back(h.headFaces[3 * t + k]);
        std::vector<float> basis9;
        for (int k = 0; k < 3; ++k) vertexRows(h.headFaces[3 * t + k], f.faceMean, basis9);
        f.faceBasis.insert(f.faceBasis.end(), basis9.begin(), basis9.end());
    }
    for (int t = 0; t < headFaceCount; ++t)
        if (contourOf[t] < 0) {
            contourOf[t] = static_cast<int>(order.size());
            order.push_back(t);
        }
    f.M = kHeadVertices;
    f.F = headFaceCount;
    for (int t : order)
        for (int k = 0; k < 3; ++k) f.meshFaces.push_back(h.headFaces[3 * t + k]);
    f.meshMean = h.mean;
    f.meshBasis = h.basis;
    f.adjacency.assign(size_t(f.M) * 8, -1);
    std::vector<int> used(f.M, 0);
    for (int c = 0; c < f.F; ++c)
        for (int k = 0; k < 3; ++k) {
            const int v = f.meshFaces[3 * c + k];
            if (used[v] < 8) f.adjacency[size_t(v) * 8 + used[v]++] = c;
        }
    return f;
}

std::vector<char> serializeHeadShape(const SyntheticHeadShape& h) {
    std::vector<char> out;
    out.reserve(kSmplxFileBytes);
    put(out, int32_t{1});
    putAll(out, h.mean);
    putAll(out, h.basis);
    out.resize(out.size() + size_t(4) * (36 * 3 * kHeadVertices + 5 * kHeadVertices + kHeadVertices * 5), 0);
    put(out, int32_t{1});
    putAll(out, h.embedding);
    putAll(out, h.triangles);
    putAll(out, h.uv);
    return out;
}

std::vector<char> serializeFitting(const SyntheticFitting& f, std::vector<size_t>* blockOffsets) {
    std::vector<char> out;
    size_t block = 0;
    auto code = [&]() {
        if (blockOffsets) blockOffsets->push_back(out.size());
        put(out, f.codes[block++]);
    };
    code(); put(out, f.N);
    code(); putAll(out, f.lmkWeights);
    code(); putAll(out, f.lmkTriIndex);
    code(); putAll(out, f.lmkTriMean);
    code(); putAll(out, f.lmkTriBasis);
    code(); putAll(out, f.lmkBasis);
    code(); put(out, f.contourNum);
    code(); put(out, f.K);
    code(); putAll(out, f.offsets);
    code(); putAll(out, f.candidates);
    code(); putAll(out, f.candidateWeights);
    code(); putAll(out, f.faceTriIndex);
    code(); putAll(out, f.faceMean);
    code(); putAll(out, f.faceBasis);
    code(); put(out, f.M);
    code(); put(out, f.F);
    code(); putAll(out, f.meshFaces);
    code(); putAll(out, f.meshMean);
    code(); putAll(out, f.meshBasis);
    code(); putAll(out, f.adjacency);
    code();
    return out;
}

bool writeBytes(const std::vector<char>& bytes, const std::string& path) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

std::vector<float> renderHeadLandmarks(const FittingModelBase& model, const double rotation[3],
                                       const double translation[3], const cv::Mat& coeffs, int width, int height,
                                       float fov) {
    FittingCamera camera;
    camera.fov = fov;
    camera.initialize(width, height);
    FittingSolver solver;
    solver.initialize(&model, &camera);
    HeadFitting state(&model);
    TrackingObject& obj = state.object();
    std::copy(rotation, rotation + 3, obj.rotation);
    std::copy(translation, translation + 3, obj.translation);
    obj.coefficients = coeffs.clone();
    state.get_cur_contours(obj);
    state.forward(obj, true);
    const cv::Mat p = solver.project(obj);
    return std::vector<float>(p.begin<float>(), p.end<float>());
}

void scatterHeadLandmarks(const std::vector<float>& p, AIFaceInfoBase& face, AIPoint* outline) {
    static const int kOutline[11] = {5, 4, 3, 2, 1, 0, 43, 42, 41, 40, 39};
    auto at = [&](int l) { return AIPoint{p[2 * l], p[2 * l + 1]}; };
    for (int l = 0; l <= 16; ++l) face.points_array[2 * l] = at(l);
    for (int l = 17; l <= 47; ++l) face.points_array[33 + l - 17] = at(l);
    for (int l = 48; l <= 67; ++l) face.points_array[84 + l - 48] = at(l);
    for (int l = 68; l <= 78; ++l) outline[kOutline[l - 68]] = at(l);
}

}  // namespace testing
}  // namespace head3d
}  // namespace module
}  // namespace vorpa
