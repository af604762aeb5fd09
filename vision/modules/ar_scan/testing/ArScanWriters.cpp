#include "vision/modules/ar_scan/testing/ArScanWriters.h"

#include <cstring>
#include <sstream>

#include "vision/modules/ar_scan/src/DBoW3/CompressedContainer.h"

namespace vorpa {
namespace arscan_testing {

namespace {

template <class T>
void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

}  // namespace

std::string WriteModelHeader(int32_t count, int32_t cols, int32_t type, int32_t nameLength) {
    std::string out;
    put(out, count);
    put(out, cols);
    put(out, type);
    put(out, nameLength);
    return out;
}

std::string WriteModelBuffer(const std::vector<TargetRecord>& targets, int32_t cols, int32_t type,
                             int32_t nameLength) {
    std::string out = WriteModelHeader(int32_t(targets.size()), cols, type, nameLength);
    for (const TargetRecord& t : targets) {
        std::string field(size_t(nameLength), '\0');
        std::memcpy(field.data(), t.name.data(), std::min(field.size(), t.name.size()));
        out += field;
        put(out, t.width);
        put(out, t.height);
        put(out, int16_t(t.positions.size()));
        for (const auto& [x, y] : t.positions) {
            put(out, x);
            put(out, y);
        }
        for (int r = 0; r < t.descriptors.rows; ++r)
            out.append(reinterpret_cast<const char*>(t.descriptors.ptr(r)), t.descriptors.cols * t.descriptors.elemSize());
    }
    return out;
}

std::string Compress(const std::string& payload) {
    std::ostringstream out;
    DBoW3::CompressedContainer::write(out, payload.data(), payload.size());
    return out.str();
}

VocabularyStreamWriter::VocabularyStreamWriter(uint32_t nodeCount, bool compressed, uint64_t magic)
    : m_compressed(compressed) {
    put(m_head, magic);
    put(m_head, uint8_t(compressed ? 1 : 0));
    put(m_head, nodeCount);
}

VocabularyStreamWriter& VocabularyStreamWriter::header(int32_t k, int32_t L, int32_t scoring, int32_t weighting) {
    put(m_payload, k);
    put(m_payload, L);
    put(m_payload, scoring);
    put(m_payload, weighting);
    return *this;
}

VocabularyStreamWriter& VocabularyStreamWriter::node(uint32_t id, uint32_t parent, double weight,
                                                     const cv::Mat& descriptor) {
    put(m_payload, id);
    put(m_payload, parent);
    put(m_payload, weight);
    put(m_payload, int32_t(descriptor.cols));
    put(m_payload, int32_t(descriptor.rows));
    put(m_payload, int32_t(descriptor.type()));
    if (!descriptor.empty())
        m_payload.append(reinterpret_cast<const char*>(descriptor.ptr(0)), descriptor.cols * descriptor.elemSize());
    return *this;
}

VocabularyStreamWriter& VocabularyStreamWriter::wordCount(uint32_t count) {
    put(m_payload, count);
    return *this;
}

VocabularyStreamWriter& VocabularyStreamWriter::word(uint32_t index, uint32_t node) {
    put(m_payload, index);
    put(m_payload, node);
    return *this;
}

VocabularyStreamWriter& VocabularyStreamWriter::raw(const std::string& bytes) {
    m_payload += bytes;
    return *this;
}

std::string VocabularyStreamWriter::finish() const { return m_head + (m_compressed ? Compress(m_payload) : m_payload); }

cv::Mat BinaryDescriptor(int bytes, uint8_t value) { return cv::Mat(1, bytes, CV_8U, cv::Scalar(value)); }

}  // namespace arscan_testing
}  // namespace vorpa
