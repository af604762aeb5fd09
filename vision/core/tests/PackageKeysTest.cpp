#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "vision/core/PackageKeys.h"

namespace vorpa {
namespace {

using namespace package;

TEST(PackageKeys, BuiltInRowsAreDistinct48CharacterKeys) {
    const std::vector<std::string> names = packageKeyNames();
    for (const char* row : {"hand.detect", "hand.kp3d", "skeleton", "foot", "nail.seg"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), row), names.end()) << row;
    }
    std::set<std::string> seen;
    for (const std::string& name : names) {
        const std::string key = packageKey(name);
        EXPECT_EQ(key.size(), PACKAGE_KEY_LENGTH) << name;
        for (char c : key) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
        EXPECT_TRUE(seen.insert(key).second) << name << " repeats a key";
    }
    EXPECT_EQ(packageKey("no.such.row"), "");
}

TEST(PackageKeys, HostsReplaceAndAddRows) {
    const std::string original = packageKey("foot");
    const std::string other(48, 'Q');
    EXPECT_EQ(setPackageKey("foot", other), 0);
    EXPECT_EQ(packageKey("foot"), other);
    EXPECT_EQ(setPackageKey("foot", original), 0);
    EXPECT_EQ(packageKey("foot"), original);

    EXPECT_EQ(setPackageKey("test.added", std::string(48, 'a')), 0);
    EXPECT_EQ(packageKey("test.added"), std::string(48, 'a'));
    EXPECT_EQ(setPackageKey("test.short", std::string(47, 'a')), -1);
    EXPECT_EQ(setPackageKey("", std::string(48, 'a')), -1);
    EXPECT_EQ(packageKey("test.short"), "");
}

}  // namespace
}  // namespace vorpa
