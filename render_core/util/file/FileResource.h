#pragma once
// Located resources handed from the resource finder to the loaders.

#include <string>

class BaseResource {
public:
    explicit BaseResource(const std::string& uri) : m_uri(uri) {}
    virtual ~BaseResource() = default;
    virtual std::string getPath() const = 0;
    // A new[] buffer holding the data plus a terminating zero, or null; size
    // gets the byte count.
    virtual unsigned char* readData(long long& size) = 0;
    std::string getUri() const { return m_uri; }

protected:
    std::string m_uri;
};

// A resource given as a "file://" URI.
class FileResource : public BaseResource {
public:
    static const std::string kSchemePrefix;  // "file://"
    static const size_t kSchemePrefixLength;

    explicit FileResource(const std::string& uri) : BaseResource(uri) {}
    // The URI without its first seven characters (the prefix is not checked).
    std::string getPath() const override;
    // Null (size 0) for an empty or unreadable file.
    unsigned char* readData(long long& size) override;
};
