#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

std::unique_ptr<std::map<std::string, VQEFilterFactory::Constructor>> VQEFilterFactory::s_registration;
std::mutex VQEFilterFactory::s_registrationMutex;

void VQEFilterFactory::registerFilter(const char* name, Constructor constructor) {
    registerFilter(std::string(name ? name : ""), std::move(constructor));
}

void VQEFilterFactory::registerFilter(const std::string& name, Constructor constructor) {
    if (!constructor) return;
    std::lock_guard<std::mutex> lock(s_registrationMutex);
    if (!s_registration) s_registration.reset(new std::map<std::string, Constructor>());
    s_registration->emplace(name, std::move(constructor));
}

VQEFilter* VQEFilterFactory::createFilter(const std::string& name) {
    Constructor constructor;
    {
        std::lock_guard<std::mutex> lock(s_registrationMutex);
        if (!s_registration) return nullptr;
        auto it = s_registration->find(name);
        if (it == s_registration->end()) return nullptr;
        constructor = it->second;
    }
    return constructor();
}

}  // namespace VQE
