#pragma once
// The compressed chunk container of vocabulary streams and model buffers: a
// uint32 chunk count, then one block-codec block per 10000 payload bytes (the
// last one shorter), each compressed on its own.
#include <cstddef>
#include <iosfwd>
#include <string>

namespace vorpa {
namespace DBoW3 {

class CompressedContainer {
public:
    static constexpr size_t kChunkBytes = 10000;
    static constexpr size_t kBlockBytes = 10400;

    // Writes the payload as the container.
    static void write(std::ostream& out, const void* payload, size_t length);
    // Reads one container from the stream's current position and returns its
    // payload.  Throws std::runtime_error(refusal) when the chunk count, a
    // block's lengths or its coded bytes do not fit the stream and the
    // 10000/10400-byte buffers, or the stream ends early.
    static std::string read(std::istream& in, const char* refusal);
};

}  // namespace DBoW3
}  // namespace vorpa
