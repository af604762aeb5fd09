#include "effect/effect_framework/protocol/ParserFactory.h"

namespace VQE {

std::map<std::string, ParserFactory::Constructor> ParserFactory::s_parserRegistration;
std::mutex ParserFactory::s_mutex;

void ParserFactory::registerParser(const std::string& name, Constructor constructor) {
    if (!constructor) return;
    std::lock_guard<std::mutex> lock(s_mutex);
    s_parserRegistration.emplace(name, std::move(constructor));
}

ParserFactory::Constructor ParserFactory::replaceParser(const std::string& name, Constructor constructor) {
    std::lock_guard<std::mutex> lock(s_mutex);
    Constructor previous;
    auto it = s_parserRegistration.find(name);
    if (it != s_parserRegistration.end()) {
        previous = std::move(it->second);
        s_parserRegistration.erase(it);
    }
    if (constructor) s_parserRegistration.emplace(name, std::move(constructor));
    return previous;
}

BaseParser* ParserFactory::getParser(const std::string& name) {
    Constructor constructor;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        auto it = s_parserRegistration.find(name);
        if (it == s_parserRegistration.end()) return nullptr;
        constructor = it->second;
    }
    return constructor();
}

}  // namespace VQE
