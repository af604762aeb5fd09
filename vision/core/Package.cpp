#include "vision/core/Package.h"

#include <cstring>
#include <fstream>
#include <istream>
#include <sstream>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace package {
namespace {

constexpr size_t AUTH_CODE_LENGTH = 48;
constexpr size_t PACKAGE_KEY_BYTES = 32;

// Reads fields of the input while keeping count of the bytes left before the
// input's end, so that no length is trusted beyond it.
class Fields {
public:
    Fields(std::istream& in, int64_t end) : m_in(in), m_end(end) {}

    int64_t left() const { return m_end - m_pos; }

    bool bytes(size_t n, std::string& out) {
        if (static_cast<int64_t>(n) > left()) return false;
        out.resize(n);
        if (n > 0 && !m_in.read(&out[0], static_cast<std::streamsize>(n))) return false;
        m_pos += static_cast<int64_t>(n);
        return true;
    }

    bool raw(void* dst, size_t n) {
        if (static_cast<int64_t>(n) > left()) return false;
        if (!m_in.read(static_cast<char*>(dst), static_cast<std::streamsize>(n))) return false;
        m_pos += static_cast<int64_t>(n);
        return true;
    }

    bool u32(uint32_t& v) {
        unsigned char b[4];
        if (!raw(b, 4)) return false;
        v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
            (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }

    bool i32(int32_t& v) {
        uint32_t u;
        if (!u32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }

    // A length field: readable, not negative and no longer than what is left
    // after it.
    bool length(int32_t& v) {
        v = 0;
        return i32(v) && v >= 0 && v <= left();
    }

private:
    std::istream& m_in;
    int64_t m_end;
    int64_t m_pos = 0;
};

const char kTruncated[] = "model data ends in the middle of a field\n";

}  // namespace

Package::Package() : m_supportedTags{"v2", "v3"} {}

int Package::set_auth_code(std::string auth_code) {
    if (auth_code.size() != AUTH_CODE_LENGTH) {
        VorpaLog("the auth_code your provide seems not be the correct size ( %d vs 48)\n",
                 static_cast<int>(auth_code.size()));
        return -1;
    }
    m_packageKey = auth_code.substr(0, PACKAGE_KEY_BYTES);
    return 0;
}

int Package::unpack(std::string path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        VorpaLog("open file path %s fail, please check the exists of the path\n", path.c_str());
        return -1;
    }
    return _unpack(in);
}

int Package::unpack(const char* data, int len) {
    if (data == nullptr || len < 20) {
        VorpaLog("your buf data len is far less than exception, please provide the correct buf\n");
        return -1;
    }
    std::istringstream in(std::string(data, static_cast<size_t>(len)), std::ios::binary);
    return _unpack(in);
}

void Package::clean_() {
    m_names.clear();
    m_keys.clear();
    m_configs.clear();
    m_weights.clear();
}

int Package::_unpack(std::istream& in) {
    clean_();
    m_index.clear();
    m_ready = false;

    if (m_packageKey.empty()) {
        VorpaLog("please provide the auth_code with correct size\n");
        return -5;
    }

    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (end < 0 || !in) {
        VorpaLog("%s", kTruncated);
        return -3;
    }
    Fields f(in, static_cast<int64_t>(end));

    char header[16];
    if (!f.raw(header, sizeof(header))) {
        VorpaLog("%s", kTruncated);
        return -3;
    }
    char tagBytes[9] = {};
    m_encryption.header_decrypt(header, tagBytes);
    const std::string tag(tagBytes, strnlen(tagBytes, 8));
    if (m_supportedTags.count(tag) == 0) {
        VorpaLog("the model type your provide: %s is NOT support in this version\n", tag.c_str());
        return -2;
    }
    m_versionTag = tag;

    uint32_t total = 0;
    if (!f.u32(total)) {
        VorpaLog("%s", kTruncated);
        return -3;
    }
    if (static_cast<int64_t>(total) != static_cast<int64_t>(end)) {
        VorpaLog("model file size in your provide model is %d, but what we expection size is: %d, please checking "
                 "the model file\n",
                 static_cast<int>(end), static_cast<int>(total));
        return -3;
    }

    int32_t len = 0;
    if (!f.length(len)) {
        VorpaLog("error version_len %d\n", len);
        return -3;
    }
    if (!f.bytes(static_cast<size_t>(len), m_version)) {
        VorpaLog("%s", kTruncated);
        return -3;
    }

    int32_t count = 0;
    if (!f.i32(count)) {
        VorpaLog("%s", kTruncated);
        return -3;
    }
    if (count < 0) {
        VorpaLog("error num_model %d\n", count);
        return -3;
    }

    for (int32_t m = 0; m < count; ++m) {
        std::string name;
        if (!f.length(len)) {
            VorpaLog("error name_len %d\n", len);
            return -3;
        }
        if (!f.bytes(static_cast<size_t>(len), name)) {
            VorpaLog("%s", kTruncated);
            return -3;
        }
        m_names.push_back(name);
        m_index.emplace(name, m_names.size() - 1);  // a repeated name keeps its first position

        std::string field;
        if (!f.length(len)) {
            VorpaLog("error key_len %d\n", len);
            return -3;
        }
        if (!f.bytes(static_cast<size_t>(len), field)) {
            VorpaLog("%s", kTruncated);
            return -3;
        }
        std::string modelKey;
        if (m_encryption.do_decrypt(field, modelKey, m_packageKey) != 0) {
            VorpaLog("decrypt key using the auth_code fails\n");
            return -5;
        }
        m_keys.push_back(modelKey);

        uint32_t check = 0;
        if (!f.u32(check)) {
            VorpaLog("%s", kTruncated);
            return -3;
        }
        if (!f.length(len)) {
            VorpaLog("error config_len %d\n", len);
            return -3;
        }
        if (!f.bytes(static_cast<size_t>(len), field)) {
            VorpaLog("%s", kTruncated);
            return -3;
        }
        std::string config;
        if (m_encryption.do_decrypt(field, config, modelKey) != 0) {
            VorpaLog("decrypt config using the key fails\n");
            return -6;
        }
        m_configs.push_back(config);
        // A wrong auth code still deciphers, to bytes whose hash differs.
        if (m_encryption.get_js_hash(config) != check) {
            VorpaLog("the auth_code your provide is not the correct one\n");
            return -4;
        }

        uint32_t skipped = 0;
        if (!f.u32(skipped)) {
            VorpaLog("%s", kTruncated);
            return -3;
        }
        if (!f.length(len)) {
            VorpaLog("error weight_len %d\n", len);
            return -3;
        }
        std::string weight;
        if (!f.bytes(static_cast<size_t>(len), weight)) {
            VorpaLog("%s", kTruncated);
            return -3;
        }
        m_weights.push_back(std::move(weight));
    }

    if (m_versionTag == "v3") {
        int32_t n = 0;
        if (!f.i32(n) || n < 0) {
            VorpaLog("error float_config_num %d\n", n);
            return -3;
        }
        for (int32_t i = 0; i < n; ++i) {
            std::string name;
            float value = 0.0f;
            if (!f.length(len)) {
                VorpaLog("error float_config_name_len %d\n", len);
                return -3;
            }
            if (!f.bytes(static_cast<size_t>(len), name) || !f.raw(&value, sizeof(value))) {
                VorpaLog("%s", kTruncated);
                return -3;
            }
            m_floatConfigs[name] = value;  // a repeated name keeps the later value
        }
        if (!f.i32(n) || n < 0) {
            VorpaLog("error int_config_num %d\n", n);
            return -3;
        }
        for (int32_t i = 0; i < n; ++i) {
            std::string name;
            int32_t value = 0;
            if (!f.length(len)) {
                VorpaLog("error int_config_name_len %d\n", len);
                return -3;
            }
            if (!f.bytes(static_cast<size_t>(len), name) || !f.i32(value)) {
                VorpaLog("%s", kTruncated);
                return -3;
            }
            m_intConfigs[name] = value;
        }
    }

    m_ready = true;
    return 0;
}

int Package::extract(std::string name, std::map<std::string, std::string>& out) {
    if (!m_ready) {
        VorpaLog("you don't init yet! please init the Package first\n");
        return -1;
    }
    out.clear();
    auto it = m_index.find(name);
    if (it == m_index.end()) {
        VorpaLog("there are not model named [%s] in the model file, please checking if your provide the correct one "
                 "?\n",
                 name.c_str());
        return -2;
    }
    out["config"] = m_configs[it->second];
    out["weight"] = m_weights[it->second];
    return 0;
}

}  // namespace package
}  // namespace vorpa
