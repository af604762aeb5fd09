#pragma once
// The two model files of head fitting, held by one model object: the head
// shape model (a linear model of a 3929-vertex head plus the fixed output
// mesh handed to callers) and the fitting model (where the 79 fitting
// landmarks sit on that head: 62 fixed ones and 17 silhouette ones chosen
// per frame from candidate lines on a contour mesh).  Every positional table
// is kept as read and multiplied by the scale; fitting reads only the scaled
// copies, and rescaling always starts again from the tables as read.
//
// A load reads into temporaries and commits only on success, so a failed
// load leaves the tables of its kind as the last successful load left them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace module {
namespace head3d {

constexpr int kHeadVertices = 3929;
constexpr int kBasisColumns = 151;
constexpr int kIdentityColumns = 100;
constexpr int kIdentityFitted = 30;
constexpr int kExpressions = 51;
constexpr int kExpressionsFitted = 29;
constexpr int kParams = 59;  // P
constexpr int kFixedLandmarks = 62;
constexpr int FIT_FACE_EDGE_LMK_NUM = 17;
constexpr int kLandmarks = FIT_FACE_EDGE_LMK_NUM + kFixedLandmarks;  // L = 79
constexpr int kOutputVertices = 2541;
constexpr int kOutputTriangles = 5004;
constexpr int kEmbeddingWidth = 7;
constexpr int kAdjacencyWidth = 8;
// A contour line needs six candidates: a run of six front-facing ones picks
// the run's first, and row 5 is the fallback.
constexpr int kContourRun = 6;
constexpr int64_t kSmplxFileBytes = 9096754;
constexpr uint32_t kFirstCheckCode = 2021041501u;

// Copies size * count bytes from buffer + offset to dst and advances offset.
// False, with nothing copied, when that would end beyond len bytes.
bool freadbuf(void* dst, size_t size, size_t count, const char* buffer, int64_t len, int64_t& offset);

// The expression names in name order with their enabled (fitted) flags.
const std::map<std::string, bool>& expressionTable();

// The tables of the head shape model file.
struct SmplxTables {
    cv::Mat mean;       // V x 3
    cv::Mat basis;      // 3V x 151
    cv::Mat block36;    // 36 x 3V, kept only
    cv::Mat block5;     // 5 x V, kept only
    cv::Mat block5t;    // V x 5, kept only
    std::vector<uint16_t> embedding;  // 2541 x 7
    std::vector<uint16_t> triangles;  // 5004 x 3
    std::vector<uint16_t> uv;         // 2541 x 2
};

// The tables of the fitting model file, sub-basis columns only.
struct FittingTables {
    int32_t fileLandmarks = 0;  // N
    int32_t K = 0, M = 0, F = 0;
    int32_t contourNum = 0;
    cv::Mat lmkWeights;    // 62 x 3 float
    cv::Mat lmkTriIndex;   // 62 x 3 int32
    cv::Mat lmkTriMean;    // 186 x 3
    cv::Mat lmkTriBasis;   // 558 x P
    cv::Mat lmkBasis;      // 186 x P
    std::vector<int32_t> offsets;             // 18
    std::vector<std::vector<int32_t>> contourFaces;  // 17 lines
    std::vector<cv::Mat> contourWeights;      // 17 lines, n x 3
    cv::Mat faceTriIndex;  // K x 3 int32
    cv::Mat faceMean;      // 3K x 3
    cv::Mat faceBasis;     // 9K x P
    cv::Mat meshFaces;     // F x 3 int32
    cv::Mat meshMean;      // M x 3
    cv::Mat meshBasis;     // 3M x P
    cv::Mat adjacency;     // M x 8 int32
};

class SmplxModel {
public:
    SmplxModel();
    virtual ~SmplxModel() = default;

    // Reads the head shape model file.  False on a null buffer, a length
    // below the file size or a failure of the rebuild that follows.
    virtual bool loadModelFromBuf(const char* buffer, int64_t len);
    bool headLoaded() const { return m_headLoaded; }

    float s = 1.0f;
    SmplxTables head;
    cv::Mat scaledMean;  // s * mean

protected:
    bool m_headLoaded = false;
};

class FittingModelBase : public SmplxModel {
public:
    FittingModelBase();

    // A head shape reload also rebuilds the full-mesh sub-basis when a
    // fitting model is loaded, so the mesh never mixes a new mean with an
    // old basis.
    bool loadModelFromBuf(const char* buffer, int64_t len) override;
    // Reads the fitting model file; needs the head shape model.  Refuses
    // files whose counts, offsets or indices break the relations between
    // the tables.
    bool loadFittingModelFromBuf(const char* buffer, int64_t len);
    bool fittingLoaded() const { return m_fittingLoaded; }

    // Every scaled copy = s * its table as read.
    void scale_model();
    // The P sub-basis columns of a 151-column basis, same row count.
    void extract_sub_dim(const cv::Mat& src, cv::Mat& dst) const;

    std::vector<int> enabledExpressions;  // name-table indices, name order
    int32_t nIdentity = kIdentityFitted;
    int32_t nExpression = kExpressionsFitted;
    int32_t P = kParams;
    int32_t L = 0;  // 79 once a fitting model is loaded
    uint32_t m_VERSION = 0;
    int32_t m_contour_num = 0;
    FittingTables fit;

    cv::Mat fullSubBasis;  // 3V x P
    // Scaled copies.
    cv::Mat lmkTriMeanS, lmkTriBasisS, lmkBasisS, faceMeanS, faceBasisS, meshMeanS, meshBasisS, fullSubBasisS;

private:
    bool m_fittingLoaded = false;
};

}  // namespace head3d
}  // namespace module
}  // namespace vorpa
