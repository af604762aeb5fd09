#include "vision/modules/facefitting/src/MorphableModel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace fitting {

namespace {

constexpr int32_t kInputLandmarkCount = 106;
constexpr size_t kFirstLinesWithTwoCandidates = 17;
constexpr size_t kCandidateFloats = 6;

bool verticesBelow(const std::vector<int32_t>& indices, int32_t limit) {
    for (int32_t v : indices) {
        if (v < 0 || v >= limit) return false;
    }
    return true;
}

bool verticesBelow(const std::vector<uint16_t>& indices, int32_t limit) {
    for (uint16_t v : indices) {
        if (v >= limit) return false;
    }
    return true;
}

}  // namespace

void freadbuf(void* dst, size_t size, size_t count, const char* src, size_t& offset) {
    std::memcpy(dst, src + offset, size * count);
    offset += size * count;
}

bool ModelBufferReader::readRaw(void* dst, size_t size, size_t count) {
    if (!fits(static_cast<int64_t>(count), size)) return false;
    freadbuf(dst, size, count, m_buffer, m_offset);
    return true;
}

bool ModelBufferReader::readContourLines(std::vector<std::vector<float>>& lines) {
    int32_t count = 0;
    if (!read(count) || !fits(count, sizeof(int32_t))) return false;
    lines.assign(static_cast<size_t>(count), {});
    for (auto& line : lines) {
        int32_t n = 0;
        if (!read(n) || !readArray(line, n)) return false;
    }
    return true;
}

bool MorphableModel::loadModelFromFile(const char* path, int64_t expectedSize) {
    if (path == nullptr) return refuse("no file name");
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file) return refuse("file cannot be opened");
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return refuse("file cannot be read");
    const long size = std::ftell(file.get());
    if (size < 0 || static_cast<int64_t>(size) != expectedSize) return refuse("file size differs from the model size");
    std::rewind(file.get());
    std::vector<char> buffer(static_cast<size_t>(size));
    if (std::fread(buffer.data(), 1, buffer.size(), file.get()) != buffer.size()) return refuse("file cannot be read");
    return loadModelFromBuf(buffer.data(), size, size);
}

bool MorphableModel::loadModelFromBuf(const char*, int64_t, int64_t) { return false; }

bool MorphableModel::refuse(const char* what) {
    VorpaLog("face fitting model: %s\n", what);
    return false;
}

bool MorphableModel::readLayoutTail(ModelBufferReader& reader) {
    if (!reader.readContourLines(m_contourLines)) return refuse("contour lines past the end");
    if (!reader.readArray(m_uv, 2 * static_cast<int64_t>(m_vertexNum))) return refuse("uv past the end");
    int32_t X = 0;
    if (!reader.read(X) || !reader.readArray(m_extraVertex, X)) return refuse("extra vertices past the end");
    if (!reader.readArray(m_landmarkTriangles, m_landmarkTriangleIndexNum))
        return refuse("landmark triangles past the end");
    if (!reader.atEnd()) return refuse("model buffer longer than its content");
    return true;
}

bool MorphableModel::checkTables() const {
    const int32_t V = m_vertexNum;
    const int32_t L = m_landmarkNum;
    const size_t K = m_landmarkIndex.size();
    if (m_landmarkVertex.size() != K) return refuse("landmark tables of different lengths");
    if (L < 1 || K < static_cast<size_t>(L)) return refuse("fewer landmark entries than model landmarks");
    const int64_t extra = static_cast<int64_t>(m_extraVertex.size());
    if (m_outputLandmarkNum != kInputLandmarkCount + extra) return refuse("output landmark count is not 106 + extra vertices");
    for (size_t i = 0; i < K; ++i) {
        const int32_t index = m_landmarkIndex[i];
        const int64_t limit = i < static_cast<size_t>(L) ? kInputLandmarkCount : kInputLandmarkCount + extra;
        if (index < 0 || index >= limit) return refuse("landmark index out of range");
    }
    if (!verticesBelow(m_landmarkVertex, V)) return refuse("landmark vertex out of range");
    if (!verticesBelow(m_triangles, V)) return refuse("triangle vertex out of range");
    if (!verticesBelow(m_extraVertex, V)) return refuse("extra vertex out of range");
    if (!verticesBelow(m_landmarkTriangles, V)) return refuse("landmark triangle vertex out of range");
    if (m_contourLines.size() < kFirstLinesWithTwoCandidates) return refuse("fewer than 17 contour lines");
    for (size_t line = 0; line < m_contourLines.size(); ++line) {
        const std::vector<float>& values = m_contourLines[line];
        const size_t least = line < kFirstLinesWithTwoCandidates ? 2 : 3;
        if (values.size() % kCandidateFloats != 0) return refuse("contour line is not whole candidates");
        if (values.size() < least * kCandidateFloats) return refuse("contour line with too few candidates");
        for (size_t c = 0; c < values.size(); c += kCandidateFloats) {
            for (size_t k = 0; k < 3; ++k) {
                // Indices are stored as floats and truncated; anything that
                // does not truncate to a vertex is refused here.
                const float v = values[c + k];
                if (!(v >= 0.0f && v < static_cast<float>(V)) || static_cast<int32_t>(v) >= V)
                    return refuse("contour vertex out of range");
            }
        }
    }
    return true;
}

}  // namespace fitting
}  // namespace vorpa
