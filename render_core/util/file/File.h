#pragma once
// A whole file read into memory: its path and its bytes followed by one
// extra zero byte (so text can be used as a C string).  Owns its data.

#include <cstdint>
#include <string>

namespace VRC {

class File {
public:
    // Takes ownership of data (allocated with new[]); the first argument names
    // the file, the second is its path.
    File(const char* name, const char* path, unsigned char* data, int64_t size)
        : m_path(path ? path : ""), m_name(name ? name : ""), m_data(data), m_size(data ? size : 0) {}
    ~File() { delete[] m_data; }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    const std::string& getPath() const { return m_path; }
    const std::string& getName() const { return m_name; }
    // Null when nothing was read; else getSize() bytes plus a terminating zero.
    const unsigned char* getData() const { return m_data; }
    unsigned char* getData() { return m_data; }
    int64_t getSize() const { return m_size; }
    bool isEmpty() const { return !m_data || m_size <= 0; }

private:
    std::string m_path;
    std::string m_name;
    unsigned char* m_data;
    int64_t m_size;
};

}  // namespace VRC
