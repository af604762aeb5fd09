#pragma once
// Typed network resource files: a plain (not enciphered) container of a type
// code, a version text the loader must match exactly, and length-prefixed
// data blocks.  Layout (32-bit little-endian integers):
//   type code (0 "BaseNetRes", 1 "MultiNet", 11 "Face3dmm")
//   version text, exactly as long as the expected one, unterminated
//   blocks: element count N (unsigned), then N elements
// A block may never announce more than the bytes that follow it.

#include <cstdio>
#include <memory>
#include <string>

namespace vorpa {

class BaseNetRes {
public:
    virtual int get_res_type() = 0;
    virtual int init_data_buff(FILE* file) = 0;
    virtual int init_data_buff_from_bytes(const unsigned char* data, unsigned len) = 0;
    virtual int merge_file(FILE* file) = 0;
    virtual ~BaseNetRes() = default;

    static std::string check_type(int type);

    int do_parse(const char* path, std::string version);
    int do_parse_from_bytes(const unsigned char* data, unsigned len, std::string version);

    // Reads one block into a new malloc'ed buffer (an existing one is freed
    // first): 0, or -13 when the count is 0, unreadable, larger than the
    // bytes left in the file, or the elements run short.
    static int read_data_block(FILE* file, void** buffer, unsigned& count, unsigned element_size);
    // On entry `count` holds the bytes available; on success the block's
    // element count.  -3 null data; -19 when the block does not fit (count
    // then 0).  A count of 0 gives an empty block (null buffer).
    static int read_data_block_from_bytes(const unsigned char* data, void** buffer, unsigned& count,
                                          unsigned element_size);
    // -4 null file, -13 count 0 or a failed write.
    static int write_data_block(FILE* file, void* data, unsigned count, unsigned element_size);

    const char* version() const { return m_version; }

protected:
    char m_version[256] = {};
};

class MultiNetRes : public BaseNetRes {
public:
    MultiNetRes() = default;
    ~MultiNetRes() override;
    MultiNetRes(const MultiNetRes&) = delete;
    MultiNetRes& operator=(const MultiNetRes&) = delete;

    int get_res_type() override { return 1; }
    int init_data_buff(FILE* file) override;
    int init_data_buff_from_bytes(const unsigned char* data, unsigned len) override;
    int merge_file(FILE* file) override;

    // Releases the blocks held, then makes room for n empty blocks; -103 when
    // that cannot be allocated, -104 for a negative n.
    int set_param_array(int n);
    int release();

    int block_count() const { return m_count; }
    const unsigned char* block(int i) const { return static_cast<const unsigned char*>(m_blocks[i]); }
    unsigned block_length(int i) const { return m_lengths[i]; }
    // Sets block i (a copy) for writing with merge_file; -104 out of range,
    // -103 allocation failure.
    int set_block(int i, const void* data, unsigned length);

private:
    int m_count = 0;
    void** m_blocks = nullptr;
    unsigned* m_lengths = nullptr;
};

namespace private_utils {

// A multi-block resource together with the path it is loaded from.
class ResourceManager {
public:
    ResourceManager(std::string&& path, int n);

    const std::string& path() const { return m_path; }
    int count() const { return m_count; }
    // Null when the resource could not be allocated.
    MultiNetRes* res() const { return m_res.get(); }

private:
    std::string m_path;
    int m_count = 0;
    int m_reserved[3] = {0, 0, 0};
    std::unique_ptr<MultiNetRes> m_res;
};

}  // namespace private_utils
}  // namespace vorpa
