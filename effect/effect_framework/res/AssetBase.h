#pragma once
// Base of everything an effect loads from its package in the background:
// images, shader sources, groups of assets, scene files.
//
// A feature describes what it needs, the asset loader makes the assets and
// loads them (on the caller's thread or on the loader's worker), and the
// feature turns loaded assets into render resources on the frame thread.
// The status and the cancelled flag are atomics: the worker writes them while
// the frame thread reads them.  load() and unload() are serialised by the
// asset's own mutex, which lock()/unlock() expose to the loader.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace VQE {

class AssetBase {
public:
    enum Status : int {
        STATUS_NONE = 0,      // only answered for a name the loader does not know
        STATUS_CREATED = 1,   // set by the constructor
        STATUS_PENDING = 2,   // registered with a loader or queued for its worker
        STATUS_LOADING = 3,   // load() is running
        STATUS_LOADED = 4,    // loadContent() succeeded
        STATUS_FAILED = 5,    // loadContent() failed, or the asset was cancelled
        STATUS_UNLOADED = 6,  // unload() ran
    };

    // Type codes: the key under which the resource-loader factory finds the
    // loader that turns an asset into render resources.  Codes of asset kinds
    // that live in other modules are listed so that they stay unique.
    enum Type : int32_t {
        TYPE_NONE = 0,
        TYPE_IMAGE = 1,
        TYPE_PROGRAM = 3,
        TYPE_MATERIAL = 5,
        TYPE_CUBE_MAP = 6,
        TYPE_GROUP = 7,
        TYPE_PARTICLE = 8,
        TYPE_MODEL_V2 = 9,
        TYPE_MATERIAL_V2 = 10,
        TYPE_LUSTRIN_SCENE = 12,
        TYPE_LUSTRIN_3D_V3_SCENE = 13,
        TYPE_LUSTRIN_PREFAB = 14,
    };

    // Notified on the thread that loads or unloads the asset.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onLoadBegin(AssetBase* asset) = 0;
        virtual void onLoaded(AssetBase* asset) = 0;
        virtual void onLoadError(AssetBase* asset) = 0;
        virtual void onUnloaded(AssetBase* asset) = 0;
    };

    explicit AssetBase(const std::string& name) : m_name(name) {}
    virtual ~AssetBase() = default;
    AssetBase(const AssetBase&) = delete;
    AssetBase& operator=(const AssetBase&) = delete;

    virtual bool isValid() = 0;
    // Reads and decodes the content; true on success.  Runs under the asset's mutex.
    virtual bool loadContent() = 0;
    virtual void unloadContent() = 0;

    // Loads synchronously.  Does nothing while loading, once loaded or
    // unloaded, and for a cancelled asset.
    void load();
    // Releases the content and marks the asset unloaded (once).
    void unload();
    // Marks the asset cancelled (status 5).  A group stops loading before its
    // next member; an asset whose load already runs finishes that load but
    // ends as failed.
    void cancel();

    bool isCancelled() const { return m_cancelled.load(); }
    bool isPending() const { return getStatus() == STATUS_PENDING; }
    bool isLoading() const { return getStatus() == STATUS_LOADING; }
    bool isLoaded() const { return getStatus() == STATUS_LOADED; }
    bool isUnLoaded() const { return getStatus() == STATUS_UNLOADED; }
    bool canReload() const {
        const int s = getStatus();
        return s != STATUS_PENDING && s != STATUS_LOADING && s != STATUS_LOADED;
    }

    int getStatus() const { return m_status.load(); }
    void setStatus(int status) { m_status.store(status); }

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    void setListener(Listener* listener) { m_listener.store(listener); }
    int64_t getSize() const { return m_size; }
    int32_t getType() const { return m_type; }
    const std::string& getRootDir() const { return m_rootDir; }
    void setRootDir(const std::string& dir) { m_rootDir = dir; }

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }

protected:
    void fireLoadBegin() {
        if (Listener* l = m_listener.load()) l->onLoadBegin(this);
    }
    void fireLoaded() {
        if (Listener* l = m_listener.load()) l->onLoaded(this);
    }
    void fireLoadError() {
        if (Listener* l = m_listener.load()) l->onLoadError(this);
    }
    void fireUnloaded() {
        if (Listener* l = m_listener.load()) l->onUnloaded(this);
    }

    // The file a package-relative path names: joined to the root directory and
    // refused (false, logged) when it would leave it.  Without a root the path
    // is taken as the caller gave it.
    bool resolvePath(const std::string& path, std::string& out) const;

    std::string m_name;
    std::atomic<Listener*> m_listener{nullptr};
    std::atomic<int> m_status{STATUS_CREATED};
    int64_t m_size = -1;
    int32_t m_type = TYPE_NONE;
    std::string m_rootDir;
    std::atomic<bool> m_cancelled{false};

private:
    std::mutex m_mutex;
};

}  // namespace VQE
