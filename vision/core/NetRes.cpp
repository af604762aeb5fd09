#include "vision/core/NetRes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace {

constexpr size_t VERSION_CAPACITY = 255;

uint32_t loadU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool readU32(FILE* file, uint32_t& v) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, file) != 4) return false;
    v = loadU32(b);
    return true;
}

// Bytes between the file position and the end, or -1.
int64_t bytesLeft(FILE* file) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file);
    if (end < 0 || std::fseek(file, here, SEEK_SET) != 0) return -1;
    return static_cast<int64_t>(end) - here;
}

}  // namespace

std::string BaseNetRes::check_type(int type) {
    switch (type) {
        case 0: return "BaseNetRes";
        case 1: return "MultiNet";
        case 11: return "Face3dmm";
        default: return "unkown_res_type";
    }
}

int BaseNetRes::do_parse(const char* path, std::string version) {
    if (path == nullptr) return -3;
    if (version.size() > VERSION_CAPACITY) {
        VorpaLog("input version_string is longer than 255.\n");
        return -1;
    }
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        VorpaLog("file open failed: [%s]\n", path);
        return -4;
    }
    uint32_t type = 0;
    if (!readU32(file, type)) {
        VorpaLog("res file [%s] ends before its type\n", path);
        std::fclose(file);
        return -13;
    }
    if (static_cast<int>(type) != get_res_type()) {
        VorpaLog("res type is [%s], but you need a [%s] res.\n", check_type(static_cast<int>(type)).c_str(),
                 check_type(get_res_type()).c_str());
        std::fclose(file);
        return -13;
    }
    std::memset(m_version, 0, sizeof(m_version));
    const size_t got = version.empty() ? 0 : std::fread(m_version, 1, version.size(), file);
    VorpaLog("res version is [%s]\n", m_version);
    if (got != version.size() || version != m_version) {
        VorpaLog("res file version [%s] is required!!!\n", version.c_str());
        std::fclose(file);
        return -13;
    }
    const int rc = init_data_buff(file);
    std::fclose(file);
    return rc;
}

int BaseNetRes::do_parse_from_bytes(const unsigned char* data, unsigned len, std::string version) {
    if (data == nullptr) return -3;
    if (version.size() > VERSION_CAPACITY) {
        VorpaLog("input version_string is longer than 255.\n");
        return -1;
    }
    if (len < 4) {
        VorpaLog("res data of %u bytes is too short for its type\n", len);
        return -19;
    }
    const int type = static_cast<int>(loadU32(data));
    if (type != get_res_type()) {
        VorpaLog("res type is [%s], but you need a [%s] res.\n", check_type(type).c_str(),
                 check_type(get_res_type()).c_str());
        return -13;
    }
    std::memset(m_version, 0, sizeof(m_version));
    if (len - 4 < version.size()) {
        VorpaLog("res data of %u bytes is too short for its version\n", len);
        return -19;
    }
    std::memcpy(m_version, data + 4, version.size());
    VorpaLog("res version is [%s]\n", m_version);
    if (version != m_version) {
        VorpaLog("res file version [%s] is required!!!\n", version.c_str());
        return -13;
    }
    const unsigned used = 4 + static_cast<unsigned>(version.size());
    return init_data_buff_from_bytes(data + used, len - used);
}

int BaseNetRes::read_data_block(FILE* file, void** buffer, unsigned& count, unsigned element_size) {
    if (file == nullptr || buffer == nullptr) return -4;
    uint32_t n = 0;
    if (!readU32(file, n) || n == 0) return -13;
    // Refuse a count the file cannot hold before allocating anything for it.
    const uint64_t bytes = static_cast<uint64_t>(n) * element_size;
    const int64_t left = bytesLeft(file);
    if (left < 0 || bytes > static_cast<uint64_t>(left)) return -13;
    std::free(*buffer);
    *buffer = std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
    count = 0;
    if (*buffer == nullptr) return -13;
    if (std::fread(*buffer, element_size, n, file) != n) {
        std::free(*buffer);
        *buffer = nullptr;
        return -13;
    }
    count = n;
    return 0;
}

int BaseNetRes::read_data_block_from_bytes(const unsigned char* data, void** buffer, unsigned& count,
                                           unsigned element_size) {
    if (data == nullptr || buffer == nullptr) return -3;
    const unsigned available = count;
    if (available < 4) {
        count = 0;
        return -19;
    }
    const uint32_t n = loadU32(data);
    // In 64 bits: a huge count must not wrap into something that fits.
    const uint64_t need = 4 + static_cast<uint64_t>(n) * element_size;
    if (need > available) {
        count = 0;
        return -19;
    }
    std::free(*buffer);
    *buffer = nullptr;
    if (n > 0) {
        *buffer = std::malloc(static_cast<size_t>(need - 4));
        if (*buffer == nullptr) {
            count = 0;
            return -103;
        }
        std::memcpy(*buffer, data + 4, static_cast<size_t>(need - 4));
    }
    count = n;
    return 0;
}

int BaseNetRes::write_data_block(FILE* file, void* data, unsigned count, unsigned element_size) {
    if (file == nullptr) return -4;
    if (count == 0) return -13;
    unsigned char b[4] = {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
                          static_cast<unsigned char>(count >> 16), static_cast<unsigned char>(count >> 24)};
    if (std::fwrite(b, 1, 4, file) != 4) return -13;
    if (std::fwrite(data, element_size, count, file) != count) return -13;
    return 0;
}

MultiNetRes::~MultiNetRes() { release(); }

int MultiNetRes::release() {
    for (int i = 0; i < m_count; ++i) {
        if (m_blocks) std::free(m_blocks[i]);
    }
    std::free(m_blocks);
    std::free(m_lengths);
    m_blocks = nullptr;
    m_lengths = nullptr;
    m_count = 0;
    return 0;
}

int MultiNetRes::set_param_array(int n) {
    release();
    if (n < 0) return -104;
    m_blocks = static_cast<void**>(std::calloc(n > 0 ? n : 1, sizeof(void*)));
    m_lengths = static_cast<unsigned*>(std::calloc(n > 0 ? n : 1, sizeof(unsigned)));
    if (m_blocks == nullptr || m_lengths == nullptr) {
        std::free(m_blocks);
        std::free(m_lengths);
        m_blocks = nullptr;
        m_lengths = nullptr;
        return -103;
    }
    m_count = n;
    return 0;
}

int MultiNetRes::set_block(int i, const void* data, unsigned length) {
    if (i < 0 || i >= m_count || (data == nullptr && length > 0)) return -104;
    void* copy = nullptr;
    if (length > 0) {
        copy = std::malloc(length);
        if (copy == nullptr) return -103;
        std::memcpy(copy, data, length);
    }
    std::free(m_blocks[i]);
    m_blocks[i] = copy;
    m_lengths[i] = length;
    return 0;
}

int MultiNetRes::init_data_buff(FILE* file) {
    if (file == nullptr) return -4;
    for (int i = 0; i < m_count; ++i) {
        const int rc = read_data_block(file, &m_blocks[i], m_lengths[i], 1);
        if (rc != 0) {
            VorpaLog("res data block %d cannot be read\n", i);
            return rc;
        }
    }
    return 0;
}

int MultiNetRes::init_data_buff_from_bytes(const unsigned char* data, unsigned len) {
    if (data == nullptr) return -4;
    uint64_t offset = 0;
    for (int i = 0; i < m_count; ++i) {
        unsigned count = offset <= len ? static_cast<unsigned>(len - offset) : 0;
        const int rc = read_data_block_from_bytes(data + offset, &m_blocks[i], count, 1);
        m_lengths[i] = count;
        if (rc != 0) {
            VorpaLog("res data block %d does not fit in the data\n", i);
            return rc;
        }
        offset += 4 + static_cast<uint64_t>(count);
    }
    return 0;
}

int MultiNetRes::merge_file(FILE* file) {
    if (file == nullptr) return -4;
    for (int i = 0; i < m_count; ++i) {
        const int rc = write_data_block(file, m_blocks[i], m_lengths[i], 1);
        if (rc != 0) return rc;
    }
    return 0;
}

namespace private_utils {

ResourceManager::ResourceManager(std::string&& path, int n) : m_path(std::move(path)), m_count(n) {
    m_res.reset(new (std::nothrow) MultiNetRes());
    if (m_res) m_res->set_param_array(n);
}

}  // namespace private_utils
}  // namespace vorpa
