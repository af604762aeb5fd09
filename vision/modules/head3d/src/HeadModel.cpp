#include "vision/modules/head3d/src/HeadModel.h"

#include <cstring>
#include <limits>
#include <utility>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace module {
namespace head3d {

namespace {

struct ExpressionRow {
    const char* name;
    bool enabled;
};

constexpr ExpressionRow kExpressionRows[kExpressions] = {
    {"00-browDown_L", true},       {"01-browDown_R", true},       {"02-browInnerUp", true},
    {"03-browOuterUp_L", true},    {"04-browOuterUp_R", true},    {"05-cheekPuff", true},
    {"06-cheekSquint_L", false},   {"07-cheekSquint_R", false},   {"08-eyeBlink_L", true},
    {"09-eyeBlink_R", true},       {"10-eyeLookDown_L", false},   {"11-eyeLookDown_R", false},
    {"12-eyeLookIn_L", false},     {"13-eyeLookIn_R", false},     {"14-eyeLookOut_L", false},
    {"15-eyeLookOut_R", false},    {"16-eyeLookUp_L", false},     {"17-eyeLookUp_R", false},
    {"18-eyeSquint_L", true},      {"19-eyeSquint_R", true},      {"20-eyeWide_L", true},
    {"21-eyeWide_R", true},        {"22-jawForward", false},      {"23-jawLeft", true},
    {"24-jawOpen", true},          {"25-jawRight", true},         {"26-mouthClose", false},
    {"27-mouthDimple_L", true},    {"28-mouthDimple_R", true},    {"29-mouthFrown_L", true},
    {"30-mouthFrown_R", true},     {"31-mouthFunnel", true},      {"32-mouthLeft", false},
    {"33-mouthLowerDown_L", true}, {"34-mouthLowerDown_R", true}, {"35-mouthPress_L", false},
    {"36-mouthPress_R", false},    {"37-mouthPucker", true},      {"38-mouthRight", false},
    {"39-mouthRollLower", false},  {"40-mouthRollUpper", false},  {"41-mouthShrugLower", false},
    {"42-mouthShrugUpper", false}, {"43-mouthSmile_L", true},     {"44-mouthSmile_R", true},
    {"45-mouthStretch_L", false},  {"46-mouthStretch_R", false},  {"47-mouthUpperUp_L", true},
    {"48-mouthUpperUp_R", true},   {"49-noseSneer_L", true},      {"50-noseSneer_R", true},
};

int exp_idx(const std::string& name) { return (name[0] - '0') * 10 + (name[1] - '0'); }

// Reads a file front to back; every count is checked against the bytes left
// in 64 bits before anything is allocated.
class Reader {
public:
    Reader(const char* buffer, int64_t len) : m_buffer(buffer), m_len(len) {}

    bool fits(int64_t elements, int64_t elementSize) const {
        if (elements < 0) return false;
        return elements <= (m_len - m_offset) / elementSize;
    }
    template <typename T>
    bool scalar(T& out) {
        return freadbuf(&out, sizeof(T), 1, m_buffer, m_len, m_offset);
    }
    bool code(uint32_t expected, uint32_t& version) {
        if (!scalar(version)) return false;
        return version == expected;
    }
    // rows x cols of T into a new matrix of the given type.
    bool mat(cv::Mat& out, int64_t rows, int64_t cols, int type) {
        if (rows < 0 || cols < 0 || rows > std::numeric_limits<int>::max()) return false;
        const int64_t elementSize = static_cast<int64_t>(CV_ELEM_SIZE1(type));
        if (cols != 0 && rows > std::numeric_limits<int64_t>::max() / cols) return false;
        if (!fits(rows * cols, elementSize)) return false;
        out.create(static_cast<int>(rows), static_cast<int>(cols), type);
        return freadbuf(out.data, static_cast<size_t>(elementSize), static_cast<size_t>(rows * cols), m_buffer,
                        m_len, m_offset);
    }
    template <typename T>
    bool vec(std::vector<T>& out, int64_t count) {
        if (!fits(count, sizeof(T))) return false;
        out.resize(static_cast<size_t>(count));
        return freadbuf(out.data(), sizeof(T), static_cast<size_t>(count), m_buffer, m_len, m_offset);
    }

private:
    const char* m_buffer;
    int64_t m_len;
    int64_t m_offset = 0;
};

bool intsWithin(const cv::Mat& m, int32_t lo, int32_t hi) {
    for (int r = 0; r < m.rows; ++r) {
        const int32_t* row = m.ptr<int32_t>(r);
        for (int c = 0; c < m.cols; ++c)
            if (row[c] < lo || row[c] > hi) return false;
    }
    return true;
}

}  // namespace

bool freadbuf(void* dst, size_t size, size_t count, const char* buffer, int64_t len, int64_t& offset) {
    if (buffer == nullptr || offset < 0 || offset > len) return false;
    if (size != 0 && count > static_cast<size_t>(len - offset) / size) return false;
    const size_t bytes = size * count;
    if (bytes != 0) std::memcpy(dst, buffer + offset, bytes);
    offset += static_cast<int64_t>(bytes);
    return true;
}

const std::map<std::string, bool>& expressionTable() {
    static const std::map<std::string, bool> table = [] {
        std::map<std::string, bool> m;
        for (const ExpressionRow& row : kExpressionRows) m.emplace(row.name, row.enabled);
        return m;
    }();
    return table;
}

SmplxModel::SmplxModel() = default;

bool SmplxModel::loadModelFromBuf(const char* buffer, int64_t len) {
    if (buffer == nullptr || len < kSmplxFileBytes) return false;
    Reader in(buffer, len);
    SmplxTables t;
    int32_t unchecked = 0;
    const int V = kHeadVertices;
    const bool ok = in.scalar(unchecked) && in.mat(t.mean, V, 3, CV_32F) &&
                    in.mat(t.basis, 3 * V, kBasisColumns, CV_32F) && in.mat(t.block36, 36, 3 * V, CV_32F) &&
                    in.mat(t.block5, 5, V, CV_32F) && in.mat(t.block5t, V, 5, CV_32F) && in.scalar(unchecked) &&
                    in.vec(t.embedding, int64_t{kOutputVertices} * kEmbeddingWidth) &&
                    in.vec(t.triangles, int64_t{kOutputTriangles} * 3) &&
                    in.vec(t.uv, int64_t{kOutputVertices} * 2);
    if (!ok) return false;
    // The output mesh indexes the head and itself: refuse indices past them.
    for (size_t k = 0; k < t.embedding.size(); k += kEmbeddingWidth)
        for (int j = 1; j <= 3; ++j)
            if (t.embedding[k + j] >= kHeadVertices) return false;
    for (uint16_t index : t.triangles)
        if (index >= kOutputVertices) return false;
    head = std::move(t);
    scaledMean = head.mean * s;
    m_headLoaded = true;
    return true;
}

FittingModelBase::FittingModelBase() {
    int position = 0;
    for (const auto& entry : expressionTable()) {
        if (exp_idx(entry.first) != position) {
            // The table is built in; a mismatch is a build fault, never input.
            VorpaLog("head3d: expression %s out of order\n", entry.first.c_str());
        }
        if (entry.second) enabledExpressions.push_back(position);
        ++position;
    }
}

void FittingModelBase::extract_sub_dim(const cv::Mat& src, cv::Mat& dst) const {
    dst.create(src.rows, P, CV_32F);
    src.colRange(0, kIdentityFitted).copyTo(dst.colRange(0, kIdentityFitted));
    for (size_t j = 0; j < enabledExpressions.size(); ++j) {
        const int from = kIdentityColumns + enabledExpressions[j];
        const int to = kIdentityFitted + static_cast<int>(j);
        src.col(from).copyTo(dst.col(to));
    }
}

bool FittingModelBase::loadModelFromBuf(const char* buffer, int64_t len) {
    if (!SmplxModel::loadModelFromBuf(buffer, len)) return false;
    if (m_fittingLoaded) {
        extract_sub_dim(head.basis, fullSubBasis);
        fullSubBasisS = fullSubBasis * s;
    }
    return true;
}

bool FittingModelBase::loadFittingModelFromBuf(const char* buffer, int64_t len) {
    if (buffer == nullptr || len <= 0 || !m_headLoaded) return false;
    Reader in(buffer, len);
    FittingTables t;
    uint32_t code = kFirstCheckCode;
    uint32_t version = 0;
    auto check = [&]() { return in.code(code++, version); };
    cv::Mat full;
    int32_t& N = t.fileLandmarks;

    if (!check() || !in.scalar(N) || N < kFixedLandmarks) return false;
    if (!check() || !in.mat(t.lmkWeights, N, 3, CV_32F)) return false;
    if (!check() || !in.mat(t.lmkTriIndex, N, 3, CV_32S)) return false;
    if (!intsWithin(t.lmkTriIndex, 0, kHeadVertices - 1)) return false;
    if (!check() || !in.mat(t.lmkTriMean, int64_t{3} * N, 3, CV_32F)) return false;
    if (!check() || !in.mat(full, int64_t{9} * N, kBasisColumns, CV_32F)) return false;
    extract_sub_dim(full, t.lmkTriBasis);
    if (!check() || !in.mat(full, int64_t{3} * N, kBasisColumns, CV_32F)) return false;
    extract_sub_dim(full, t.lmkBasis);
    if (!check() || !in.scalar(t.contourNum) || t.contourNum != FIT_FACE_EDGE_LMK_NUM) return false;
    if (!check() || !in.scalar(t.K) || t.K < 0) return false;
    if (!check() || !in.vec(t.offsets, FIT_FACE_EDGE_LMK_NUM + 1)) return false;
    if (t.offsets[0] < 0) return false;
    for (int i = 0; i < FIT_FACE_EDGE_LMK_NUM; ++i)
        if (int64_t{t.offsets[i + 1]} - t.offsets[i] < kContourRun) return false;
    const int32_t C = t.offsets[FIT_FACE_EDGE_LMK_NUM];
    std::vector<int32_t> candidates;
    cv::Mat candidateWeights;
    if (!check() || !in.vec(candidates, C)) return false;
    for (int32_t f : candidates)
        if (f < 0 || f >= t.K) return false;
    if (!check() || !in.mat(candidateWeights, C, 3, CV_32F)) return false;
    if (!check() || !in.mat(t.faceTriIndex, t.K, 3, CV_32S)) return false;
    if (!intsWithin(t.faceTriIndex, 0, kHeadVertices - 1)) return false;
    if (!check() || !in.mat(t.faceMean, int64_t{3} * t.K, 3, CV_32F)) return false;
    if (!check() || !in.mat(full, int64_t{9} * t.K, kBasisColumns, CV_32F)) return false;
    extract_sub_dim(full, t.faceBasis);
    if (!check() || !in.scalar(t.M) || t.M < 0) return false;
    if (!check() || !in.scalar(t.F) || t.F < 0) return false;
    // Candidates index the per-face tables and the contour-mesh faces alike.
    for (int32_t f : candidates)
        if (f >= t.F) return false;
    if (!check() || !in.mat(t.meshFaces, t.F, 3, CV_32S)) return false;
    if (!intsWithin(t.meshFaces, 0, t.M - 1)) return false;
    if (!check() || !in.mat(t.meshMean, t.M, 3, CV_32F)) return false;
    if (!check() || !in.mat(full, int64_t{3} * t.M, kBasisColumns, CV_32F)) return false;
    extract_sub_dim(full, t.meshBasis);
    if (!check() || !in.mat(t.adjacency, t.M, kAdjacencyWidth, CV_32S)) return false;
    if (!intsWithin(t.adjacency, -1, t.F - 1)) return false;
    if (!check()) return false;

    // Only the first 62 fixed landmarks are fitted.
    if (N > kFixedLandmarks) {
        t.lmkWeights = t.lmkWeights.rowRange(0, kFixedLandmarks).clone();
        t.lmkTriIndex = t.lmkTriIndex.rowRange(0, kFixedLandmarks).clone();
        t.lmkTriMean = t.lmkTriMean.rowRange(0, 3 * kFixedLandmarks).clone();
        t.lmkTriBasis = t.lmkTriBasis.rowRange(0, 9 * kFixedLandmarks).clone();
        t.lmkBasis = t.lmkBasis.rowRange(0, 3 * kFixedLandmarks).clone();
    }
    t.contourFaces.resize(FIT_FACE_EDGE_LMK_NUM);
    t.contourWeights.resize(FIT_FACE_EDGE_LMK_NUM);
    for (int i = 0; i < FIT_FACE_EDGE_LMK_NUM; ++i) {
        t.contourFaces[i].assign(candidates.begin() + t.offsets[i], candidates.begin() + t.offsets[i + 1]);
        t.contourWeights[i] = candidateWeights.rowRange(t.offsets[i], t.offsets[i + 1]).clone();
    }

    fit = std::move(t);
    m_VERSION = version;
    m_contour_num = fit.contourNum;
    extract_sub_dim(head.basis, fullSubBasis);
    L = kLandmarks;
    m_fittingLoaded = true;
    scale_model();
    return true;
}

void FittingModelBase::scale_model() {
    if (m_headLoaded) scaledMean = head.mean * s;
    if (!m_fittingLoaded) return;
    lmkTriMeanS = fit.lmkTriMean * s;
    lmkTriBasisS = fit.lmkTriBasis * s;
    lmkBasisS = fit.lmkBasis * s;
    faceMeanS = fit.faceMean * s;
    faceBasisS = fit.faceBasis * s;
    meshMeanS = fit.meshMean * s;
    meshBasisS = fit.meshBasis * s;
    fullSubBasisS = fullSubBasis * s;
}

}  // namespace head3d
}  // namespace module
}  // namespace vorpa
