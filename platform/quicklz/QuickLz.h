#pragma once
// The block codec of the compressed chunk container (AR scan vocabularies and
// model buffers), standing where QuickLZ 1.5 at compression level 1 stands on
// the mobile platform.
//
// Design rules:
//  - The block framing is QuickLZ's: a flag byte (bit 0 compressed, bit 1 a
//    9-byte header, bits 2-3 the level 1, bit 6 always set), then either two
//    one-byte sizes (inputs under 216 bytes) or two little-endian four-byte
//    sizes: the block's total length with its header, then the decompressed
//    length.  Stored blocks (bit 0 clear) hold the input bytes unchanged.
//  - The coding inside compressed blocks is our own.  Its blocks begin with a
//    marker and carry a checksum of the decompressed bytes, so a block
//    compressed by another QuickLZ encoder, or one damaged in transit, is
//    refused rather than decoded into wrong bytes.
//  - Readers never trust a header: every length is checked against the bytes
//    given and the room offered before a byte is written.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::quicklz {

constexpr int kLevel = 1;
constexpr size_t kSmallHeader = 3;
constexpr size_t kLargeHeader = 9;
// Inputs of fewer bytes than this get the 3-byte header.
constexpr size_t kSmallInputLimit = 216;
// Room a compressed block may take beyond its input (the writer's buffer is
// input + kCompressOverhead, 10400 for a 10000-byte chunk).
constexpr size_t kCompressOverhead = 400;

constexpr uint8_t kFlagCompressed = 0x01;
constexpr uint8_t kFlagLargeHeader = 0x02;
constexpr uint8_t kFlagLevelMask = 0x0C;
constexpr uint8_t kFlagAlwaysSet = 0x40;

// The message of every block this library cannot read.
extern const char* const kForeignBlockMessage;

// Compresses size bytes of source into destination, which has room for
// capacity bytes (size + kCompressOverhead always suffices), as one block.
// Returns the block's length, or 0 when capacity is too small.
size_t compress(const void* source, size_t size, void* destination, size_t capacity);

// Length of the header a block with this flag byte has.
inline size_t headerSize(uint8_t flag) { return (flag & kFlagLargeHeader) ? kLargeHeader : kSmallHeader; }

// Reads the block's total length and decompressed length from its header
// (available bytes of it given).  False when the header is not whole or
// does not describe a block of this framing.
bool readHeader(const void* block, size_t available, size_t* totalLength, size_t* decompressedLength);

// Decompresses one block of blockLength bytes into destination (room for
// capacity bytes).  Returns the decompressed length, or -1 with a message in
// *error (when error is not null) when the block is refused: a header that
// does not match blockLength, a decompressed length above capacity, a
// compressed block not in this library's coding, or coded data that does
// not check out.  Nothing beyond capacity is written.
long decompress(const void* block, size_t blockLength, void* destination, size_t capacity, std::string* error);

}  // namespace platform::quicklz
