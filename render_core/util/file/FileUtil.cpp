#include "render_core/util/file/FileUtil.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <new>

#include "foundation/log/VQELog.h"
#include "render_core/util/file/PlatformFile.h"

namespace VRC {

namespace {

// Optional event files may be missing; their failures are not worth a line.
bool isQuietPath(const char* path) { return path && std::string(path).find("event") != std::string::npos; }

#define FILEUTIL_LOG_UNLESS_QUIET(path, fmt, ...) \
    do {                                          \
        if (!isQuietPath(path)) VQE_LOGE(fmt, ##__VA_ARGS__); \
    } while (0)

std::unique_ptr<File> emptyFile(const char* path) {
    return std::make_unique<File>(path, path, nullptr, 0);
}

// Size of an open file, -1 when it cannot be found out.
int64_t openFileSize(FILE* fp) {
    if (fseeko(fp, 0, SEEK_END) != 0) return -1;
    const off_t end = ftello(fp);
    if (end < 0) return -1;
    if (fseeko(fp, 0, SEEK_SET) != 0) return -1;
    return static_cast<int64_t>(end);
}

// The position of the dot that starts the last component's extension, or npos.
size_t extensionDot(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return dot;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > dot) return std::string::npos;
    return dot;
}

}  // namespace

FILE* FileUtil::fopen_in_fileutil(const char* path, const char* mode) { return fopen_platform(path, mode); }

std::unique_ptr<File> FileUtil::readFile(const char* path) {
    if (!path) {
        VQE_LOGE("FileUtil: readFile: file %s is not exist %d...\n", "(null)", -1);
        return emptyFile("");
    }
    const int accessResult = access_platform(path, F_OK);
    if (accessResult != 0) {
        FILEUTIL_LOG_UNLESS_QUIET(path, "FileUtil: readFile: file %s is not exist %d...\n", path, accessResult);
        return emptyFile(path);
    }
    if (isDir(path)) {
        VQE_LOGE("FileUtil: readFile: file %s is a directory...\n", path);
        return emptyFile(path);
    }
    FILE* fp = fopen_platform(path, "rb");
    if (!fp) {
        FILEUTIL_LOG_UNLESS_QUIET(path, "FileUtil: readFile: Open fail: %s", path);
        return emptyFile(path);
    }
    const int64_t size = openFileSize(fp);
    unsigned char* buffer = nullptr;
    if (size >= 0 && static_cast<uint64_t>(size) < SIZE_MAX) {
        buffer = new (std::nothrow) unsigned char[static_cast<size_t>(size) + 1];
    }
    if (!buffer || fread(buffer, 1, static_cast<size_t>(size), fp) != static_cast<size_t>(size)) {
        FILEUTIL_LOG_UNLESS_QUIET(path, "FileUtil: readFile: Read fail: %s", path);
        delete[] buffer;
        fclose(fp);
        return emptyFile(path);
    }
    buffer[size] = 0;
    fclose(fp);
    return std::make_unique<File>(path, path, buffer, size);
}

unsigned char* FileUtil::readFileData(const char* path, int& size, bool addTerminator) {
    size = 0;
    if (!path) {
        VQE_LOGE("FileUtil: readFileData: file %s is not exist %d...\n", "(null)", -1);
        return nullptr;
    }
    const int accessResult = access_platform(path, F_OK);
    if (accessResult != 0) {
        FILEUTIL_LOG_UNLESS_QUIET(path, "FileUtil: readFileData: file %s is not exist %d...\n", path, accessResult);
        return nullptr;
    }
    FILE* fp = fopen_platform(path, "r");
    if (!fp) {
        FILEUTIL_LOG_UNLESS_QUIET(path, "FileUtil: readFileData: Open fail: %s", path);
        return nullptr;
    }
    const int64_t fileSize = openFileSize(fp);
    // The count is handed back as an int: larger files are refused rather
    // than reported with a wrapped (negative) size.
    if (fileSize < 0 || fileSize > static_cast<int64_t>(INT_MAX) - 1) {
        VQE_LOGE("FileUtil: readFileData: %s is too large to read (%lld bytes)", path,
                 static_cast<long long>(fileSize));
        fclose(fp);
        return nullptr;
    }
    const size_t count = static_cast<size_t>(fileSize);
    auto* buffer = new (std::nothrow) unsigned char[count + (addTerminator ? 1 : 0)];
    if (!buffer || fread(buffer, 1, count, fp) != count) {
        FILEUTIL_LOG_UNLESS_QUIET(path, "FileUtil: readFileData: Read fail: %s", path);
        delete[] buffer;
        fclose(fp);
        return nullptr;
    }
    if (addTerminator) buffer[count] = 0;
    fclose(fp);
    size = static_cast<int>(fileSize);
    return buffer;
}

bool FileUtil::writeToFile(const char* path, const unsigned char* data, unsigned int length) {
    if (!path || (!data && length > 0)) {
        VQE_LOGE("FileUtil: writeFile: Open fail: %s", path ? path : "(null)");
        return false;
    }
    FILE* fp = fopen_platform(path, "wb");
    if (!fp) {
        VQE_LOGE("FileUtil: writeFile: Open fail: %s", path);
        return false;
    }
    const size_t written = length ? fwrite(data, 1, length, fp) : 0;
    const bool closed = fclose(fp) == 0;
    return written == length && closed;
}

bool FileUtil::isExisted(const std::string& path) { return access_platform(path.c_str(), F_OK) == 0; }

bool FileUtil::isFile(const std::string& path) {
    struct stat info;
    if (stat_platform(path.c_str(), &info) != 0) {
        VQE_LOGE("FileUtil: isFile %s error", path.c_str());
        return false;
    }
    return S_ISREG(info.st_mode);
}

bool FileUtil::isDir(const std::string& path) {
    struct stat info;
    if (stat_platform(path.c_str(), &info) != 0) {
        VQE_LOGE("FileUtil: isDir %s error", path.c_str());
        return false;
    }
    return S_ISDIR(info.st_mode);
}

int64_t FileUtil::getFileSize(const std::string& path) {
    struct stat info;
    if (stat_platform(path.c_str(), &info) != 0) {
        VQE_LOGE("FileUtil: getFileSize %s error", path.c_str());
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

bool FileUtil::removeFile(const char* path) {
    if (!path) return false;
    if (!isExisted(path)) return true;
    return remove(path) == 0;
}

std::string FileUtil::getFileDir(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileUtil::getFileExtension(const std::string& path) {
    const size_t dot = extensionDot(path);
    if (dot == std::string::npos) return std::string();
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string FileUtil::getFileWithoutExtension(const std::string& path) {
    const size_t dot = extensionDot(path);
    if (dot == std::string::npos || dot == 0) return std::string();
    return path.substr(0, dot);
}

std::vector<std::string> FileUtil::getDirFiles(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* entry = readdir(d)) {
        if (entry->d_name[0] == '.') continue;
        names.emplace_back(entry->d_name);
    }
    closedir(d);
    return names;
}

std::vector<std::string> FileUtil::getDirFilesByExtension(const std::string& dir, const std::string& ext) {
    std::vector<std::string> names;
    for (auto& name : getDirFiles(dir)) {
        if (getFileExtension(name) == ext) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> FileUtil::getDirFilesPathByExt(const std::string& dir, const std::string& ext) {
    std::vector<std::string> paths;
    for (const auto& name : getDirFilesByExtension(dir, ext)) paths.push_back(dir + "/" + name);
    return paths;
}

}  // namespace VRC
