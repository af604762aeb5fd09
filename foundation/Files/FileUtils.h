#pragma once
// Whole-file reads and writes, reader/writer creation and path helpers.
// Failures are logged through the engine log and reported as false, null,
// -1 or an empty result; a failed whole-file read returns a File without data.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Files/File.h"
#include "foundation/Thread/SharePtr.h"

namespace LustrinEngine {

class FileReader;
class FileWriter;
class MemoryReader;
class MemoryWriter;
class MemoryStream;

enum FileFlags {
    FILE_FLAG_BINARY = 1,  // bit 0
    FILE_FLAG_APPEND = 2,  // bit 1 (writers)
};

class FileUtils {
public:
    // Tried first by both whole-file reads; true means it produced the File.
    using ReadFileCallback = std::function<bool(const std::string& path, std::unique_ptr<File>& out)>;

    static std::unique_ptr<File> readFile(const std::string& path);
    static std::unique_ptr<File> readFileNoEncode(const std::string& path);
    static void setReadFileCallback(ReadFileCallback callback);
    static bool writeToFile(const std::string& path, const void* bytes, int64_t length);

    static SharePtr<FileReader> CreateFileReader(const std::string& path, int flags);
    // Creates missing parent directories first.
    static SharePtr<FileWriter> CreateFileWriter(const std::string& path, int flags);
    static SharePtr<MemoryReader> CreateMemoryReader(const void* bytes, int64_t length);
    static SharePtr<MemoryWriter> CreateMemoryWriter(MemoryStream* stream);

    static bool IsFileExist(const std::string& path);
    static bool isDir(const std::string& path);
    static int64_t getFileSize(const std::string& path);
    static std::string getFileDir(const std::string& path);
    // From the last '.' of the last path component, lower-cased ("" when none).
    static std::string getFileExtension(const std::string& path);
    static std::string getFileWithoutExtension(const std::string& path);
    static std::vector<std::string> getDirFiles(const std::string& dir);
    static std::vector<std::string> getAllFiles(const std::string& dir);
    static std::vector<std::string> getDirFilesByExtension(const std::string& dir, const std::string& ext);
    static std::string MergeDir(const std::string& a, const std::string& b);
    static std::string MergeDir(const char* a, const char* b);
    static std::string FormatDir(const std::string& path);
    static void CheckAndCompleteFileDir(std::string& path);
    static std::string GetExecWorkDir();
    // Creates every missing parent directory of the path (mode 0775).
    static bool CreateParentDirs(const std::string& path);
};

}  // namespace LustrinEngine
