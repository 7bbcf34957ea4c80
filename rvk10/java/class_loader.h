#pragma once

#include <jni.h>
#include <string>

namespace Rvk10::Utils::Java {

// Java classes found once and kept by global references for the life of the process.
class ClassLoader {
public:
    // A new local reference to the named class (slashes, as "java/util/Date"), or null.
    static jclass load(const std::string &name, bool clearException);
    static void set(const std::string &name, jclass cls);
};

}
