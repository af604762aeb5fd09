#pragma once
// Ties live objects to their positions (file index, local id) in the files of
// one asset manager, and reads an object by (path, local id): engine files
// through their SerializedFile, other formats through an importer chosen by
// extension or by the file's first bytes.
//
// Design rules:
// - One recursive mutex guards the paths, files and both binding maps; each
//   map operation takes it for its own length, and an external-format read
//   holds it throughout.  Engine-file reads run without it.
// - Paths compare without regard to letter case; the first spelling stays.
// - An instance id is reserved for a position before any object fills it.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/AssetModule/ImporterFactory.h"
#include "scene_engine/Runtime/Engine/Foundation/Name.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/SerializedObjectIdentifier.h"

namespace LustrinEngine {

class AssetManager;
class Object;
class SerializedFile;
class Texture2D;
class Texture3D;
struct LoadContext;

// The importer type of an asset path (0 for engine files); `manager`, when
// given, confines the sniffing of the file's first bytes to its root.
ImporterType getExternalAssetType(const std::string& path, const AssetManager* manager = nullptr);
// The registered class an importer type creates ("" for none).
const char* importerClassName(ImporterType type);

class ObjectPersistent : public RefBase {
public:
    explicit ObjectPersistent(AssetManager* manager);

    int insertPathId(const Name& path);
    int getPathId(const Name& path);
    Name getPath(int fileIndex);
    std::vector<Name> getAllPathes();
    SharePtr<SerializedFile> getSerializedFile(int fileIndex);
    // Every file object, for closing them all.
    std::vector<SharePtr<SerializedFile>> getAllSerializedFiles();

    SerializedObjectIdentifier instanceIdToObjId(int64_t id);
    int64_t objIdToInstanceId(const SerializedObjectIdentifier& position);
    void makeObjectsPersistent(const int64_t* ids, int* localIds, int n, const std::string& path);
    void makeObjectPersistentAtLocalId(int64_t id, int localId, const std::string& path);
    void makeObjectPersistent(int64_t id, const std::string& path);
    void makeObjectUnPersistent(int64_t id);
    void getAllLoadedObjectsAtPath(int fileIndex, std::set<int64_t>& ids);

    Object* readObjectFromFile(const Name& path, int localId, Object* into, LoadContext* context, bool withoutLock);
    Object* peekObject(const Name& path, int localId);
    Object* getOrCreateObject(const Name& path, const Name& className);
    Object* readObjectForExternalFormat(const Name& path, int localId, ImporterType type, Object* into,
                                        LoadContext* context);
    Object* readObjectForExternalFormatNoLock(const Name& path, int localId, ImporterType type, Object* into,
                                              LoadContext* context);
    void writeFile(const Name& path, bool text);
    void reset();

    AssetManager* getAssetManager() const { return m_assetManager; }

protected:
    ~ObjectPersistent() override;

private:
    // A picture into a 2D texture with its import settings; a volume into a
    // 3D texture with fixed sampling.  False when the importer fails.
    bool importTexture2D(Texture2D* texture, Importer* importer, const Name& path, const std::string& full,
                         LoadContext* context);
    bool importTexture3D(Texture3D* texture, Importer* importer, const std::string& full);
    Object* _readObjectFromFileWithLock(const Name& path, int localId, Object* into, LoadContext* context);
    Object* _readObjectFromFileNoLock(const Name& path, int localId, Object* into, LoadContext* context);
    Object* readEngineFile(const Name& path, int localId, Object* into, LoadContext* context, bool& ret);
    // Reserves local id 1 for the main object of a file that has issued none.
    void reserveMainId(SerializedFile* file);

    std::vector<Name> m_paths;
    std::unordered_map<Name, int, NameHash> m_pathIndex;
    std::unordered_map<int, SharePtr<SerializedFile>> m_files;
    std::unordered_map<int64_t, SerializedObjectIdentifier> m_positionOfId;
    std::map<SerializedObjectIdentifier, int64_t> m_idOfPosition;
    AssetManager* m_assetManager;
    std::recursive_mutex m_lock;
};

}  // namespace LustrinEngine
