#pragma once
// Turns a (folder, name) pair into a file through the app's finder callback.
//
// The app hands the C interface a finder, an optional releaser for the
// strings it returns and a user-data pointer (the effect handle).  An app that
// only has a model folder registers it per handle with createFromFileDir and
// uses the built-in finder that this returns.  Results are "file://" URIs
// wrapped in FileResource objects.  A ResourceFinder is immutable after
// construction; the per-handle folder table is guarded by its own mutex.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class FileResource;

namespace VQE {
class ModelInfo;
}

using ResourceFinderFunc = char* (*)(void* userData, const char* dir, const char* name);
using ResourceReleaserFunc = void (*)(void* data);

// The process-wide table of model folders registered per effect handle.
class ResCollect {
public:
    ResourceFinderFunc createFromFileDir(void* handle, const char* dir);
    void detach(void* handle);
    std::string getEffectHandleDir(void* handle);
    // The registered "file://<folder>" of a handle; false when none.
    bool copyEntry(void* handle, std::string& out);

private:
    std::mutex m_mutex;
    std::unordered_map<void*, std::string> m_dirs;
};

namespace ResFinder {
ResCollect* GetResCollect();
}

// The built-in finder over the registered folder of `handle`: a malloc'ed
// "file://<folder>/<dir>/<name>", or null when the handle has no folder or
// dir/name would leave the folder.
char* findFileResourcePath(void* handle, const char* dir, const char* name);

class ResourceFinder {
public:
    ResourceFinder(void* userData, ResourceFinderFunc finder, ResourceReleaserFunc releaser);
    ~ResourceFinder();
    ResourceFinder(const ResourceFinder&) = delete;
    ResourceFinder& operator=(const ResourceFinder&) = delete;

    // Null when the finder has no answer.
    std::shared_ptr<FileResource> findResource(const char* dir, const char* name) const;
    std::shared_ptr<FileResource> findResource(const char* dir, const char* name,
                                               const std::shared_ptr<VQE::ModelInfo>& info) const;
    // Empty when the finder has no answer.
    std::string findResourceFilePath(const char* dir, const char* name) const;
    std::string findResourceFilePath(const char* dir, const char* name,
                                     const std::shared_ptr<VQE::ModelInfo>& info) const;
    std::shared_ptr<FileResource> findResourceWithApath(const char* path) const;

    static ResourceFinderFunc createFromFileDir(void* handle, const char* dir);
    static std::string getEffectHandleDir(void* handle);

    static ResCollect* pResCollect;

private:
    void* m_userData;
    ResourceFinderFunc m_finder;
    ResourceReleaserFunc m_releaser;
};
