#pragma once
// The per-package asset loader: it knows the package's root directory, turns
// asset paths of scene files and scripts into file paths confined to that
// root, and loads assets by path: "share://" names and the user picture from
// the engine instance's builtin textures, everything else through its own
// ObjectPersistent (engine files) or an importer (other formats), and, when
// the instance loads asynchronously, through the instance's AsyncLoader.
//
// Design rules:
// - Asset paths are package content: `getFullPath` joins them to the root
//   in normal form, follows symbolic links against the root's real path, and
//   refuses (empty result, one log line) any path that leaves the root.
// - A synchronous load closes every serialized file it opened when it ends.
// - Runs on the thread of its scene; ObjectPersistent has its own lock.

#include <cstdint>
#include <string>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

class AsyncLoadHandle;
class AsyncLoader;
class Meta;
class ObjectPersistent;
struct LoadContext;

class AssetManager : public Object {
    LTG_DECLARE_RTTI(AssetManager)
public:
    AssetManager();

    void init() {}
    // Lets the background loader forget this manager's loads, then resets the persistence layer.
    void deinit();

    void setRootDir(const std::string& dir);
    const std::string& getRootDir() const { return m_rootDir; }
    // The confined file path of an asset path, or "" when it is refused.
    std::string getFullPath(const std::string& path) const;
    // The same with an explicit answer; `out` is untouched on refusal.
    bool resolvePath(const std::string& path, std::string& out) const;
    ObjectPersistent* getObjectPersistent() const { return m_persistent.get(); }

    Object* SyncLoadCore(const std::string& path, int localId, Object* into, LoadContext* context);
    Object* SyncLoadWrapper(const std::string& path, int localId, Object* into, Object* settings);
    Object* SyncLoad(const std::string& path);
    // With import settings (a PngMeta for pictures) in the load context.
    Object* SyncLoad(const std::string& path, Meta* meta);
    // Loads the file into the caller's object (local id 0); false at once for null.
    bool SyncLoad(const std::string& path, Object* into);
    // Through the background loader in asynchronous mode; otherwise loaded
    // now into a handle without item, which reads LOAD_SUCCESS.
    SharePtr<AsyncLoadHandle> AsyncLoad(const std::string& path, int localId = 1, Object* into = nullptr);
    Object* getOrCreateObject(const std::string& path, const std::string& className);
    void closeAllFiles();
    // Per frame: the background loader's clean-up in asynchronous mode.
    void onUpdate(double seconds);
    static bool isShareAsset(const std::string& path) { return path.find("share://") != std::string::npos; }

protected:
    ~AssetManager() override;

private:
    // The current instance's loader when its asynchronous switch is on.
    static AsyncLoader* activeLoader();
    Object* builtinTexture(const std::string& path);

    std::string m_rootDir;
    SharePtr<ObjectPersistent> m_persistent;
};

}  // namespace LustrinEngine
