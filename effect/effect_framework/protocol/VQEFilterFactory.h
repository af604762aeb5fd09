#pragma once
// Filters by type name.  Every feature type registers its filter constructor
// once per process; the first registration of a name stays.  Creation and
// registration are serialised, since effect instances start on any thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace VQE {

class VQEFilter;

class VQEFilterFactory {
public:
    using Constructor = std::function<VQEFilter*()>;

    static void registerFilter(const char* name, Constructor constructor);
    static void registerFilter(const std::string& name, Constructor constructor);
    // A new filter the caller owns, or null for an unknown name.
    static VQEFilter* createFilter(const std::string& name);

private:
    static std::unique_ptr<std::map<std::string, Constructor>> s_registration;
    static std::mutex s_registrationMutex;
};

}  // namespace VQE
