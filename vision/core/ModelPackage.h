#pragma once
// The handle through which a module opens its model package: constructed
// with the module's 48-character auth code, read once from a file or from
// memory, then asked for one named model at a time.  Every call on a handle
// whose auth code was refused (or after Release) logs and answers -1.

#include <map>
#include <memory>
#include <string>

namespace vorpa {
namespace package {

class Package;

class ModelPackage {
public:
    explicit ModelPackage(const std::string& auth_code);
    ~ModelPackage();
    ModelPackage(const ModelPackage&) = delete;
    ModelPackage& operator=(const ModelPackage&) = delete;

    int InitFromPath(const std::string& path);
    int InitFromBuf(const char* data, int len);
    int GetVersion(std::string& out);
    // "config" and "weight" of the named model.
    int Extract(const std::string& name, std::map<std::string, std::string>& out);
    int Extract(std::map<std::string, float>& out);
    int Extract(std::map<std::string, int>& out);
    int Release();

private:
    std::unique_ptr<Package> m_package;
};

}  // namespace package
}  // namespace vorpa
