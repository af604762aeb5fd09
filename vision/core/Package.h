#pragma once
// A parsed model package: named models (deciphered model key, deciphered
// network description "config", plain weight bytes), a version text and, for
// "v3" packages, named float and integer settings.
//
// Layout (32-bit little-endian integers, lengths signed, texts unterminated):
//   16-byte header whose eight tag bytes are header[i] + header[i + 8]
//   total length (must equal the input length), version text length + text,
//   model count, then per model: name, enciphered model key (package key,
//   AES-256), JS hash of the config, enciphered config (model key), 4 skipped
//   bytes, weight bytes; "v3" adds the float and the integer settings tables.
// Every length must fit in the bytes that remain, so a damaged package never
// allocates beyond its own size.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vision/core/Encryption.h"

namespace vorpa {
namespace package {

class Package {
public:
    Package();

    // The auth code must be 48 characters; its first 32 become the package
    // key.  0, or -1 with a log line.
    int set_auth_code(std::string auth_code);

    int unpack(std::string path);
    int unpack(const char* data, int len);
    int _unpack(std::istream& in);

    // Fills "config" and "weight" of `out` for the named model: 0; -1 before
    // a completed read, -2 for an unknown name.
    int extract(std::string name, std::map<std::string, std::string>& out);

    std::map<std::string, float> get_float_configs() const { return m_floatConfigs; }
    std::map<std::string, int> get_int_configs() const { return m_intConfigs; }
    const std::string& version() const { return m_version; }
    const std::string& version_tag() const { return m_versionTag; }
    bool ready() const { return m_ready; }
    bool has_package_key() const { return !m_packageKey.empty(); }

    void clean_();

private:
    std::string m_versionTag;
    std::string m_version;
    std::vector<std::string> m_names;
    std::vector<std::string> m_keys;
    std::vector<std::string> m_configs;
    std::vector<std::string> m_weights;
    Encryption m_encryption;
    std::map<std::string, size_t> m_index;
    std::string m_packageKey;
    std::map<std::string, float> m_floatConfigs;
    std::map<std::string, int> m_intConfigs;
    bool m_ready = false;
    std::set<std::string> m_supportedTags;
};

}  // namespace package
}  // namespace vorpa
