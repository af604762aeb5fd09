#pragma once
// WDJJson: a read-only, navigable view of a cJSON tree.  Each visited member
// or element gets one cached child view (misses are cached too), so parsers
// can chain lookups by name and index without handling cJSON pointers.
// Child views live as long as their parent; only the root made by parse()
// owns (and deletes) the tree.  Lookups mutate the caches: one thread at a time.

#include <memory>
#include <string>
#include <unordered_map>

struct cJSON;

namespace VRC {

class WDJJson {
public:
    WDJJson(cJSON* node, bool owner);
    ~WDJJson();
    WDJJson(const WDJJson&) = delete;
    WDJJson& operator=(const WDJJson&) = delete;

    // Null when the text does not parse.
    static std::unique_ptr<WDJJson> parse(const char* text);

    // The member of that name (case-insensitive, as cJSON looks it up), or null.
    WDJJson* get(const std::string& name);
    WDJJson* operator[](const std::string& name) { return get(name); }
    WDJJson* operator[](const char* name) { return get(name ? std::string(name) : std::string()); }
    // The element (or member) at that position, or null.
    WDJJson* operator[](int index);

    int getChildNum() const;
    const std::string& name() const { return m_name; }
    cJSON* node() const { return m_node; }

    bool isNumber() const;
    bool isString() const;
    bool isBool() const;
    bool isArray() const;
    bool isObject() const;

    int toInt() const;
    float toFloat() const;
    double toDouble() const;
    const char* toString() const;
    bool toBool() const;

private:
    WDJJson* addChild(const std::string& name, cJSON* node);

    std::unordered_map<std::string, std::unique_ptr<WDJJson>> m_children;
    std::unordered_map<int, std::string> m_indexNames;
    cJSON* m_node;
    bool m_owner;
    std::string m_name;
};

}  // namespace VRC
