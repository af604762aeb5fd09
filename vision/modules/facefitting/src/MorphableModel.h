#pragma once
// A linear morphable face model: a mesh of V vertices whose positions are a
// weighted sum of basis vectors, plus the tables tying the mesh to the
// 106-point face landmarks (which vertex answers which landmark, textured
// triangles, the candidate points of the face silhouette).  Model files are
// outside data: the readers check every count against the bytes left and
// every table against the mesh before a model is used, and a model that
// fails a check is refused whole.  The owner destroys a model through this
// base.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/facefitting/src/TrackingObject.h"

namespace vorpa {
namespace fitting {

// Copies size * count bytes from src + offset to dst and advances offset.
// The caller has checked that they lie inside src.
void freadbuf(void* dst, size_t size, size_t count, const char* src, size_t& offset);

class ModelBufferReader;

class MorphableModel {
public:
    virtual ~MorphableModel() = default;

    // Reads the whole file, whose size must equal `expectedSize`, and hands
    // it to loadModelFromBuf.
    virtual bool loadModelFromFile(const char* path, int64_t expectedSize);
    virtual bool loadModelFromBuf(const char* buffer, int64_t length, int64_t expectedSize);
    virtual bool initialize() { return false; }
    // The current model-space positions of the model landmarks (L x 3).
    virtual void sampleUsedVertex3d(TrackingObject*, cv::Mat&) {}
    // The observed positions of the model landmarks (L x 2) out of the 106
    // input points; y taken as height - y with flipY.
    virtual void sampleUsedLandmark(const float*, int32_t, int32_t, cv::Mat&, bool) {}
    // coefficients x basis: the whole mesh with `full`, else the model landmarks.
    virtual cv::Mat toMesh(const cv::Mat&, cv::Mat& out, bool) { return out; }
    virtual cv::Mat initCoeffs() { return cv::Mat(); }

    int32_t m_versionCode = 3;
    int32_t m_vertexNum = 0;
    int32_t m_basisNum = 0;
    int32_t m_paramNum = 0;
    int32_t m_landmarkNum = 0;
    int32_t m_triangleIndexNum = 0;
    int32_t m_outputLandmarkNum = 0;
    int32_t m_landmarkTriangleIndexNum = 0;
    bool isOk = false;
    std::vector<cv::Point3f> m_meanNormal;   // model type 1
    cv::Mat m_landmarkBasis;                 // model type 1: B x 3L
    cv::Mat m_mean;                          // model type 0: 3V x 1
    cv::Mat m_basis;                         // type 0: 3V x B; type 1: B x 3V
    std::vector<uint16_t> m_triangles;
    std::vector<float> m_uv;
    std::vector<int32_t> m_landmarkVertex;
    std::vector<int32_t> m_landmarkIndex;
    std::vector<std::vector<float>> m_contourLines;  // candidates of 6 floats: 3 vertex indices, 3 weights
    std::vector<int32_t> m_extraVertex;
    std::vector<uint16_t> m_landmarkTriangles;

protected:
    // The invariants the solvers index with: K >= L, every vertex index below
    // V, the first L landmark indices below 106 and all below 106 + X,
    // M = 106 + X, whole 6-float contour candidates (at least two on lines
    // 0 to 16, three on later lines) and at least 17 lines.  Logs the first
    // violation.
    bool checkTables() const;
    // Logs why a model is refused; false.
    static bool refuse(const char* what);
    // The fields both layouts end with: contour lines, uv, extra vertices,
    // landmark triangles, and nothing after them.
    bool readLayoutTail(ModelBufferReader& reader);
};

// Bounded sequential reading of a model buffer; every read and every count
// is checked against the bytes left before anything is allocated.
class ModelBufferReader {
public:
    ModelBufferReader(const char* buffer, size_t length) : m_buffer(buffer), m_length(length) {}

    size_t remaining() const { return m_length - m_offset; }
    bool atEnd() const { return m_offset == m_length; }

    template <class T>
    bool read(T& value) {
        return readRaw(&value, sizeof(T), 1);
    }
    // A table of `count` elements; a negative count or one larger than the
    // bytes left fails before the vector grows.
    template <class T>
    bool readArray(std::vector<T>& out, int64_t count) {
        if (!fits(count, sizeof(T))) return false;
        out.resize(static_cast<size_t>(count));
        return count == 0 || readRaw(out.data(), sizeof(T), static_cast<size_t>(count));
    }
    // Whether `count` elements of `size` bytes are left.
    bool fits(int64_t count, size_t size) const {
        return count >= 0 && static_cast<uint64_t>(count) <= remaining() / size;
    }
    bool readRaw(void* dst, size_t size, size_t count);
    // C, then per line n and n floats.
    bool readContourLines(std::vector<std::vector<float>>& lines);

private:
    const char* m_buffer;
    size_t m_length;
    size_t m_offset = 0;
};

}  // namespace fitting
}  // namespace vorpa
