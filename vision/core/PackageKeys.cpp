#include "vision/core/PackageKeys.h"

#include <mutex>

namespace vorpa {
namespace package {
namespace {

struct Row {
    std::string name;
    std::string key;
};

std::vector<Row> builtInRows() {
    return {
#include "vision/core/PackageKeysTable.inc"
    };
}

struct Table {
    std::mutex mutex;
    std::vector<Row> rows = builtInRows();
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

std::string packageKey(const std::string& name) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const Row& row : t.rows) {
        if (row.name == name) return row.key;
    }
    return std::string();
}

int setPackageKey(const std::string& name, const std::string& key) {
    if (name.empty() || key.size() != PACKAGE_KEY_LENGTH) return -1;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (Row& row : t.rows) {
        if (row.name == name) {
            row.key = key;
            return 0;
        }
    }
    t.rows.push_back(Row{name, key});
    return 0;
}

std::vector<std::string> packageKeyNames() {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::vector<std::string> names;
    for (const Row& row : t.rows) names.push_back(row.name);
    return names;
}

}  // namespace package
}  // namespace vorpa
