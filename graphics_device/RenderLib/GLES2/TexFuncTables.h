#pragma once
// Wrapper functions of the built-in 2D texture lookups: each "_yFlip" wrapper
// takes a leading float flag and flips the lookup coordinate when the flag is
// above 0.5.  The texts are GLSL inserted into shader sources unchanged.

#include <string>
#include <vector>

namespace LustrinEngine {

struct Param {
    const char* type;
    const char* name;
};

struct Rule {
    const char* samplerSuffix;
    std::vector<const char*> uvTypes;
    std::vector<std::vector<Param>> paramLists;
};

struct TexFuncInfo {
    std::string flipName;
    std::string name;
    std::vector<std::string> decls;
    std::vector<std::string> defs;
};

using TexFuncTextGenerator = std::string (*)(const char* returnType, const char* name, const char* samplerType,
                                             const char* uvType, const std::vector<Param>& params);

std::string getDecl(const char* returnType, const char* name, const char* samplerType, const char* uvType,
                    const std::vector<Param>& params);
std::string getDef(const char* returnType, const char* name, const char* samplerType, const char* uvType,
                   const std::vector<Param>& params);
std::vector<std::string> genTextureFunc(const std::string& name, const std::vector<Rule>& rules,
                                        TexFuncTextGenerator generator, int version);
TexFuncInfo genTexFuncInfoVecDef(const std::string& name, const std::vector<Rule>& rules, int version);

std::vector<TexFuncInfo> getTexFuncInfos_100es();
std::vector<TexFuncInfo> getTexFuncInfos_300es();

}  // namespace LustrinEngine
