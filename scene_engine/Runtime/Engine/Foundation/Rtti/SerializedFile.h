#pragma once
// One engine file on disk: a container of serialized objects under local ids,
// in text form (YAML 1.1, one document per object) or binary form (a 64-byte
// header, a table of 12-byte entries, the object records).
//
// Design rules:
// - Owned by an asset manager's ObjectPersistent, one per path; a load that
//   opens it enters it in its LoadContext, which closes it when the load ends.
// - Opening only indexes the file; each object is parsed when asked for.
// - The file is outside input: the index is checked against the file's size,
//   nothing is allocated beyond it, and a bad header or document fails that
//   read with one log line while the other objects stay readable.
// - No lock of its own: one thread at a time.

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Name.h"

namespace LustrinEngine {

class Archive;
class AssetManager;
class Object;
struct LoadContext;

// Live SerializedFile objects in the process.
extern std::atomic<int> ser_cnt;

class SerializedFile : public RefBase {
public:
    struct ObjectInfo {
        int32_t offset = 0;    // from the start of the file
        int32_t size = 0;      // bytes of the object's data
        uint32_t typeHash = 0; // name hash of the object's class
    };
    struct Entry {
        int32_t localId;
        uint32_t typeHash;
        int32_t size;
    };

    static constexpr int kHeaderSize = 64;
    static constexpr int kEntrySize = 12;
    static constexpr int kReservedSize = 32;
    // Deepest chain of references one read follows: each link is a nested
    // read of about 2 KB of stack (9 KB under AddressSanitizer), and loading
    // threads may have far less stack than the main thread.
    static constexpr int kMaxNestedReads = 256;

    explicit SerializedFile(AssetManager* manager);

    bool initReader(const Name& path);
    Object* readObject(int localId, LoadContext* context, Object* into);
    void readAllObjects(std::vector<Object*>& out, LoadContext* context);
    bool initWriter(const Name& path, bool text);
    void writeObject(Object* object, int localId);
    void flushBytes();
    void close();
    int newLocalId() { return ++m_maxLocalId; }
    void destroyObject(int) {}

    void checkType();
    bool readTextHeader();
    bool readHeader();
    void writeHeader();
    bool objectInfoRTTIIs(const ObjectInfo& info, Object* object) const;

    bool isText() const { return m_isText; }
    bool isReading() const { return static_cast<bool>(m_reader); }
    bool isWriting() const { return static_cast<bool>(m_writer); }
    int getVersion() const { return m_version; }
    int getMaxLocalId() const { return m_maxLocalId; }
    int getFileIndex() const { return m_fileIndex; }
    void setFileIndex(int index) { m_fileIndex = index; }
    AssetManager* getAssetManager() const { return m_assetManager; }
    const unsigned char* getReserved() const { return m_reserved; }
    const std::unordered_map<uint32_t, ObjectInfo>& getObjectInfos() const { return m_objectInfos; }

protected:
    ~SerializedFile() override;

private:
    Object* readEntry(int localId, const ObjectInfo& info, LoadContext* context, Object* into);
    bool readBytes(int64_t offset, int32_t size, std::vector<char>& out);

    bool m_isText = false;
    SharePtr<Archive> m_reader;
    SharePtr<Archive> m_writer;
    unsigned char m_reserved[kReservedSize] = {};
    std::vector<unsigned char> m_bytes;
    std::unordered_map<uint32_t, ObjectInfo> m_objectInfos;
    std::vector<Entry> m_entries;
    int32_t m_maxLocalId = 0;
    int32_t m_fileIndex = -1;
    AssetManager* m_assetManager;
    int32_t m_version = 1;
    std::string m_fullPath;
};

}  // namespace LustrinEngine
