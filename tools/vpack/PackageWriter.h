#pragma once
// Writer of the vision modules' model packages, the counterpart of
// vorpa::package::Package: header with the version tag, models with their
// enciphered keys and configs and plain weights, and for "v3" the float and
// integer settings.  Enciphering goes through OpenSSL's libcrypto, which only
// this writer, its tool and tests link.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vpack {

struct ModelSpec {
    std::string name;
    std::string config;  // network description text; must not be empty
    std::string weight;  // weight bytes, stored plain
    // The model's own key: 16, 24 or 32 bytes.  Empty: a fresh key of
    // keyBytes bytes.
    std::string modelKey;
    unsigned keyBytes = 32;
    uint32_t reserved = 0;  // the 4 bytes the reader skips
};

struct PackageSpec {
    std::string tag = "v3";  // up to 8 bytes; the reader accepts "v2" and "v3"
    std::string version;
    std::vector<ModelSpec> models;
    std::vector<std::pair<std::string, float>> floats;  // written for "v3" only
    std::vector<std::pair<std::string, int32_t>> ints;  // written for "v3" only
    // Fresh keys and header bytes: from this seed when set (reproducible
    // packages), else from the system's random source.
    bool seeded = false;
    uint32_t seed = 0;
};

// One cipher field: the plaintext zero-padded to 16N bytes, enciphered block
// by block (AES-128/192/256 ECB by key length), then its length L.  Empty
// plaintexts cannot be represented (L must be at least 1).
bool encipherField(const std::string& plain, const std::string& key, std::string& out, std::string* error = nullptr);

// The package for a 48-character auth code (its first 32 characters key the
// model keys).
bool writePackage(const PackageSpec& spec, const std::string& authCode, std::string& out,
                  std::string* error = nullptr);

// The same with the key of a row of the package key table ("hand.detect").
bool writePackageForRow(const PackageSpec& spec, const std::string& keyRow, std::string& out,
                        std::string* error = nullptr);

// Reads a description file.  One directive per line, '#' starts a comment:
//   tag v3
//   version 1.0.0
//   model <name> <config file> <weight file> [key bits: 128, 192 or 256]
//   float <name> <value>
//   int <name> <value>
// File names are relative to the description's folder.
bool readDescription(const std::string& path, PackageSpec& spec, std::string* error = nullptr);

}  // namespace vpack
