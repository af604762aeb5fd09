#include "vision/core/ModelPackage.h"

#include "vision/core/Package.h"
#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace package {

ModelPackage::ModelPackage(const std::string& auth_code) : m_package(new Package()) {
    if (m_package->set_auth_code(auth_code) != 0) {
        VorpaLog("ModelPackage init with auth_code fails, please checking the auth_code your provide\n");
        m_package.reset();
    }
}

ModelPackage::~ModelPackage() { Release(); }

int ModelPackage::InitFromPath(const std::string& path) {
    if (!m_package) {
        VorpaLog("Model package is not inited yet! please init first\n");
        return -1;
    }
    if (!m_package->has_package_key()) {
        VorpaLog("Model is not init yet! please init first!\n");
        return -2;
    }
    return m_package->unpack(path);
}

int ModelPackage::InitFromBuf(const char* data, int len) {
    if (!m_package) {
        VorpaLog("Model Package is not inited yet! please init first\n");
        return -1;
    }
    return m_package->unpack(data, len);
}

int ModelPackage::GetVersion(std::string& out) {
    if (!m_package) {
        VorpaLog("Model Package is not inited yet! please init first!\n");
        return -1;
    }
    out = m_package->version();
    return 0;
}

int ModelPackage::Extract(const std::string& name, std::map<std::string, std::string>& out) {
    if (!m_package) {
        VorpaLog("Model Package is not inited yet! please init first\n");
        return -1;
    }
    out.clear();
    return m_package->extract(name, out);
}

int ModelPackage::Extract(std::map<std::string, float>& out) {
    if (!m_package) {
        VorpaLog("Model Package is not inited yet! please init first\n");
        return -1;
    }
    out = m_package->get_float_configs();
    return 0;
}

int ModelPackage::Extract(std::map<std::string, int>& out) {
    if (!m_package) {
        VorpaLog("Model Package is not inited yet!, please init first\n");
        return -1;
    }
    out = m_package->get_int_configs();
    return 0;
}

int ModelPackage::Release() {
    m_package.reset();
    return 0;
}

}  // namespace package
}  // namespace vorpa
