#include "tools/vpack/PackageWriter.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "vision/core/Encryption.h"
#include "vision/core/PackageKeys.h"

namespace vpack {
namespace {

bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

void putU32(std::string& out, uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    out.append(b, 4);
}

void putText(std::string& out, const std::string& text) {
    putU32(out, static_cast<uint32_t>(text.size()));
    out += text;
}

const EVP_CIPHER* cipherFor(size_t keyLen) {
    switch (keyLen) {
        case 16: return EVP_aes_128_ecb();
        case 24: return EVP_aes_192_ecb();
        case 32: return EVP_aes_256_ecb();
        default: return nullptr;
    }
}

class Randomness {
public:
    explicit Randomness(const PackageSpec& spec) : m_seeded(spec.seeded), m_engine(spec.seed) {}
    bool bytes(size_t n, std::string& out) {
        out.resize(n);
        if (m_seeded) {
            for (char& c : out) c = static_cast<char>(m_engine() & 0xFF);
            return true;
        }
        return RAND_bytes(reinterpret_cast<unsigned char*>(&out[0]), static_cast<int>(n)) == 1;
    }

private:
    bool m_seeded;
    std::mt19937 m_engine;
};

}  // namespace

bool encipherField(const std::string& plain, const std::string& key, std::string& out, std::string* error) {
    const EVP_CIPHER* cipher = cipherFor(key.size());
    if (cipher == nullptr) return fail(error, "a key is 16, 24 or 32 bytes");
    if (plain.empty()) return fail(error, "an empty text cannot be enciphered");
    if (plain.size() > 0x7FFFFFF0u) return fail(error, "text too long");
    std::string padded = plain;
    padded.resize((plain.size() + 15) / 16 * 16, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) return fail(error, "out of memory");
    std::string sealed(padded.size(), '\0');
    int n = 0;
    int tail = 0;
    if (EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(&sealed[0]), &n,
                          reinterpret_cast<const unsigned char*>(padded.data()), static_cast<int>(padded.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(&sealed[0]) + n, &tail) != 1 ||
        static_cast<size_t>(n + tail) != padded.size()) {
        return fail(error, "enciphering failed");
    }
    out = sealed;
    putU32(out, static_cast<uint32_t>(plain.size()));
    return true;
}

bool writePackage(const PackageSpec& spec, const std::string& authCode, std::string& out, std::string* error) {
    if (authCode.size() != vorpa::package::PACKAGE_KEY_LENGTH) return fail(error, "the auth code is not 48 characters");
    if (spec.tag.empty() || spec.tag.size() > 8) return fail(error, "the tag is 1 to 8 bytes");
    const std::string packageKey = authCode.substr(0, 32);
    Randomness random(spec);
    vorpa::package::Encryption encryption;

    // Header: the tag bytes are the sums of the two halves.
    std::string noise;
    if (!random.bytes(8, noise)) return fail(error, "no random bytes");
    std::string header(16, '\0');
    for (int i = 0; i < 8; ++i) {
        const uint8_t t = i < static_cast<int>(spec.tag.size()) ? static_cast<uint8_t>(spec.tag[i]) : 0;
        header[i + 8] = noise[i];
        header[i] = static_cast<char>(static_cast<uint8_t>(t - static_cast<uint8_t>(noise[i])));
    }

    std::string body;
    putText(body, spec.version);
    putU32(body, static_cast<uint32_t>(spec.models.size()));
    for (const ModelSpec& model : spec.models) {
        std::string modelKey = model.modelKey;
        if (modelKey.empty() && !random.bytes(model.keyBytes, modelKey)) return fail(error, "no random bytes");
        std::string field;
        std::string why;
        if (!encipherField(modelKey, packageKey, field, &why)) return fail(error, model.name + ": key: " + why);
        putText(body, model.name);
        putText(body, field);
        putU32(body, encryption.get_js_hash(model.config));
        if (!encipherField(model.config, modelKey, field, &why)) return fail(error, model.name + ": config: " + why);
        putText(body, field);
        putU32(body, model.reserved);
        putText(body, model.weight);
    }
    // The reader takes the tag up to its first zero byte.
    if (std::string(spec.tag.c_str()) == "v3") {
        putU32(body, static_cast<uint32_t>(spec.floats.size()));
        for (const auto& f : spec.floats) {
            putText(body, f.first);
            uint32_t bits;
            std::memcpy(&bits, &f.second, 4);
            putU32(body, bits);
        }
        putU32(body, static_cast<uint32_t>(spec.ints.size()));
        for (const auto& i : spec.ints) {
            putText(body, i.first);
            putU32(body, static_cast<uint32_t>(i.second));
        }
    }
    const uint64_t total = header.size() + 4 + body.size();
    if (total > 0x7FFFFFFFu) return fail(error, "the package would exceed 2 GB");
    out = header;
    putU32(out, static_cast<uint32_t>(total));
    out += body;
    return true;
}

bool writePackageForRow(const PackageSpec& spec, const std::string& keyRow, std::string& out, std::string* error) {
    const std::string authCode = vorpa::package::packageKey(keyRow);
    if (authCode.empty()) return fail(error, "no package key row named \"" + keyRow + "\"");
    return writePackage(spec, authCode, out, error);
}

bool readDescription(const std::string& path, PackageSpec& spec, std::string* error) {
    std::ifstream in(path);
    if (!in) return fail(error, "cannot read " + path);
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    auto readAll = [&](const std::string& name, std::string& bytes) {
        std::ifstream f(name.size() > 0 && name[0] == '/' ? name : dir + name, std::ios::binary);
        if (!f) return false;
        std::ostringstream s;
        s << f.rdbuf();
        bytes = s.str();
        return true;
    };
    spec = PackageSpec();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        std::string extra;
        if (word == "tag") {
            if (!(words >> spec.tag)) return fail(error, where + "tag needs a value");
        } else if (word == "version") {
            std::getline(words >> std::ws, spec.version);
            while (!spec.version.empty() && (spec.version.back() == ' ' || spec.version.back() == '\r'))
                spec.version.pop_back();
        } else if (word == "model") {
            ModelSpec model;
            std::string config, weight;
            if (!(words >> model.name >> config >> weight)) return fail(error, where + "model <name> <config> <weight>");
            unsigned bits = 256;
            std::string bitsText;
            if (words >> bitsText) {
                if (bitsText != "128" && bitsText != "192" && bitsText != "256")
                    return fail(error, where + "key bits are 128, 192 or 256");
                bits = static_cast<unsigned>(std::stoul(bitsText));
            }
            model.keyBytes = bits / 8;
            if (!readAll(config, model.config)) return fail(error, where + "cannot read " + config);
            if (!readAll(weight, model.weight)) return fail(error, where + "cannot read " + weight);
            spec.models.push_back(std::move(model));
        } else if (word == "float") {
            std::string name;
            float value;
            if (!(words >> name >> value)) return fail(error, where + "float <name> <value>");
            spec.floats.emplace_back(name, value);
        } else if (word == "int") {
            std::string name;
            int32_t value;
            if (!(words >> name >> value)) return fail(error, where + "int <name> <value>");
            spec.ints.emplace_back(name, value);
        } else {
            return fail(error, where + "unknown directive " + word);
        }
        if (words >> extra) return fail(error, where + "unexpected " + extra);
    }
    return true;
}

}  // namespace vpack
