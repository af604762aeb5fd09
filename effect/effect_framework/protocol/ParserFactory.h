#pragma once
// Configuration parsers by feature type name; the first registration of a
// name stays.  Thread-safe.

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace VQE {

class BaseParser;

class ParserFactory {
public:
    using Constructor = std::function<BaseParser*()>;

    static void registerParser(const std::string& name, Constructor constructor);
    // Puts `constructor` in the place of the name's constructor and returns
    // the one it had (empty when the name was free); an empty constructor
    // frees the name.  For tests that stand a double in for a real type.
    static Constructor replaceParser(const std::string& name, Constructor constructor);
    // A new parser the caller owns, or null for an unknown name.
    static BaseParser* getParser(const std::string& name);

private:
    static std::map<std::string, Constructor> s_parserRegistration;
    static std::mutex s_mutex;
};

}  // namespace VQE
