#include "foundation/Files/FileUtils.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/Files/FileHandle.h"
#include "foundation/Files/FileReader.h"
#include "foundation/Files/FileWriter.h"
#include "foundation/Files/MemoryReader.h"
#include "foundation/Files/MemoryStream.h"
#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

namespace {

std::mutex g_callbackLock;
FileUtils::ReadFileCallback g_readCallback;

// Index of the extension dot: the last '.' after the last '/' (npos when none).
size_t extensionDot(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return dot;
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos && slash > dot) return std::string::npos;
    return dot;
}

std::unique_ptr<File> readWhole(const std::string& path) {
    FileUtils::ReadFileCallback callback;
    {
        std::lock_guard<std::mutex> lock(g_callbackLock);
        callback = g_readCallback;
    }
    if (callback) {
        std::unique_ptr<File> out;
        if (callback(path, out)) return out ? std::move(out) : std::make_unique<File>();
    }
    auto empty = std::make_unique<File>();
    if (FileUtils::isDir(path)) return empty;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        LE_LOGE("FileUtils: readFile: file %s is not exist...\n", path.c_str());
        return empty;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (path.find("event.lua") == std::string::npos) {
            LE_LOGE("FileUtils: readFile: Open fail: %s", path.c_str());
        }
        return empty;
    }
    FileHandleGeneric handle(f);
    const int64_t size = handle.Size();
    if (size <= 0) return empty;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]());
    if (!data || !handle.Seek(0) || !handle.Read(data.get(), size)) {
        LE_LOGE("FileUtils: readFile: Read fail: %s", path.c_str());
        return empty;
    }
    auto file = std::make_unique<File>();
    file->path = path;
    file->name = path;
    file->data = std::move(data);
    file->size = size;
    return file;
}

}  // namespace

std::unique_ptr<File> FileUtils::readFile(const std::string& path) { return readWhole(path); }

std::unique_ptr<File> FileUtils::readFileNoEncode(const std::string& path) { return readWhole(path); }

void FileUtils::setReadFileCallback(ReadFileCallback callback) {
    std::lock_guard<std::mutex> lock(g_callbackLock);
    g_readCallback = std::move(callback);
}

bool FileUtils::writeToFile(const std::string& path, const void* bytes, int64_t length) {
    if (length < 0 || (length > 0 && !bytes)) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        LE_LOGE("FileUtils: writeFile: Open fail: %s", path.c_str());
        return false;
    }
    bool ok = length == 0 || std::fwrite(bytes, static_cast<size_t>(length), 1, f) == 1;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) LE_LOGE("FileUtils: writeFile: Write fail: %s", path.c_str());
    return ok;
}

SharePtr<FileReader> FileUtils::CreateFileReader(const std::string& path, int flags) {
    std::FILE* f = std::fopen(path.c_str(), (flags & FILE_FLAG_BINARY) ? "rb" : "r");
    if (!f) {
        LE_LOGE("File: %s non-existent", path.c_str());
        return nullptr;
    }
    SharePtr<FileHandle> handle(new FileHandleGeneric(f));
    int64_t size = 0;
    if (handle->InvSeek(0)) size = std::max<int64_t>(0, handle->Tell());
    handle->Seek(0);
    return SharePtr<FileReader>(new FileReader(handle.get(), path, size));
}

bool FileUtils::CreateParentDirs(const std::string& path) {
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        const std::string prefix = path.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0775) != 0 && errno != EEXIST) {
            LE_LOGE("FileUtils: mkdir %s failed: %s", prefix.c_str(), std::strerror(errno));
            return false;
        }
    }
    return true;
}

SharePtr<FileWriter> FileUtils::CreateFileWriter(const std::string& path, int flags) {
    CreateParentDirs(path);
    const bool binary = flags & FILE_FLAG_BINARY;
    const bool append = flags & FILE_FLAG_APPEND;
    const char* mode = binary ? (append ? "ab+" : "wb") : (append ? "at+" : "wt+");
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f) {
        LE_LOGE("FileUtils: CreateFileWriter: Open fail: %s", path.c_str());
        return nullptr;
    }
    SharePtr<FileHandle> handle(new FileHandleGeneric(f));
    if (append) handle->InvSeek(0);
    return SharePtr<FileWriter>(new FileWriter(handle.get(), path, 0));
}

SharePtr<MemoryReader> FileUtils::CreateMemoryReader(const void* bytes, int64_t length) {
    SharePtr<MemoryStream> stream(new MemoryStream(bytes, length));
    return SharePtr<MemoryReader>(new MemoryReader(stream.get()));
}

SharePtr<MemoryWriter> FileUtils::CreateMemoryWriter(MemoryStream* stream) {
    return SharePtr<MemoryWriter>(new MemoryWriter(stream));
}

bool FileUtils::IsFileExist(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileUtils::isDir(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t FileUtils::getFileSize(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        LE_LOGE("FileUtils: getFileSize %s error", path.c_str());
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

std::string FileUtils::getFileDir(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileUtils::getFileExtension(const std::string& path) {
    const size_t dot = extensionDot(path);
    if (dot == std::string::npos) return std::string();
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

std::string FileUtils::getFileWithoutExtension(const std::string& path) {
    const size_t dot = extensionDot(path);
    if (dot == std::string::npos || dot == 0) return std::string();
    return path.substr(0, dot);
}

std::vector<std::string> FileUtils::getDirFiles(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (isDir(dir + "/" + name)) continue;
        names.push_back(name);
    }
    ::closedir(d);
    return names;
}

std::vector<std::string> FileUtils::getAllFiles(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        LE_LOGT(LE_LOG_DEBUG, LE_GAME_TAG, "Failed to open dir: %s", dir.c_str());
        return names;
    }
    while (dirent* e = ::readdir(d)) names.push_back(e->d_name);
    ::closedir(d);
    return names;
}

std::vector<std::string> FileUtils::getDirFilesByExtension(const std::string& dir, const std::string& ext) {
    std::vector<std::string> names;
    for (auto& name : getDirFiles(dir)) {
        if (getFileExtension(name) == ext) names.push_back(name);
    }
    return names;
}

std::string FileUtils::MergeDir(const std::string& a, const std::string& b) { return a + "/" + b; }

std::string FileUtils::MergeDir(const char* a, const char* b) {
    return std::string(a ? a : "") + "/" + (b ? b : "");
}

std::string FileUtils::FormatDir(const std::string& path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

void FileUtils::CheckAndCompleteFileDir(std::string& path) {
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += "/";
}

std::string FileUtils::GetExecWorkDir() {
    char buffer[512] = {0};
    if (!::getcwd(buffer, sizeof(buffer))) {
        LE_LOGE("GetWorkDir Error");
        return std::string();
    }
    return std::string(buffer);
}

}  // namespace LustrinEngine
