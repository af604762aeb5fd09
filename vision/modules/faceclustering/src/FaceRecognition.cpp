#include "vision/modules/faceclustering/src/FaceRecognition.h"

#include <cstring>
#include <iterator>
#include <limits>

#include <opencv2/core.hpp>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace faceclusting {

namespace {
// Little-endian reader bounded by the bytes given.
class Reader {
public:
    Reader(const char* data, size_t size) : m_data(data), m_size(size) {}
    bool readInt(int32_t& v) {
        if (m_size - m_pos < 4) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(m_data + m_pos);
        v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
        m_pos += 4;
        return true;
    }
    const char* take(size_t n) {
        if (m_size - m_pos < n) return nullptr;
        const char* p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    size_t left() const { return m_size - m_pos; }

private:
    const char* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

int malformed() {
    VorpaLog("gallery data is truncated or malformed\n");
    return VORPA_ERR_MODEL_LOAD;
}
}  // namespace

int FaceRecognition::init_data(std::istream& in) {
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return malformed();
    return init_data(bytes.data(), static_cast<int>(bytes.size()));
}

int FaceRecognition::init_data(const char* data, int length) {
    if (!data || length < 0) return malformed();
    Reader r(data, static_cast<size_t>(length));
    int32_t nameLength = 0, dim = 0, identities = 0;
    if (!r.readInt(nameLength) || nameLength < 0) return malformed();
    const char* name = r.take(static_cast<size_t>(nameLength));
    if (!name) return malformed();
    if (!r.readInt(dim) || !r.readInt(identities) || dim < 0 || identities < 0) return malformed();
    if (static_cast<uint64_t>(identities) * 4u > r.left()) return malformed();
    std::vector<int> counts(static_cast<size_t>(identities));
    uint64_t rows = 0;
    for (int32_t& c : counts) {
        if (!r.readInt(c) || c < 0) return malformed();
        rows += static_cast<uint64_t>(c);
    }
    // Row count and byte size in 64 bits; both must fit what was given.
    if (rows > 0 && dim == 0) return malformed();
    if (rows > static_cast<uint64_t>(std::numeric_limits<int>::max())) return malformed();
    const uint64_t bytes = rows * static_cast<uint64_t>(dim) * 4u;
    if (bytes > r.left()) return malformed();
    const char* vectors = r.take(static_cast<size_t>(bytes));

    cv::Mat gallery(static_cast<int>(rows), dim, CV_32F);
    if (bytes > 0) std::memcpy(gallery.data, vectors, static_cast<size_t>(bytes));
    m_name.assign(name, strnlen(name, static_cast<size_t>(nameLength)));
    m_dim = dim;
    m_identities = identities;
    m_counts.swap(counts);
    m_gallery = gallery;
    m_loaded = true;
    return VORPA_OK;
}

int FaceRecognition::match_batch(const float* features, int count, std::vector<int>& out) {
    if (!m_loaded) return VORPA_ERR_FAILED;
    if (count < 0 || (count > 0 && !features)) {
        VorpaLog("match_batch: null features or negative count\n");
        return VORPA_ERR_INVALID_ARG;
    }
    if (count == 0) return VORPA_OK;
    const cv::Mat queries(count, m_dim, CV_32F, const_cast<float*>(features));
    return match_batch(queries, out);
}

int FaceRecognition::match_batch(const cv::Mat& queries, std::vector<int>& out) {
    if (!m_loaded) return VORPA_ERR_FAILED;
    if (queries.empty()) return VORPA_OK;
    if (queries.type() != CV_32F || queries.cols != m_dim) {
        VorpaLog("match_batch: queries of dimension %d do not fit the gallery's %d\n", queries.cols, m_dim);
        return VORPA_ERR_INVALID_ARG;
    }
    const int q = queries.rows;
    if (m_gallery.rows == 0) {
        out.insert(out.end(), static_cast<size_t>(q), -1);
        return VORPA_OK;
    }
    // S = gallery x queries^T: one product for the whole call (N x Q).
    cv::Mat s;
    cv::gemm(m_gallery, queries, 1.0, cv::noArray(), 0.0, s, cv::GEMM_2_T);
    // The smallest 1 - S is the largest S, first row on ties.  1 - s is
    // exact for every s in [0.5, 1], so both readings pick the same row
    // wherever a match is possible.
    cv::Mat bestRow;
    cv::reduceArgMax(s, bestRow, 0);
    const int* rows = bestRow.ptr<int>(0);
    for (int i = 0; i < q; ++i) {
        const float d = 1.f - s.at<float>(rows[i], i);
        out.push_back(d < m_threshold ? _idx2id(rows[i]) : -1);
    }
    return VORPA_OK;
}

int FaceRecognition::_idx2id(int row) const {
    if (!m_loaded || row < 0) return -1;
    for (int k = 0; k < m_identities; ++k) {
        if (row < m_counts[k]) return k;
        row -= m_counts[k];
    }
    return -1;
}

}  // namespace faceclusting
}  // namespace vorpa
