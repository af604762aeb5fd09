#pragma once
// The per-network weight reader and blob registry.
//
// Design rules:
//  - One store per network build, shared by the network and every layer;
//    used by the thread that builds or reshapes the network, without locks.
//  - blobs_ maps names to blobs the layers own: outputs under the output
//    name + "_output", weights and biases under the layer name +
//    "_weight_blob" / "_bias_blob".  A lookup of a name never registered
//    yields null.
//  - The weight buffer is read front to back; each layer reads its arrays
//    from where the previous one stopped, through getWeight / getBias (or
//    ReadRaw for arrays a layer takes raw) and adds getWeightOffset /
//    getBiasOffset (or count * type) to its consumed count.
//  - When the buffer's length is known (SetWeightBuffer with a length), every
//    read is checked against it: a record that would be read past the end,
//    a negative count, or a sparse record that names more values or a
//    position beyond its array is refused with one line naming the layer and
//    the offset; the read returns null (offsets 0) and WeightReadFailed()
//    stays true until cleared.  The checks that protect the store's own
//    blobs (negative counts, sparse values and positions) apply always.
//  - Half-float records (encodings 5 and 7) hold float arrays only, and
//    fixed-point records (encoding 1) int8 or int16 integers only; any other
//    read under them is refused the same way.
//  - Pointers returned for the raw encodings point into the caller's buffer,
//    which must outlive the build; decoded arrays live in the blob passed in
//    or in the shared memory until its next use, and layers copy them.
#include <cstdint>
#include <map>
#include <string>

namespace brevalto {

class Blob;

class MemStore {
public:
    MemStore() = default;
    ~MemStore();
    MemStore(const MemStore&) = delete;
    MemStore& operator=(const MemStore&) = delete;

    // count decoded weight elements of the requested type (byte width).
    const void* getWeight(Blob& blob, const signed char* data, int count, int type);
    int getWeightOffset(const signed char* data, int count, int type);
    const void* getBias(Blob& blob, const signed char* data, int count, int type);
    const void* getBias(Blob* blob, const signed char* data, int count, int type) {
        return blob ? getBias(*blob, data, count, type) : nullptr;
    }
    int getBiasOffset(const signed char* data, int count, int type);
    // Decodes a dense or sparse record into blob (allocated 1x1x1xcount,
    // zero-filled; float for encoding 8).  The flag is not used.
    const void* ParseSparseMemData(Blob& blob, const signed char* data, int count, int type, int flag = 0);
    // An array a layer reads raw in the buffer's element type: data itself,
    // or null when the read is refused.
    const signed char* ReadRaw(const signed char* data, int count, int type);

    // Makes shared_mem_ at least n bytes and zero-fills its first n; 1 when
    // the allocation failed (the old buffer stays) or n is negative.
    int AllocSharedMem(int n);

    // The weight buffer the next reads come from; a negative length means
    // it is unknown and reads are not checked against an end.
    void SetWeightBuffer(const signed char* begin, int64_t length);
    // Name used in refusal messages for the reads that follow.
    void SetReadingLayer(const std::string& name) { reading_layer_ = name; }
    bool WeightReadFailed() const { return weight_read_failed_; }
    void ClearWeightReadFailed() { weight_read_failed_ = false; }
    // True when [data, data + bytes) lies inside the known weight buffer
    // (always, when its length is unknown); otherwise refuses the read.
    bool CheckWeightRead(const signed char* data, int64_t bytes);

    void* col_mem_ = nullptr;  // from alignMalloc, owned
    int32_t col_mem_size_ = 0;
    int32_t col_mem_capacity_ = 0;
    unsigned char* shared_mem_ = nullptr;  // owned
    int32_t shared_mem_offset_ = 0;
    int32_t shared_mem_capacity_ = 0;
    std::map<std::string, Blob*> blobs_;
    // 0, 1, 2, 5, 6 or 8; 3 and 4 read like 0, 7 like 5.
    int32_t weight_encoding_ = 0;

private:
    struct Record;
    bool Measure(const signed char* data, int count, int type, bool bias, Record& out);
    void Refuse(const signed char* at, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    int Encoding() const;
    // Decodes count halves to the start of shared_mem_, made at least bytes long.
    const void* HalvesToSharedMem(const signed char* data, int count, int64_t bytes);

    const signed char* weight_begin_ = nullptr;
    int64_t weight_length_ = -1;
    std::string reading_layer_;
    bool weight_read_failed_ = false;
};

}  // namespace brevalto
