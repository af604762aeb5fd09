#include "vision/modules/facefitting/src/LinearMorphableModel.h"

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace fitting {

namespace {

// The weak-perspective solvers overwrite model landmarks 56 to 64 with the
// contour selection, so a type 0 model has at least 65 landmarks.
constexpr int32_t kLeastLandmarks = 65;

}  // namespace

bool LinearMorphableModel::loadModelFromBuf(const char* buffer, int64_t length, int64_t) {
    isOk = false;
    if (buffer == nullptr || length <= 0) return refuse("empty model buffer");
    ModelBufferReader reader(buffer, static_cast<size_t>(length));
    int32_t header[8];
    if (!reader.readRaw(header, sizeof(int32_t), 8)) return refuse("model header truncated");
    m_versionCode = header[0];
    m_vertexNum = header[1];
    m_basisNum = header[2];
    m_paramNum = header[3];
    m_landmarkNum = header[4];
    m_triangleIndexNum = header[5];
    m_outputLandmarkNum = header[6];
    m_landmarkTriangleIndexNum = header[7];
    for (int i = 1; i < 8; ++i) {
        if (header[i] < 1) return refuse("model header count below 1");
    }
    if (m_paramNum != m_basisNum + 6) return refuse("parameter count is not basis count + 6");
    if (m_landmarkNum < kLeastLandmarks) return refuse("fewer than 65 model landmarks");

    const int64_t values = 3 * static_cast<int64_t>(m_vertexNum);
    if (!reader.fits(values, sizeof(float))) return refuse("mean shape past the end");
    m_mean.create(static_cast<int>(values), 1, CV_32F);
    reader.readRaw(m_mean.data, sizeof(float), static_cast<size_t>(values));
    const int64_t basisValues = values * m_basisNum;
    if (!reader.fits(basisValues, sizeof(float))) return refuse("basis past the end");
    m_basis.create(static_cast<int>(values), m_basisNum, CV_32F);
    reader.readRaw(m_basis.data, sizeof(float), static_cast<size_t>(basisValues));

    int32_t K = 0;
    if (!reader.read(K) || !reader.fits(K, 2 * sizeof(int32_t))) return refuse("landmark table count out of range");
    reader.readArray(m_landmarkIndex, K);
    reader.readArray(m_landmarkVertex, K);
    if (!reader.readArray(m_triangles, m_triangleIndexNum)) return refuse("triangles past the end");
    if (!readLayoutTail(reader)) return false;
    return checkTables();
}

}  // namespace fitting
}  // namespace vorpa
