#pragma once
// The CPU tensor every layer reads and writes.
//
// Design rules:
//  - Extents are num, height, width, channel; elements are stored NHWC, so
//    element (n, h, w, c) lies at ((n * H + h) * W + w) * C + c.
//  - The element type is its byte width: 1 int8, 2 int16, 4 float32.  A fixed
//    point element q with fraction length fl_ stands for q * 2^-fl_.
//  - Owned storage comes from alignMalloc: byte_count_ + 128 zeroed bytes,
//    32-byte aligned.  Storage that is not owned (the planner's pool, the
//    shared column buffer, another blob) is only pointed at.
//  - A shape with a negative extent or more than 2^31 - 1 bytes leaves the
//    blob with zero counts and no storage.
//  - A blob is never copied by value.
#include <cstdint>
#include <string>

namespace brevalto {

enum BlobUsage : int32_t {
    kBlobUsagePlanned = 0,     // data memory is assigned later by the network's planner
    kBlobUsageShapeInfer = 1,  // data memory is allocated at once by SetBlobShape
};

class Blob {
public:
    Blob() = default;
    ~Blob();
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;

    // Stores the shape; with usage 1 also makes sure owned zeroed storage of
    // at least byte_count_ exists.  Usage 0 touches no memory.
    void SetBlobShape(int32_t num, int32_t height, int32_t width, int32_t channel, int32_t data_type,
                      int32_t fl, int32_t dims, BlobUsage usage);
    // As SetBlobShape, then in every case makes sure owned zeroed storage of
    // at least byte_count_ exists.  0, or 1 when there is no storage after it.
    int Alloc(int32_t num, int32_t height, int32_t width, int32_t channel, int32_t data_type, int32_t fl,
              int32_t dims, BlobUsage usage);
    // Releases owned storage; a later Alloc allocates again.
    void free();
    // Copies the source's byte_count_ bytes; 1 unless both blobs own storage
    // and this one is at least as large.  Shapes are not copied.
    int Copy(const Blob& source);

    int32_t Num() const { return num_; }
    int32_t Height() const { return height_; }
    int32_t Width() const { return width_; }
    int32_t Channel() const { return channel_; }
    int32_t DataType() const { return data_type_; }

    template <class T>
    T* data() const { return static_cast<T*>(data_); }

    int32_t num_ = 0;
    int32_t height_ = 0;
    int32_t width_ = 0;
    int32_t channel_ = 0;
    int32_t count_ = 0;
    int32_t byte_count_ = 0;
    int32_t data_type_ = 4;
    int32_t fl_ = 0;
    int32_t dims_ = 4;
    BlobUsage usage_ = kBlobUsagePlanned;
    bool owns_data_ = false;
    int32_t capacity_ = 0;
    std::string name_;
    void* data_ = nullptr;

private:
    // Stores the eight values; false when the shape cannot have storage.
    bool StoreShape(int32_t num, int32_t height, int32_t width, int32_t channel, int32_t data_type, int32_t fl,
                    int32_t dims, BlobUsage usage);
    // Makes sure owned storage of byte_count_ exists and zero-fills it.
    int EnsureStorage();
};

}  // namespace brevalto
