#pragma once
// Writers of AR scan model buffers and vocabulary streams for tests: whole
// well-formed ones, and record by record so that a test can break exactly
// one field.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace arscan_testing {

struct TargetRecord {
    std::string name;  // written into the L-byte field, zero-padded, cut at L
    int16_t width = 0;
    int16_t height = 0;
    std::vector<std::pair<int16_t, int16_t>> positions;
    cv::Mat descriptors;  // positions.size() rows of C elements of the buffer's type
};

// A model buffer: header N, C, T, L, then the targets.
std::string WriteModelBuffer(const std::vector<TargetRecord>& targets, int32_t cols, int32_t type,
                             int32_t nameLength);
// The header alone, with any values.
std::string WriteModelHeader(int32_t count, int32_t cols, int32_t type, int32_t nameLength);

// Payload bytes wrapped in the compressed chunk container.
std::string Compress(const std::string& payload);

// A vocabulary stream built field by field.
class VocabularyStreamWriter {
public:
    VocabularyStreamWriter(uint32_t nodeCount, bool compressed, uint64_t magic = 88877711233ULL);
    VocabularyStreamWriter& header(int32_t k, int32_t L, int32_t scoring, int32_t weighting);
    VocabularyStreamWriter& node(uint32_t id, uint32_t parent, double weight, const cv::Mat& descriptor);
    VocabularyStreamWriter& wordCount(uint32_t count);
    VocabularyStreamWriter& word(uint32_t index, uint32_t node);
    // Raw bytes appended to the payload.
    VocabularyStreamWriter& raw(const std::string& bytes);
    // The stream; the payload compressed when the flag is set.
    std::string finish() const;
    const std::string& payload() const { return m_payload; }

private:
    std::string m_head;
    std::string m_payload;
    bool m_compressed;
};

// A binary descriptor of `bytes` bytes, every byte `value`.
cv::Mat BinaryDescriptor(int bytes, uint8_t value);

}  // namespace arscan_testing
}  // namespace vorpa
