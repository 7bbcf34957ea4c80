#include "class_loader.h"

#include <map>
#include <mutex>

#include "java_support.h"

namespace Rvk10::Utils::Java {

namespace {

struct ClassCache {
    std::mutex mutex;
    std::map<std::string, jclass> classes;
};

ClassCache &classCache()
{
    static ClassCache *cache = new ClassCache();
    return *cache;
}

}

jclass ClassLoader::load(const std::string &name, bool clearException)
{
    JNIEnv *env = jniEnv();
    if (!env)
        return nullptr;
    ClassCache &cache = classCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.classes.count(name))
        if (jclass found = env->FindClass(name.c_str())) {
            cache.classes[name] = static_cast<jclass>(env->NewGlobalRef(found));
            env->DeleteLocalRef(found);
        }
    if (clearException)
        env->ExceptionClear();
    const auto entry = cache.classes.find(name);
    return entry == cache.classes.end() ? nullptr : static_cast<jclass>(env->NewLocalRef(entry->second));
}

void ClassLoader::set(const std::string &name, jclass cls)
{
    JNIEnv *env = jniEnv();
    ClassCache &cache = classCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (env && cls && !cache.classes.count(name))
        cache.classes[name] = static_cast<jclass>(env->NewGlobalRef(cls));
}

}
