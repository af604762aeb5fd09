#pragma once
// The asset archive library: byte streams over files, the tagged value, the
// asset and record base classes and the save/load-by-path protocol shared by
// every archive file. It depends on the C standard file functions only, so the
// main engine's importers can use it as it stands.
//
// Ownership: streams, handles and assets are reference counted from 1; the
// creator ends its reference with Release. A stream belongs to one thread.
//
// Failure: the stream layer logs and carries on (a failed read leaves the
// destination unchanged). Archive files are outside input, so readers bound
// every count and length by the bytes that remain and mark the archive as
// failed instead of allocating for data the file cannot hold; a Load then
// answers false.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace YM {

class YMRef {
public:
    YMRef() = default;
    YMRef(const YMRef&) : m_refCount(1) {}
    YMRef& operator=(const YMRef&) { return *this; }
    virtual void DeleteThis();
    virtual ~YMRef() = default;
    void AddRef() { ++m_refCount; }
    void Release();
    int32_t RefCount() const { return m_refCount; }

private:
    int32_t m_refCount = 1;
};

// Process-wide singletons of the library (file system, logger, asset system).
template <class T>
class YMSingleton {
public:
    static T& Instance() {
        static T instance;
        return instance;
    }
};

class LogSystem {
public:
    enum Level : unsigned { Debug = 0, Info = 1, Warn = 2, Error = 3 };
    static void OutputToConsole(unsigned level, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // Every formatted message (without colour and label) is also handed to the
    // listener, so tools and tests can see what the library reported.
    using Listener = void (*)(unsigned level, const char* message, void* user);
    static void SetListener(Listener listener, void* user);
};

class Archive : public YMRef {
public:
    virtual uint64_t Size() = 0;
    virtual uint64_t Tell() = 0;
    virtual void Seek(uint64_t position) = 0;
    virtual void Close() = 0;
    // Moves bytes in the stream's direction: a reader fills data, a writer
    // writes it.
    virtual void Serialize(void* data, uint64_t length) = 0;
    virtual void Flush() = 0;
    virtual bool IsLoading() const = 0;

    // Bytes between the position and the end (readers); writers answer the
    // largest value, since they can always take more.
    uint64_t Remaining();
    // Marks the stream as holding data that cannot be trusted (a count beyond
    // the file, nesting too deep) or a write that failed.
    void SetError() { m_error = true; }
    bool IsError() const { return m_error; }

private:
    bool m_error = false;
};

class FileHandle : public YMRef {
public:
    virtual uint64_t Tell() = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual bool InvSeek(uint64_t fromEnd) = 0;
    virtual bool Read(void* data, uint64_t length) = 0;
    virtual bool Write(const void* data, uint64_t length) = 0;
    uint64_t Size();
};

class FileHandleGeneric : public FileHandle {
public:
    explicit FileHandleGeneric(std::FILE* file) : m_file(file) {}
    ~FileHandleGeneric() override;
    uint64_t Tell() override;
    bool Seek(uint64_t position) override;
    bool InvSeek(uint64_t fromEnd) override;
    bool Read(void* data, uint64_t length) override;
    bool Write(const void* data, uint64_t length) override;

private:
    std::FILE* m_file;
};

class FileReader : public Archive {
public:
    static constexpr uint64_t WINDOW = 2048;
    FileReader(const char* fileName, FileHandle* handle, uint64_t fileSize);
    ~FileReader() override;
    uint64_t Size() override { return m_fileSize; }
    uint64_t Tell() override { return m_position; }
    void Seek(uint64_t position) override;
    void Close() override;
    void Serialize(void* data, uint64_t length) override;
    void Flush() override {}
    bool IsLoading() const override { return true; }

    // How many times the handle was read (a seek inside the window reads nothing).
    uint64_t HandleReads() const { return m_handleReads; }

private:
    bool InternalPrecache();

    std::string m_fileName;
    FileHandle* m_handle;
    uint64_t m_fileSize;
    uint64_t m_position = 0;
    uint64_t m_windowBase = 0;
    uint64_t m_windowCount = 0;
    uint64_t m_handleReads = 0;
    uint8_t m_window[WINDOW];
};

class FileWriter : public Archive {
public:
    static constexpr uint64_t BUFFER = 2048;
    FileWriter(const char* fileName, FileHandle* handle, uint64_t startPosition);
    ~FileWriter() override;
    uint64_t Size() override;
    uint64_t Tell() override { return m_position; }
    void Seek(uint64_t position) override;
    void Close() override;
    void Serialize(void* data, uint64_t length) override;
    void Flush() override;
    bool IsLoading() const override { return false; }

private:
    std::string m_fileName;
    FileHandle* m_handle;
    uint64_t m_position;
    uint64_t m_buffered = 0;
    uint8_t m_buffer[BUFFER];
};

class FileSystem {
public:
    enum Flags : int { BINARY = 1, APPEND = 2 };
    static FileReader* CreateFileReader(const char* path);
    static FileWriter* CreateFileWriter(const char* path, int flags);
    static std::string FormatDir(const char* path);
};

// The format version of the asset being read or written; the nesting depth is
// the reader's guard against files that would overflow the stack.
class AContext {
public:
    static constexpr uint32_t MAX_DEPTH = 256;
    uint32_t version = 0;
    uint32_t depth = 0;

    static void WriteFileHeader(Archive& ar, const char* tag);
    static bool CheckFileHeader(Archive& ar, const char* tag);
    // Enters one nesting level; false (and the archive marked failed) past MAX_DEPTH.
    bool Enter(Archive& ar, const char* what);
    void Leave() { --depth; }
};

class ACooking {
public:
    virtual ~ACooking() = default;
    virtual uint64_t GetMemoryUsage() const = 0;
    virtual void Serialize(Archive& ar, AContext& ctx) const = 0;
    virtual void Deserialize(Archive& ar, AContext& ctx) = 0;
};

class AValue : public ACooking {
public:
    enum enValueType : uint32_t {
        Null = 0, UInt64 = 1, Int64 = 2, Number = 3, String = 4,
        UInt32 = 5, Int32 = 6, Bool = 7, Object = 8, Array = 9
    };
    using Member = std::pair<std::string, AValue>;
    using Members = std::vector<Member>;
    using Elements = std::vector<AValue>;

    AValue() = default;
    AValue(const std::string& text);  // NOLINT: a string value, as the format's users expect
    AValue(const AValue& other);
    AValue(AValue&& other) noexcept;
    AValue& operator=(const AValue& other);
    AValue& operator=(AValue&& other) noexcept;
    ~AValue() override;

    enValueType GetType() const { return m_type; }
    bool IsNull() const { return m_type == Null; }
    // Tags 1, 2, 3, 5 and 6: the ones GetNumber and GetInteger convert.
    bool IsNumeric() const {
        return m_type == UInt64 || m_type == Int64 || m_type == Number || m_type == UInt32 || m_type == Int32;
    }
    void ChangeType(enValueType type);
    void SetString(const char* text);
    void SetBool(bool value);
    void SetDouble(double value);
    void SetUInt64(uint64_t value);
    void SetInt64(int64_t value);
    void SetUInt32(uint32_t value);
    void SetInt32(int32_t value);
    void SetMember(const std::string& key, const AValue& value);
    void SetMember(const std::string& key, AValue&& value);
    void Push(const AValue& value);
    void Push(AValue&& value);

    const AValue* Find(const char* key) const;
    float GetNumber() const;
    int32_t GetInteger() const;
    // The raw payload of the tag it names (0, "" or empty for any other tag).
    const char* GetString() const;
    bool GetBool() const;
    double GetDouble() const;
    uint64_t GetUInt64() const;
    const Members& GetMembers() const;
    const Elements& GetElements() const;

    uint64_t GetMemoryUsage() const override;
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;

private:
    void Free();
    void CopyFrom(const AValue& other);

    enValueType m_type = Null;
    union {
        uint64_t u64;
        int64_t i64;
        double f64;
        uint32_t u32;
        int32_t i32;
        bool b;
        char* str;
        Members* obj;
        Elements* arr;
    } m_payload{};
};

enum enAssetType : uint32_t {
    AT_MODEL = 1, AT_ANIMATION = 2, AT_MATERIAL = 3, AT_EXJSON = 4,
    AT_RAW_PNG = 6, AT_RAW_JPEG = 7, AT_RAW_RGBE = 8,
    AT_PHYSICS_MESH = 9, AT_PHYSICS_MATERIAL = 10
};

class AAsset : public YMRef {
public:
    std::string path;  // as given to the loader, without extension

    virtual uint32_t GetType() const = 0;
    virtual bool IsValid() const = 0;
    virtual uint64_t GetMemoryUsage() const = 0;
    virtual bool Save(const char* path);
    virtual bool Save(Archive& ar) = 0;
    virtual bool Load(const char* path);
    virtual bool Load(Archive& ar) = 0;

protected:
    // Class name for messages ("AModel") and file extension (".ymmod").
    virtual const char* ClassName() const = 0;
    virtual const char* Extension() const = 0;
    // Ends a Load: a stream that announced more than it holds fails it.
    bool FinishLoad(Archive& ar);
};

// ---- Field helpers shared by the record readers and writers -----------------
// Fields are little-endian on disk; the engine runs on little-endian hosts only.
namespace io {
template <class T>
inline void Put(Archive& ar, T value) { ar.Serialize(&value, sizeof(T)); }
template <class T>
inline T Get(Archive& ar) {
    T value{};
    ar.Serialize(&value, sizeof(T));
    return value;
}
void PutBytes(Archive& ar, const void* data, uint64_t length);
void GetBytes(Archive& ar, void* data, uint64_t length);
// Reads a u32 count whose items need at least minBytesEach bytes each; a count
// the remaining bytes cannot hold marks the archive failed and gives 0.
uint32_t GetCount(Archive& ar, uint64_t minBytesEach, const char* what);
void PutString(Archive& ar, const std::string& text);
std::string GetString(Archive& ar);

template <class T>
inline void PutArray(Archive& ar, const std::vector<T>& items) {
    Put<uint32_t>(ar, static_cast<uint32_t>(items.size()));
    PutBytes(ar, items.data(), items.size() * sizeof(T));
}
template <class T>
inline void GetArray(Archive& ar, std::vector<T>& items, const char* what) {
    items.clear();
    uint32_t n = GetCount(ar, sizeof(T), what);
    items.resize(n);
    GetBytes(ar, items.data(), uint64_t(n) * sizeof(T));
}
template <class R>
inline void PutRecords(Archive& ar, AContext& ctx, const std::vector<R>& items) {
    Put<uint32_t>(ar, static_cast<uint32_t>(items.size()));
    for (const R& r : items) r.Serialize(ar, ctx);
}
template <class R>
inline void GetRecords(Archive& ar, AContext& ctx, std::vector<R>& items, uint64_t minBytesEach,
                       const char* what) {
    items.clear();
    uint32_t n = GetCount(ar, minBytesEach, what);
    items.resize(n);
    for (R& r : items) {
        if (ar.IsError()) break;
        r.Deserialize(ar, ctx);
    }
}
template <class R>
inline uint64_t RecordsUsage(const std::vector<R>& items) {
    uint64_t total = items.capacity() * sizeof(R);
    for (const R& r : items) total += r.GetMemoryUsage() - sizeof(R);
    return total;
}
}  // namespace io

}  // namespace YM
