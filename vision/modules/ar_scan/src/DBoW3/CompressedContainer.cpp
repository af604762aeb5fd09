#include "vision/modules/ar_scan/src/DBoW3/CompressedContainer.h"

#include <cstdint>
#include <iostream>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "platform/quicklz/QuickLz.h"

namespace vorpa {
namespace DBoW3 {

namespace ql = platform::quicklz;

void CompressedContainer::write(std::ostream& out, const void* payload, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(payload);
    const uint32_t chunks = static_cast<uint32_t>((length + kChunkBytes - 1) / kChunkBytes);
    out.write(reinterpret_cast<const char*>(&chunks), sizeof(chunks));
    std::vector<uint8_t> block(kBlockBytes);
    for (size_t offset = 0; offset < length; offset += kChunkBytes) {
        const size_t n = std::min(kChunkBytes, length - offset);
        const size_t written = ql::compress(bytes + offset, n, block.data(), block.size());
        if (written == 0) throw std::runtime_error("CompressedContainer::write: block larger than its buffer");
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(written));
    }
}

namespace {

// Bytes left in a stream that can tell, or -1 when it cannot.
int64_t bytesLeft(std::istream& in) {
    const auto here = in.tellg();
    if (here < 0) return -1;
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    in.seekg(here);
    if (end < 0 || !in) {
        in.clear();
        in.seekg(here);
        return -1;
    }
    return static_cast<int64_t>(end - here);
}

bool readExactly(std::istream& in, void* out, size_t n) {
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in.gcount()) == n;
}

}  // namespace

std::string CompressedContainer::read(std::istream& in, const char* refusal) {
    uint32_t chunks = 0;
    if (!readExactly(in, &chunks, sizeof(chunks))) throw std::runtime_error(refusal);
    const int64_t left = bytesLeft(in);
    if (left >= 0 && uint64_t(chunks) > uint64_t(left) / ql::kSmallHeader) throw std::runtime_error(refusal);

    std::string payload;
    std::vector<uint8_t> block(kBlockBytes);
    std::vector<uint8_t> chunk(kChunkBytes);
    for (uint32_t i = 0; i < chunks; ++i) {
        // The flag byte tells how long the header is; only then are its
        // sizes read, so a short last block is never read past.
        if (!readExactly(in, block.data(), 1)) throw std::runtime_error(refusal);
        const size_t header = ql::headerSize(block[0]);
        if (!readExactly(in, block.data() + 1, header - 1)) throw std::runtime_error(refusal);
        size_t total = 0;
        size_t decompressed = 0;
        if (!ql::readHeader(block.data(), header, &total, &decompressed) || total > kBlockBytes ||
            decompressed > kChunkBytes)
            throw std::runtime_error(refusal);
        if (!readExactly(in, block.data() + header, total - header)) throw std::runtime_error(refusal);
        std::string error;
        const long n = ql::decompress(block.data(), total, chunk.data(), chunk.size(), &error);
        if (n < 0) {
            // The AR scan reports on standard output; the caller sees the
            // reader's own refusal.
            std::cout << error << std::endl;
            throw std::runtime_error(refusal);
        }
        payload.append(reinterpret_cast<const char*>(chunk.data()), static_cast<size_t>(n));
    }
    return payload;
}

}  // namespace DBoW3
}  // namespace vorpa
