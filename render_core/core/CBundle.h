#pragma once
// CBundle: an ordered, string-keyed bag of typed values passed between the
// parts of the effect framework (per-frame facts, algorithm results and their
// handles, feature parameters, render-cache data) that converts to and from
// JSON.
//
// Design rules:
// - Keys are kept in byte-wise order; enumeration and JSON output follow it.
// - The bundle owns its values and copies deeply; handles are raw pointers
//   that are stored bit for bit and never owned.
// - Integers, floats, doubles and handles share one number kind (tag 2).
// - Getters check the stored kind: a key of another kind reads like a
//   missing key (false, 0, null; -1 for GetNonNegativeIntValue).
// - No locking, no logging; one thread at a time.
// - Setting a key that holds a value of the same kind updates that value in
//   place, and Clear keeps the values as empty slots that read as missing
//   keys, so a bundle cleared and refilled every frame allocates nothing once
//   its keys exist (a cleared slot keeps its storage until the key is set
//   with another kind, removed, or the bundle is assigned or destroyed).

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct cJSON;

namespace VRC {

class CBundle;

class CBundleValue {
public:
    enum Kind : int32_t {
        kNone = 0,
        kBool = 1,
        kNumber = 2,
        kString = 3,
        kBundle = 4,
        kFloatArray = 5,
        kDoubleArray = 6,
        kStringArray = 7,
        kBundleArray = 8,
    };

    CBundleValue() = default;
    virtual ~CBundleValue();
    CBundleValue(const CBundleValue&) = delete;
    CBundleValue& operator=(const CBundleValue&) = delete;

    // Each returns a new value owned by the caller, or null when memory runs out.
    static CBundleValue* CreatBool(bool value);
    static CBundleValue* CreatInt(int value);
    static CBundleValue* CreatFloat(float value);
    static CBundleValue* CreatDouble(double value);
    // Stores the 64 bits unchanged (handles use this).
    static CBundleValue* Creatulong(unsigned long value);
    // A handle that also names the kind of record it points at, so readers
    // can refuse an entry of another kind.  `typeTag` must outlive the value
    // (a string literal).
    static CBundleValue* CreatTypedHandle(uint64_t bits, const char* typeTag);
    static CBundleValue* CreatString(const std::string& value);
    static CBundleValue* CreatBundle(const CBundle& value);
    static CBundleValue* CreatFloatArray(const std::vector<float>& value);
    static CBundleValue* CreatDoubleArray(const std::vector<double>& value);
    static CBundleValue* CreatStringArray(const std::vector<std::string>& value);
    static CBundleValue* CreatBundleArray(const std::vector<CBundle>& value);

    static CBundleValue* Clone(const CBundleValue* value);
    static void Release(CBundleValue* value);

    // Null for items that have no bundle form (null, raw, empty or mixed arrays, ...).
    static CBundleValue* JsonToBundleValue(const cJSON* item);
    // Null for tag 0, a missing payload and empty arrays.
    static cJSON* BundleValueToJson(const CBundleValue* value);

    int32_t kind() const { return m_kind; }

    // Kind-checked reads: a value of another kind answers false, 0 or null.
    bool GetBool() const;
    int GetInt() const;
    uint64_t GetULong() const;
    // The type tag of a typed handle; null for every other value.
    const char* GetTypeTag() const;
    float GetFloat() const;
    double GetDouble() const;
    const std::string* GetString() const;
    const CBundle* GetBundle() const;
    const std::vector<float>* GetFloatArray() const;
    const std::vector<double>* GetDoubleArray() const;
    const std::vector<std::string>* GetStringArray() const;
    const std::vector<CBundle>* GetBundleArray() const;

private:
    friend class CBundle;  // updates a value of the same kind in place
    const void* payloadOf(int32_t kind) const { return m_kind == kind ? m_payload : nullptr; }
    static CBundleValue* make(int32_t kind, void* payload);

    int32_t m_kind = kNone;
    void* m_payload = nullptr;
    bool m_live = true;  // false: a slot its bundle cleared, kept for reuse
};

class CBundle {
public:
    CBundle() = default;
    CBundle(const CBundle& other);
    CBundle& operator=(const CBundle& other);
    ~CBundle();

    void Clear();
    void Remove(std::string_view key);
    bool ContainsKey(std::string_view key) const;
    // Appends every key, in key order, to the vector (which is not emptied first).
    void GetKeys(std::vector<std::string>& keys) const;
    // The stored kind (CBundleValue::Kind); 0 for a missing key.
    int GetType(std::string_view key) const;
    size_t Size() const { return m_liveCount; }

    void SetBool(std::string_view key, bool value);
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetDouble(std::string_view key, double value);
    void SetString(std::string_view key, const std::string& value);
    void SetBundle(std::string_view key, const CBundle& value);
    void SetFloatArray(std::string_view key, const std::vector<float>& value);
    // A braced list of values: no temporary vector.
    void SetFloatArray(std::string_view key, std::initializer_list<float> value);
    void SetDoubleArray(std::string_view key, const std::vector<double>& value);
    void SetDoubleArray(std::string_view key, std::initializer_list<double> value);
    void SetStringArray(std::string_view key, const std::vector<std::string>& value);
    void SetBundleArray(std::string_view key, const std::vector<CBundle>& value);
    void SetHandle(std::string_view key, void* handle);
    // A handle with the kind of record it points at (see CreatTypedHandle).
    void SetHandle(std::string_view key, void* handle, const char* typeTag);

    bool GetBool(std::string_view key) const;
    // Truncated toward zero, clamped to the int range, NaN gives 0.
    int GetInt(std::string_view key) const;
    // As GetInt; -1 when the key is missing or not a number.
    int GetNonNegativeIntValue(std::string_view key) const;
    float GetFloat(std::string_view key) const;
    double GetDouble(std::string_view key) const;
    void* GetHandle(std::string_view key) const;
    // The type tag stored with the handle under `key`; null when the key is
    // missing or was stored without one.
    const char* GetHandleType(std::string_view key) const;
    // Pointers into the bundle, valid until the key is set or removed or the
    // bundle is cleared, assigned or destroyed.
    const std::string* GetString(std::string_view key) const;
    const CBundle* GetBundle(std::string_view key) const;
    const std::vector<float>* GetFloatArray(std::string_view key) const;
    const std::vector<double>* GetDoubleArray(std::string_view key) const;
    const std::vector<std::string>* GetStringArray(std::string_view key) const;
    const std::vector<CBundle>* GetBundleArray(std::string_view key) const;

    // Merges an object's convertible members into the bundle (other keys keep
    // their values).  False, bundle unchanged, for null or a non-object.
    bool InitWithJsonObject(const cJSON* object);
    // Parses JSON text and replaces the content.  Empty or malformed text:
    // false, content kept.  A root that is not an object: false, bundle empty.
    bool InitWithString(const std::string& text);
    // A new cJSON object owned by the caller (cJSON_Delete); null on failure.
    cJSON* SerializeToJson() const;
    // Replaces out with the formatted JSON text; untouched on failure.
    void SerializeToString(std::string& out) const;

private:
    const CBundleValue* find(std::string_view key) const;
    void store(std::string_view key, CBundleValue* value);
    // True when the key holds a value of the kind: assign(payload) then
    // updated it in place (a failed assignment removes the key).
    template <class T, class Assign>
    bool updateInPlace(std::string_view key, int32_t kind, Assign&& assign);
    void setNumber(std::string_view key, uint64_t bits, const char* tag);

    void copyLive(const CBundle& other);
    void releaseAll();

    // Looked up by views: no key copies.  Holds cleared slots too (m_live
    // false), which read as missing keys.
    std::map<std::string, CBundleValue*, std::less<>> m_values;
    size_t m_liveCount = 0;
};

}  // namespace VRC
