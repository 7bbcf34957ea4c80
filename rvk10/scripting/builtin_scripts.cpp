#include "scripting/builtin_scripts.h"

#include <map>

namespace Rvk10::Scripts {

namespace {

using Registry = std::map<std::string, const char *>;

Registry makeRegistry(const BuiltinScript *rows)
{
    Registry registry;
    for (; rows->name; ++rows)
        registry.emplace(rows->name, rows->text);
    return registry;
}

std::string lookUp(const Registry &registry, const std::string &name)
{
    const auto found = registry.find(name);
    return found == registry.end() ? std::string() : std::string(found->second);
}

}

std::string getInternalJsonScript(const std::string &type)
{
    static const Registry registry = makeRegistry(builtinTaskScripts);
    return lookUp(registry, type);
}

std::string getInternalLibScript(const std::string &name)
{
    static const Registry registry = makeRegistry(builtinLibraryScripts);
    return lookUp(registry, name);
}

std::string getInternalExecScript(const std::string &name)
{
    static const Registry registry = makeRegistry(builtinExecScripts);
    return lookUp(registry, name);
}

}
