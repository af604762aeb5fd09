#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectPersistent.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unistd.h>

#include "foundation/Files/FileUtils.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/AssetModule/Importer/ImageImporters.h"
#include "scene_engine/Runtime/Engine/AssetModule/LoadContext.h"
#include "scene_engine/Runtime/Engine/AssetModule/Meta.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTI.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/SerializedFile.h"
#include "scene_engine/Runtime/Engine/Foundation/StringUtil.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture3D.h"

namespace LustrinEngine {

namespace {

ObjectManager* currentObjectManager() {
    Quorer* q = Quorer::instance();
    return q ? q->getObjectManager() : nullptr;
}

Object* liveObject(int64_t id) {
    ObjectManager* m = currentObjectManager();
    return m && id != 0 ? m->idToPointer(id) : nullptr;
}

// The extensions with an importer, in the order they are tested.
struct ExtensionType {
    const char* extension;
    ImporterType type;
};
constexpr ExtensionType kImporterExtensions[] = {
    {".ymmod", IMPORTER_YM_MODEL}, {".ymanim", IMPORTER_YM_ANIM}, {".png", IMPORTER_PNG},
    {".tex", IMPORTER_PNG},        {".jpg", IMPORTER_JPEG},       {".jpeg", IMPORTER_JPEG},
    {".pkm", IMPORTER_PKM},        {".ymmtl", IMPORTER_YM_MATERIAL}, {".vf", IMPORTER_VF},
    {".fga", IMPORTER_FGA},        {".mp4", IMPORTER_VIDEO},
};

constexpr const char* kEngineExtensions[] = {
    ".material", ".xshader", ".rt",    ".mesh",   ".lua",  ".phymat", ".reshape",    ".graph", ".model", ".animor",
    ".seq",      ".scene",   ".prefab", ".texture", ".meta", ".yaml", ".config", ".imageatlas", ".mask",
};

// Reads up to 8 leading bytes; false when fewer than 3 can be read.
bool readSignature(const std::string& path, const AssetManager* manager, unsigned char (&head)[8]) {
    std::memset(head, 0, sizeof head);
    int fd = -1;
    if (manager) {
        std::string full;
        if (!manager->resolvePath(path, full)) return false;
        fd = VQEBasic::PackagePath::openInside(manager->getRootDir(), full);
    } else {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        size_t n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        return n >= 3;
    }
    if (fd < 0) return false;
    ssize_t total = 0;
    while (total < ssize_t(sizeof head)) {
        ssize_t n = ::read(fd, head + total, sizeof head - size_t(total));
        if (n <= 0) break;
        total += n;
    }
    ::close(fd);
    if (total < 3) return false;
    if (total < 8) std::memset(head + total, 0, size_t(8 - total));
    return true;
}

// Paths are indexed without regard to letter case.
Name lowerCase(const Name& path) { return Name(StringUtil::toLower(path.str())); }

}  // namespace

ImporterType getExternalAssetType(const std::string& path, const AssetManager* manager) {
    const std::string ext = FileUtils::getFileExtension(path);
    if (!ext.empty()) {
        for (const ExtensionType& e : kImporterExtensions)
            if (ext == e.extension) return e.type;
    } else if (path.find("_atlas") != std::string::npos) {
        return IMPORTER_ATLAS;
    }
    if (!ext.empty()) {
        for (const char* e : kEngineExtensions)
            if (ext == e) return IMPORTER_SERIALIZED;
    }
    unsigned char head[8];
    if (!readSignature(path, manager, head)) return IMPORTER_SERIALIZED;
    static const unsigned char kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(head, kPng, 8) == 0) return IMPORTER_PNG;
    if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return IMPORTER_JPEG;
    return IMPORTER_SERIALIZED;
}

const char* importerClassName(ImporterType type) {
    switch (type) {
        case IMPORTER_YM_MODEL: return "Model";
        case IMPORTER_YM_ANIM: return "Animator";
        case IMPORTER_YM_MATERIAL: return "MaterialArray";
        case IMPORTER_PNG:
        case IMPORTER_JPEG:
        case IMPORTER_PKM: return "Texture2D";
        case IMPORTER_ATLAS: return "TextureAtlas";
        case IMPORTER_VIDEO: return "VideoAnimSeq";
        case IMPORTER_AUDIO: return "Audio";
        case IMPORTER_VF:
        case IMPORTER_FGA: return "Texture3D";
        default: return "";
    }
}

ObjectPersistent::ObjectPersistent(AssetManager* manager) : m_assetManager(manager) {
    m_pathIndex.max_load_factor(1.0f);
    m_files.max_load_factor(1.0f);
    m_positionOfId.max_load_factor(1.0f);
}

ObjectPersistent::~ObjectPersistent() { reset(); }

int ObjectPersistent::insertPathId(const Name& path) {
    const Name lower = lowerCase(path);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = m_pathIndex.find(lower);
    if (it != m_pathIndex.end()) return it->second;
    int index = int(m_paths.size());
    m_paths.push_back(path);
    m_pathIndex.emplace(lower, index);
    return index;
}

int ObjectPersistent::getPathId(const Name& path) {
    const Name lower = lowerCase(path);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = m_pathIndex.find(lower);
    return it == m_pathIndex.end() ? -1 : it->second;
}

Name ObjectPersistent::getPath(int fileIndex) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (fileIndex < 0 || fileIndex >= int(m_paths.size())) return Name("");
    return m_paths[size_t(fileIndex)];
}

std::vector<Name> ObjectPersistent::getAllPathes() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_paths;
}

SharePtr<SerializedFile> ObjectPersistent::getSerializedFile(int fileIndex) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = m_files.find(fileIndex);
    if (it != m_files.end()) return it->second;
    SharePtr<SerializedFile> file(new SerializedFile(m_assetManager));
    file->setFileIndex(fileIndex);
    m_files.emplace(fileIndex, file);
    return file;
}

std::vector<SharePtr<SerializedFile>> ObjectPersistent::getAllSerializedFiles() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::vector<SharePtr<SerializedFile>> out;
    out.reserve(m_files.size());
    for (auto& f : m_files) out.push_back(f.second);
    return out;
}

SerializedObjectIdentifier ObjectPersistent::instanceIdToObjId(int64_t id) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = m_positionOfId.find(id);
    return it == m_positionOfId.end() ? SerializedObjectIdentifier(-1, 0) : it->second;
}

int64_t ObjectPersistent::objIdToInstanceId(const SerializedObjectIdentifier& position) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = m_idOfPosition.find(position);
    if (it != m_idOfPosition.end()) return it->second;
    ObjectManager* m = currentObjectManager();
    if (!m) return 0;
    int64_t id = m->getNextHighestInstanceId();
    m_idOfPosition.emplace(position, id);
    m_positionOfId[id] = position;
    return id;
}

void ObjectPersistent::makeObjectsPersistent(const int64_t* ids, int* localIds, int n, const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    int index = insertPathId(Name(path));
    SharePtr<SerializedFile> file = getSerializedFile(index);
    for (int i = 0; i < n; ++i) {
        Object* object = liveObject(ids[i]);
        if (!object) continue;
        auto bound = m_positionOfId.find(ids[i]);
        if (bound != m_positionOfId.end()) {
            const SerializedObjectIdentifier& pos = bound->second;
            if (pos.fileIndex == index && (localIds[i] == pos.localId || (localIds[i] <= 0 && pos.localId > 0))) {
                object->setPersistent(true);
                continue;
            }
            makeObjectUnPersistent(ids[i]);
        }
        if (localIds[i] == 0) localIds[i] = file->newLocalId();
        SerializedObjectIdentifier pos(index, localIds[i]);
        auto previous = m_idOfPosition.find(pos);
        if (previous != m_idOfPosition.end()) {
            // The newer binding takes the position; the older id loses it.
            if (previous->second != ids[i]) m_positionOfId.erase(previous->second);
            previous->second = ids[i];
        } else {
            m_idOfPosition.emplace(pos, ids[i]);
        }
        m_positionOfId[ids[i]] = pos;
        object->setPersistent(true);
    }
}

void ObjectPersistent::makeObjectPersistentAtLocalId(int64_t id, int localId, const std::string& path) {
    makeObjectsPersistent(&id, &localId, 1, path);
}

void ObjectPersistent::makeObjectPersistent(int64_t id, const std::string& path) {
    int localId = 0;
    makeObjectsPersistent(&id, &localId, 1, path);
}

void ObjectPersistent::makeObjectUnPersistent(int64_t id) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = m_positionOfId.find(id);
    if (it == m_positionOfId.end()) return;
    SerializedObjectIdentifier pos = it->second;
    if (Object* object = liveObject(id)) object->setPersistent(false);
    auto file = m_files.find(pos.fileIndex);
    if (file != m_files.end()) file->second->destroyObject(pos.localId);
    m_positionOfId.erase(it);
    auto back = m_idOfPosition.find(pos);
    if (back != m_idOfPosition.end() && back->second == id) m_idOfPosition.erase(back);
}

void ObjectPersistent::getAllLoadedObjectsAtPath(int fileIndex, std::set<int64_t>& ids) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ObjectManager* m = currentObjectManager();
    if (!m) return;
    auto it = m_idOfPosition.lower_bound(SerializedObjectIdentifier(fileIndex, INT32_MIN));
    for (; it != m_idOfPosition.end() && it->first.fileIndex == fileIndex; ++it)
        if (m->idToPointer(it->second)) ids.insert(it->second);
}

void ObjectPersistent::reserveMainId(SerializedFile* file) {
    if (file && file->getMaxLocalId() == 0) file->newLocalId();
}

Object* ObjectPersistent::readObjectFromFile(const Name& path, int localId, Object* into, LoadContext* context,
                                             bool withoutLock) {
    return withoutLock ? _readObjectFromFileNoLock(path, localId, into, context)
                       : _readObjectFromFileWithLock(path, localId, into, context);
}

Object* ObjectPersistent::readEngineFile(const Name& path, int localId, Object* into, LoadContext* context,
                                         bool& ret) {
    int index = insertPathId(path);
    SharePtr<SerializedFile> file = getSerializedFile(index);
    if (context) context->addFile(file.get());
    ret = file->initReader(path);
    if (!ret) return nullptr;
    return file->readObject(localId, context, into);
}

Object* ObjectPersistent::_readObjectFromFileWithLock(const Name& path, int localId, Object* into,
                                                      LoadContext* context) {
    ImporterType type = getExternalAssetType(path.str(), m_assetManager);
    if (type != IMPORTER_SERIALIZED) return readObjectForExternalFormat(path, localId, type, into, context);
    bool ret = false;
    Object* object = readEngineFile(path, localId, into, context, ret);
    LE_ASSERT_RETURN(ret, nullptr);
    LE_ASSERT_RETURN(object, nullptr);
    return object;
}

Object* ObjectPersistent::_readObjectFromFileNoLock(const Name& path, int localId, Object* into,
                                                    LoadContext* context) {
    ImporterType type = getExternalAssetType(path.str(), m_assetManager);
    if (type != IMPORTER_SERIALIZED) return readObjectForExternalFormatNoLock(path, localId, type, into, context);
    bool ret = false;
    Object* object = readEngineFile(path, localId, into, context, ret);
    LE_ASSERT_RETURN(ret, nullptr);
    return object;
}

Object* ObjectPersistent::peekObject(const Name& path, int localId) {
    int index = insertPathId(path);
    SharePtr<SerializedFile> file = getSerializedFile(index);
    reserveMainId(file.get());
    return liveObject(objIdToInstanceId(SerializedObjectIdentifier(index, localId)));
}

Object* ObjectPersistent::getOrCreateObject(const Name& path, const Name& className) {
    int index = insertPathId(path);
    SharePtr<SerializedFile> file = getSerializedFile(index);
    reserveMainId(file.get());
    int64_t id = objIdToInstanceId(SerializedObjectIdentifier(index, 1));
    Object* object = liveObject(id);
    if (!object) {
        ObjectManager* m = currentObjectManager();
        object = m ? m->createObject(className, id) : nullptr;
        if (!object) return nullptr;
        object->setAssetManager(m_assetManager);
        makeObjectPersistentAtLocalId(id, 1, path.str());
        return object;
    }
    if (className.isEmpty()) return object;
    RTTI* record = object->getRTTI();
    if (!record || record->getName() != className) {
        LE_LOGE("getOrCreateObject, obj:%s, objRTTIName:%s", object->toString().c_str(), className.c_str());
        return nullptr;
    }
    return object;
}

Object* ObjectPersistent::readObjectForExternalFormat(const Name& path, int localId, ImporterType type, Object* into,
                                                      LoadContext* context) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return readObjectForExternalFormatNoLock(path, localId, type, into, context);
}

Object* ObjectPersistent::readObjectForExternalFormatNoLock(const Name& path, int localId, ImporterType type,
                                                            Object* into, LoadContext* context) {
    (void)context;
    int index = insertPathId(path);
    SharePtr<SerializedFile> file = getSerializedFile(index);
    reserveMainId(file.get());
    SerializedObjectIdentifier pos(index, localId);
    int64_t id = objIdToInstanceId(pos);
    if (Object* live = liveObject(id)) {
        if (!into) return live;
        makeObjectUnPersistent(id);
        id = objIdToInstanceId(pos);
    }
    const Name objName(importerClassName(type));
    ObjectManager* m = currentObjectManager();
    if (!m) return nullptr;
    Object* object = into;
    bool created = false;
    if (into) {
        Object* obj = into;
        LE_ASSERT_RETURN(obj->isInstanceOf(objName), nullptr);
        m->changeInstanceId(obj, id);
    } else {
        object = m->createObject(objName, id);
        if (!object) return nullptr;
        created = true;
    }
    // Held while the importer runs, so that nothing it does drops it.
    object->retain();
    object->setAssetManager(m_assetManager);
    object->onLoadBegin();
    bool ok = false;
    SharePtr<Importer> importer(ImporterFactory::createImporter(type, m_assetManager));
    std::string full;
    if (importer && m_assetManager && m_assetManager->resolvePath(path.str(), full)) {
        switch (type) {
            case IMPORTER_PNG:
            case IMPORTER_JPEG:
            case IMPORTER_PKM: ok = importTexture2D(static_cast<Texture2D*>(object), importer.get(), path, full, context); break;
            case IMPORTER_VF:
            case IMPORTER_FGA: ok = importTexture3D(static_cast<Texture3D*>(object), importer.get(), full); break;
            default: ok = importer->Load(object, full.c_str()); break;
        }
    }
    if (ok) {
        object->onLoadEnd();
        makeObjectPersistent(object->getInstanceId(), path.str());
        object->reduce();
        return object;
    }
    if (created) {
        object->release();
    } else {
        object->reduce();
    }
    return nullptr;
}

bool ObjectPersistent::importTexture2D(Texture2D* texture, Importer* importer, const Name& path,
                                       const std::string& full, LoadContext* context) {
    ObjectManager* m = currentObjectManager();
    if (!m) return false;
    // Settings: the caller's, else the sidecar next to the picture, else the defaults.
    const SharePtr<PngMeta> settings = findImageImportSettings(m_assetManager, path.str(), context);
    SharePtr<Image> image(static_cast<Image*>(m->createObject(Name("Image"), 0)));
    if (!image) return false;
    image->setName(path.str());
    image->initInnerAlphaPremul(settings->getInnerAlphaPremul());
    image->initOuterAlphaPremul(settings->getOuterAlphaPremul());
    // A failed decode leaves the texture as it was: an object given to fill keeps its content.
    if (!importer->Load(image.get(), full.c_str())) return false;
    texture->storage(image.get());
    image->setAssetManager(texture->getAssetManager());
    texture->setEnableMipmap(settings->getEnableMipmap());
    texture->setFilterMin(settings->getFilterMin());
    texture->setFilterMag(settings->getFilterMag());
    texture->setFilterMipmap(settings->getFilterMipmap());
    texture->setWrapMode_S(settings->getWrapMode_S());
    texture->setWrapMode_T(settings->getWrapMode_T());
    texture->setWrapMode_R(settings->getWrapMode_R());
    texture->setMaxAnisotropy(settings->getMaxAnisotropy());
    texture->setIsColorTexture(settings->isColorTexture());
    return true;
}

bool ObjectPersistent::importTexture3D(Texture3D* texture, Importer* importer, const std::string& full) {
    ObjectManager* m = currentObjectManager();
    if (!m) return false;
    SharePtr<Image> image(static_cast<Image*>(m->createObject(Name("Image"), 0)));
    if (!image || !importer->Load(image.get(), full.c_str())) return false;
    texture->storage(image.get());
    image->setAssetManager(texture->getAssetManager());
    VfImporter::setUpTexture3D(texture);
    return true;
}

void ObjectPersistent::writeFile(const Name& path, bool text) {
    int index = insertPathId(path);
    std::set<int64_t> ids;
    getAllLoadedObjectsAtPath(index, ids);
    if (ids.empty()) return;
    SharePtr<SerializedFile> file = getSerializedFile(index);
    if (file->initWriter(path, text)) {
        std::vector<std::pair<int, int64_t>> order;
        for (int64_t id : ids) order.emplace_back(instanceIdToObjId(id).localId, id);
        std::sort(order.begin(), order.end());
        ObjectManager* m = currentObjectManager();
        for (auto& entry : order) {
            Object* object = m ? m->idToPointer(entry.second) : nullptr;
            if (object) file->writeObject(object, 0);
        }
        file->flushBytes();
    }
    file->close();
}

void ObjectPersistent::reset() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_paths.clear();
    m_pathIndex.clear();
    m_files.clear();
    m_positionOfId.clear();
    m_idOfPosition.clear();
}

}  // namespace LustrinEngine
