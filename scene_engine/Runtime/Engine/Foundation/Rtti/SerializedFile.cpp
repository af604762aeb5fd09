#include "scene_engine/Runtime/Engine/Foundation/Rtti/SerializedFile.h"

#include <yaml-cpp/yaml.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/Files/FileHandle.h"
#include "foundation/Files/FileReader.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/Files/FileWriter.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/AssetModule/LoadContext.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectPersistent.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Serializer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"

namespace LustrinEngine {

std::atomic<int> ser_cnt{0};

namespace {

constexpr char kTextMagic[] = "%YAML 1.1";
constexpr int kTextMagicSize = 9;
constexpr char kBinaryMagic[] = "%SerializedFormat%@\n";
constexpr int kBinaryMagicSize = 20;
// Only the start of a line can be a header; longer lines are document text.
constexpr size_t kMaxHeaderLine = 1024;

RTTIManager* registry() {
    QuorerManager* m = QuorerManager::instance();
    return m ? m->getRTTIManager() : nullptr;
}

RTTI* recordOfHash(uint32_t hash) {
    RTTIManager* r = registry();
    return r ? r->getRTTI(hash) : nullptr;
}

ObjectManager* currentObjectManager() {
    Quorer* q = Quorer::instance();
    return q ? q->getObjectManager() : nullptr;
}

int32_t readInt32(const unsigned char* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return int32_t(v);
}

void putInt32(std::vector<unsigned char>& out, int32_t value) {
    uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(v >> (8 * i)));
}

// "--- !" class " &" id, with the id a positive decimal.
bool parseHeaderLine(const std::string& line, std::string& className, int& localId) {
    static const char kPrefix[] = "--- !";
    if (line.compare(0, 5, kPrefix) != 0) return false;
    size_t p = 5;
    size_t start = p;
    while (p < line.size() && !std::isspace((unsigned char)line[p])) ++p;
    if (p == start) return false;
    className.assign(line, start, p - start);
    while (p < line.size() && std::isspace((unsigned char)line[p])) ++p;
    if (p >= line.size() || line[p] != '&') return false;
    ++p;
    const char* text = line.c_str() + p;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
    localId = int(value);
    return true;
}

}  // namespace

SerializedFile::SerializedFile(AssetManager* manager) : m_assetManager(manager) {
    m_objectInfos.max_load_factor(1.0f);
    ser_cnt.fetch_add(1);
}

SerializedFile::~SerializedFile() {
    close();
    ser_cnt.fetch_sub(1);
}

bool SerializedFile::initReader(const Name& path) {
    if (m_reader) return true;
    std::string full;
    int fd = -1;
    if (m_assetManager && m_assetManager->resolvePath(path.str(), full))
        fd = VQEBasic::PackagePath::openInside(m_assetManager->getRootDir(), full);
    std::FILE* stream = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !stream) ::close(fd);
    if (stream) {
        SharePtr<FileHandle> handle(new FileHandleGeneric(stream));
        int64_t size = handle->Size();
        handle->Seek(0);
        if (size >= 0) m_reader = new FileReader(handle.get(), full, size);
    }
    const SharePtr<Archive>& mReader = m_reader;
    LE_ASSERT_RETURN(mReader, false);
    m_fullPath = full;
    if (m_reader->Size() > INT32_MAX) {
        LE_LOGE("File:%s is too large", full.c_str());
        close();
        return false;
    }
    checkType();
    bool ok;
    if (m_isText) {
        LE_LOGT(LE_LOG_WARNING, LE_GAME_TAG, "File:%s is text!", full.c_str());
        m_reader->Seek(kTextMagicSize);
        ok = readTextHeader();
    } else {
        ok = readHeader();
    }
    if (!ok) close();
    return ok;
}

void SerializedFile::checkType() {
    if (!m_reader || m_reader->Size() < kTextMagicSize) return;
    char head[kTextMagicSize];
    m_reader->Seek(0);
    if (!m_reader->Serialize(head, kTextMagicSize)) return;
    if (std::memcmp(head, kTextMagic, kTextMagicSize) == 0) {
        m_isText = true;
    } else {
        m_isText = false;
        m_reader->Seek(0);
    }
}

bool SerializedFile::readTextHeader() {
    if (!m_isText || !m_reader) return false;
    const int64_t size = m_reader->Size();
    int64_t position = m_reader->Tell();
    int64_t lineStart = position;
    std::string line;
    ObjectInfo* current = nullptr;
    bool sawLineFeed = false;
    RTTIManager* records = registry();
    std::vector<char> chunk(size_t(std::min<int64_t>(size - position, 1 << 16)) + 1);
    while (position < size) {
        int64_t n = std::min<int64_t>(size - position, int64_t(chunk.size()));
        if (!m_reader->Serialize(chunk.data(), n)) return false;
        for (int64_t i = 0; i < n; ++i, ++position) {
            const char c = chunk[size_t(i)];
            if (c != '\n') {
                if (line.size() < kMaxHeaderLine) line.push_back(c);
                continue;
            }
            sawLineFeed = true;
            std::string className;
            int localId = 0;
            if (!line.empty() && line[0] == '-' && parseHeaderLine(line, className, localId) && localId >= 1) {
                if (!records || !records->getRTTI(Name(className))) LE_LOGE("Unrecognized type: %s", className.c_str());
                if (current) current->size = int32_t(lineStart - current->offset);
                ObjectInfo info;
                info.offset = int32_t(position + 1);
                info.typeHash = Name(className).getHash();
                // A repeated id keeps its first document; the repeat's text is skipped.
                auto placed = m_objectInfos.emplace(uint32_t(localId), info);
                current = placed.second ? &placed.first->second : nullptr;
                if (localId > m_maxLocalId) m_maxLocalId = localId;
            }
            line.clear();
            lineStart = position + 1;
        }
    }
    if (current) current->size = int32_t(size - current->offset);
    return sawLineFeed;
}

bool SerializedFile::readHeader() {
    if (m_isText || !m_reader) return false;
    const int64_t fileSize = m_reader->Size();
    unsigned char head[kHeaderSize];
    if (fileSize < kHeaderSize || !m_reader->Serialize(head, kHeaderSize)) {
        LE_LOGE("File:%s has no serialized header", m_fullPath.c_str());
        return false;
    }
    if (std::memcmp(head, kBinaryMagic, kBinaryMagicSize) != 0) return false;
    const int32_t version = readInt32(head + 20);
    const int32_t count = readInt32(head + 24);
    const int32_t extra = readInt32(head + 28);
    const int64_t tableEnd = int64_t(kHeaderSize) + int64_t(kEntrySize) * count;
    if (count < 0 || extra < 0 || tableEnd + extra > fileSize) {
        LE_LOGE("File:%s has a bad object table (count %d, extra %d, size %lld)", m_fullPath.c_str(), count, extra,
                (long long)fileSize);
        return false;
    }
    std::vector<unsigned char> table(size_t(kEntrySize) * size_t(count));
    if (!table.empty() && !m_reader->Serialize(table.data(), int64_t(table.size()))) return false;
    std::unordered_map<uint32_t, ObjectInfo> infos;
    int32_t maxLocalId = m_maxLocalId;
    int64_t offset = tableEnd + extra;
    for (int32_t i = 0; i < count; ++i) {
        const unsigned char* e = table.data() + size_t(i) * kEntrySize;
        const int32_t localId = readInt32(e);
        const uint32_t typeHash = uint32_t(readInt32(e + 4));
        const int32_t size = readInt32(e + 8);
        if (size < 0 || offset + size > fileSize) {
            LE_LOGE("File:%s: object %d runs past the end of the file", m_fullPath.c_str(), localId);
            return false;
        }
        ObjectInfo info;
        info.offset = int32_t(offset);
        info.size = size;
        info.typeHash = typeHash;
        infos.emplace(uint32_t(localId), info);
        if (localId > maxLocalId) maxLocalId = localId;
        offset += size;
    }
    m_version = version;
    std::memcpy(m_reserved, head + 32, kReservedSize);
    for (auto& i : infos) m_objectInfos.emplace(i.first, i.second);
    m_maxLocalId = maxLocalId;
    return true;
}

bool SerializedFile::objectInfoRTTIIs(const ObjectInfo& info, Object* object) const {
    return object && object->getRTTI() && object->getRTTI() == recordOfHash(info.typeHash);
}

bool SerializedFile::readBytes(int64_t offset, int32_t size, std::vector<char>& out) {
    if (!m_reader || offset < 0 || size < 0 || offset + size > m_reader->Size()) return false;
    out.assign(size_t(size) + 1, '\0');
    if (!m_reader->Seek(offset)) return false;
    return size == 0 || m_reader->Serialize(out.data(), size);
}

Object* SerializedFile::readObject(int localId, LoadContext* context, Object* into) {
    auto it = m_objectInfos.find(uint32_t(localId));
    if (it != m_objectInfos.end()) {
        if (into && !objectInfoRTTIIs(it->second, into)) {
            LE_LOGE("read object failed! localId:%d, object:%s", localId, into->toString().c_str());
            return nullptr;
        }
        return readEntry(localId, it->second, context, into);
    }
    if (!into) return nullptr;
    for (auto& entry : m_objectInfos) {
        if (objectInfoRTTIIs(entry.second, into)) return readEntry(int(entry.first), entry.second, context, into);
    }
    LE_LOGE("read object failed! localId:%d, object:%s", localId, into->toString().c_str());
    return nullptr;
}

void SerializedFile::readAllObjects(std::vector<Object*>& out, LoadContext* context) {
    // Reading may index further entries of other files, never of this one.
    std::vector<std::pair<uint32_t, ObjectInfo>> entries(m_objectInfos.begin(), m_objectInfos.end());
    for (auto& e : entries) out.push_back(readEntry(int(e.first), e.second, context, nullptr));
}

Object* SerializedFile::readEntry(int localId, const ObjectInfo& info, LoadContext* context, Object* into) {
    // References load their targets while the referrer is read, so a chain
    // of references is a chain of nested reads on this thread's stack.
    thread_local int t_nestedReads = 0;
    if (t_nestedReads >= kMaxNestedReads) {
        LE_LOGE("read object failed! localId:%d, references nested deeper than %d objects", localId, kMaxNestedReads);
        return nullptr;
    }
    struct Nesting {
        Nesting() { ++t_nestedReads; }
        ~Nesting() { --t_nestedReads; }
    } nesting;
    ObjectPersistent* persistent = m_assetManager ? m_assetManager->getObjectPersistent() : nullptr;
    ObjectManager* objects = currentObjectManager();
    if (!persistent || !objects) return nullptr;
    SerializedObjectIdentifier identifier(m_fileIndex, localId);
    int64_t id = persistent->objIdToInstanceId(identifier);
    if (Object* live = objects->idToPointer(id)) {
        if (!into) return live;
        persistent->makeObjectUnPersistent(id);
        persistent->objIdToInstanceId(identifier);
    }
    std::vector<char> buffer;
    if (!readBytes(info.offset, info.size, buffer)) {
        LE_LOGE("read object failed! localId:%d, object:%s", localId, into ? into->toString().c_str() : "");
        return nullptr;
    }
    Object* result = nullptr;
    if (m_isText) {
        RTTI* record = recordOfHash(info.typeHash);
        if (!record) return nullptr;
        YAML::Node node;
        try {
            node = YAML::Load(std::string(buffer.data(), size_t(info.size)));
        } catch (const std::exception& e) {
            LE_LOGE("%s", e.what());
            return nullptr;
        }
        result = Serializer::YamlToObject(m_assetManager, node, identifier, context, record->getName(), into);
    } else if (m_version == 2) {
        result = Serializer::BytesToObjectV2(m_assetManager, reinterpret_cast<const unsigned char*>(buffer.data()),
                                             info.size, identifier, context, Name(), into);
    } else if (m_version == 1) {
        result = Serializer::BytesToObject(m_assetManager, reinterpret_cast<const unsigned char*>(buffer.data()),
                                           info.size, identifier, context, Name(), into);
    }
    if (result) persistent->makeObjectPersistent(result->getInstanceId(), persistent->getPath(m_fileIndex).str());
    return result;
}

bool SerializedFile::initWriter(const Name& path, bool text) {
    if (m_writer) return true;
    m_isText = text;
    std::string full;
    if (m_assetManager && m_assetManager->resolvePath(path.str(), full)) {
        m_writer = FileUtils::CreateFileWriter(full, FILE_FLAG_BINARY);
    }
    if (!m_writer) {
        LE_LOGE("write file %s failed!", full.empty() ? path.c_str() : full.c_str());
        return false;
    }
    m_fullPath = full;
    m_bytes.clear();
    m_objectInfos.clear();
    m_entries.clear();
    m_maxLocalId = 0;
    if (m_isText) {
        char line[kTextMagicSize + 1];
        std::memcpy(line, kTextMagic, kTextMagicSize);
        line[kTextMagicSize] = '\n';
        m_writer->Serialize(line, kTextMagicSize + 1);
    }
    return true;
}

void SerializedFile::writeObject(Object* object, int localId) {
    if (!object || !m_writer) return;
    RTTI* record = object->getRTTI();
    if (!record || !record->isLocal()) return;
    if (localId == 0) localId = object->getLocalId(m_assetManager);
    if (localId > m_maxLocalId) m_maxLocalId = localId;
    if (!Serializer::needToBeSerialized(object, false)) return;
    if (m_isText) {
        std::string text = "--- !" + record->getName().str() + " &" + std::to_string(localId) + "\n";
        try {
            YAML::Node node = Serializer::ObjectToYaml(m_assetManager, object, m_fileIndex);
            YAML::Emitter emitter;
            emitter.SetFloatPrecision(7);
            emitter.SetDoublePrecision(7);
            emitter << node;
            text += emitter.c_str();
        } catch (const std::exception& e) {
            LE_LOGE("%s", e.what());
        }
        text += "\n";
        m_writer->Serialize(&text[0], int64_t(text.size()));
        return;
    }
    const size_t before = m_bytes.size();
    Serializer::ObjectToBytes(m_assetManager, m_bytes, object, m_fileIndex);
    m_entries.push_back({localId, record->getName().getHash(), int32_t(m_bytes.size() - before)});
}

void SerializedFile::writeHeader() {
    std::vector<unsigned char> head(kBinaryMagic, kBinaryMagic + kBinaryMagicSize);
    putInt32(head, 2);
    putInt32(head, int32_t(m_entries.size()));
    putInt32(head, 0);
    head.insert(head.end(), m_reserved, m_reserved + kReservedSize);
    for (const Entry& e : m_entries) {
        putInt32(head, e.localId);
        putInt32(head, int32_t(e.typeHash));
        putInt32(head, e.size);
    }
    m_writer->Serialize(head.data(), int64_t(head.size()));
}

void SerializedFile::flushBytes() {
    if (!m_writer || m_isText) return;
    writeHeader();
    if (!m_bytes.empty()) m_writer->Serialize(m_bytes.data(), int64_t(m_bytes.size()));
}

void SerializedFile::close() {
    if (m_reader) {
        m_reader->Close();
        m_reader = nullptr;
    }
    if (m_writer) {
        m_writer->Flush();
        m_writer->Close();
        m_writer = nullptr;
        m_entries.clear();
        m_bytes.clear();
    }
}

}  // namespace LustrinEngine
