#include "render_core/util/file/FileResource.h"

#include <cstring>
#include <new>

#include "render_core/util/file/FileUtil.h"

const std::string FileResource::kSchemePrefix = "file://";
const size_t FileResource::kSchemePrefixLength = 7;

std::string FileResource::getPath() const {
    return m_uri.size() <= kSchemePrefixLength ? std::string() : m_uri.substr(kSchemePrefixLength);
}

unsigned char* FileResource::readData(long long& size) {
    size = 0;
    auto file = VRC::FileUtil::readFile(getPath().c_str());
    if (file->isEmpty()) return nullptr;
    const auto count = static_cast<size_t>(file->getSize());
    auto* copy = new (std::nothrow) unsigned char[count + 1];
    if (!copy) return nullptr;
    std::memcpy(copy, file->getData(), count);
    copy[count] = 0;
    size = static_cast<long long>(count);
    return copy;
}
