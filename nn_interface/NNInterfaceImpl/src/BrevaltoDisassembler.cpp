#include "nn_interface/NNInterfaceImpl/src/BrevaltoDisassembler.h"

#include <cstring>
#include <new>
#include <string>

#include "nn_interface/NNInterfaceImpl/src/DecoderTable.h"
#include "nn_interface/NNInterfaceImpl/src/Md5.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNLog.h"

namespace VEXONN {

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kDigestSize = 16;
constexpr size_t kKeySize = 8;

uint32_t to_int32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A bounded view of the container: every read says which field it is for,
// so a refusal names it.
struct Container {
    const uint8_t* data;
    size_t size;

    bool has(uint64_t offset, uint64_t length) const { return offset <= size && length <= size - offset; }

    // Reads the 32-bit word at `offset`, or logs and fails when it is outside.
    bool word(uint64_t offset, uint32_t& out, const char* field) const {
        if (!has(offset, 4)) {
            VexoNNLog(1, VEXONN_TAG, "disassemble found %s outside the model buffer of %zu bytes.", field, size);
            return false;
        }
        out = to_int32(data + offset);
        return true;
    }

    // The (length, offset) pair of section j, and that the section lies inside.
    bool section(uint32_t j, uint32_t& length, uint32_t& offset, const char* field) const {
        if (!word(kHeaderSize + 8ull * j, length, field) || !word(kHeaderSize + 8ull * j + 4, offset, field))
            return false;
        if (!has(offset, length)) {
            VexoNNLog(1, VEXONN_TAG, "disassemble found %s (offset %u, length %u) outside the model buffer of %zu bytes.",
                      field, offset, length, size);
            return false;
        }
        return true;
    }
};

ByteArray copyOf(const uint8_t* src, size_t length) {
    uint8_t* bytes = new (std::nothrow) uint8_t[length == 0 ? 1 : length];
    if (!bytes) return nullptr;
    if (length) std::memcpy(bytes, src, length);
    return ByteArray(bytes);
}

}  // namespace

int CheckMd5sum(const uint8_t* model, size_t size, int version) {
    const Container box{model, size};
    uint32_t fileLen = 0, count = 0;
    if (!box.word(4, fileLen, "the header's fileLen") || !box.word(8, count, "the header's section count"))
        return 10;
    if (kHeaderSize + 8ull * count > size) {
        VexoNNLog(1, VEXONN_TAG, "disassemble found the section table of %u pairs outside the model buffer of %zu bytes.",
                  count, size);
        return 10;
    }
    // Counted in 64 bits: the table fits in the buffer, so the sum cannot wrap.
    uint64_t running = kHeaderSize;
    for (uint32_t j = 0; j < count; ++j) {
        if (version == 2 && j == 2)
            running += 8 + kKeySize;
        else
            running += 8 + static_cast<uint64_t>(to_int32(model + kHeaderSize + 8ull * j));
    }
    if (running + kDigestSize == fileLen && box.has(running, kDigestSize)) {
        uint8_t digest[kDigestSize];
        md5(model, static_cast<size_t>(running), digest);
        if (std::memcmp(digest, model + running, kDigestSize) == 0) return 0;
        VexoNNLog(1, VEXONN_TAG, "disassemble found the model maybe not complete.");
        return 10;
    }
    if (running == fileLen) {
        VexoNNLog(0, VEXONN_TAG, "This model has NOT been inserted validation information.");
        return 0;
    }
    VexoNNLog(1, VEXONN_TAG, "disassemble found the model maybe not correct.");
    return 10;
}

int BrevaltoDisassembler::disassemble(VexoNNInternalConfig& config) {
    if (config.modelBuffer == nullptr || config.modelSize <= 0) {
        VexoNNLog(1, VEXONN_TAG,
                  "disassemble config error: model buffer is null(%p) or model buffer size is invalid(%d).",
                  static_cast<const void*>(config.modelBuffer), config.modelSize);
        return 10;
    }
    const Container box{config.modelBuffer, static_cast<size_t>(config.modelSize)};
    if (box.size < kHeaderSize) {
        VexoNNLog(1, VEXONN_TAG, "disassemble found the header outside the model buffer of %zu bytes.", box.size);
        return 10;
    }
    const uint8_t* model = box.data;
    const uint32_t fileLen = to_int32(model + 4);
    if (fileLen != box.size) {
        VexoNNLog(1, VEXONN_TAG,
                  "disassemble found the model size maybe not correct: header->fileLen is %d while model buffer size "
                  "is %d.",
                  static_cast<int>(fileLen), config.modelSize);
        return 10;
    }
    const int version = model[3];
    if (config.verifyModel) {
        const int rc = CheckMd5sum(model, box.size, version);
        if (rc != 0) return rc;
    }
    if (model[0] != 'V' || model[1] != 'M') return 10;
    const uint32_t count = to_int32(model + 8);

    // Everything is located and checked before any field changes.
    uint32_t textLen = 0, textOff = 0, weightLen = 0, weightOff = 0;
    if (!box.section(0, textLen, textOff, "the text section") ||
        !box.section(1, weightLen, weightOff, "the weight section"))
        return 10;
    bool scrambled = version == 2;
    uint32_t keyLen = 0, keyOff = 0;
    if (version >= 3) {
        if (!box.word(kHeaderSize + 16, keyLen, "the key section's length")) return 10;
        scrambled = keyLen != 0;
    }
    std::string text;
    if (scrambled) {
        if (!box.word(kHeaderSize + 20, keyOff, "the key section's offset")) return 10;
        if (!box.has(keyOff, kKeySize)) {
            VexoNNLog(1, VEXONN_TAG, "disassemble found the key bytes (offset %u) outside the model buffer of %zu bytes.",
                      keyOff, box.size);
            return 10;
        }
        std::string scratch(reinterpret_cast<const char*>(model + textOff), textLen);
        for (size_t i = 0; i < scratch.size(); ++i) {
            const uint8_t b = static_cast<uint8_t>(scratch[i]) ^ model[keyOff + (i % kKeySize)];
            scratch[i] = static_cast<char>(DECODER_TABLE[b]);
        }
        text.assign(scratch.c_str());  // up to the first NUL, at most the section
    } else {
        const void* nul = std::memchr(model + textOff, 0, textLen);
        if (!nul) {
            VexoNNLog(1, VEXONN_TAG, "disassemble found the text section without its terminating NUL.");
            return 10;
        }
        text.assign(reinterpret_cast<const char*>(model + textOff));
    }
    struct Extra {
        uint32_t length = 0, offset = 0;
        bool present = false;
    } extra[3];
    if (version != 1) {
        static const char* const kNames[3] = {"section 3", "section 4", "section 5"};
        for (uint32_t j = 3; j <= 5; ++j) {
            if (count <= j) break;
            Extra& e = extra[j - 3];
            if (!box.section(j, e.length, e.offset, kNames[j - 3])) return 10;
            e.present = true;
        }
    }

    config.netText = std::move(text);
    ByteArray weights = copyOf(model + weightOff, weightLen);
    if (!weights) return 1;
    config.weights = std::move(weights);
    config.fp16Weights.reset();
    config.weightsSize = weightLen;
    if (extra[0].present) {
        ByteArray section3 = copyOf(model + extra[0].offset, extra[0].length);
        if (!section3) return 1;
        config.section3 = std::move(section3);
        config.section3Size = extra[0].length;
    }
    if (extra[1].present) {
        config.section4 = model + extra[1].offset;
        config.section4Size = extra[1].length;
    }
    if (extra[2].present) {
        config.section5 = model + extra[2].offset;
        config.section5Size = extra[2].length;
    }
    return config.CheckFp16AndConvertModel();
}

}  // namespace VEXONN
