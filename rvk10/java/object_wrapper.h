#pragma once

#include <jni.h>

#include "java_support.h"

namespace Rvk10::Utils::Java {

// Holds one global reference to a Java object for its own lifetime.
class ObjectWrapper {
public:
    explicit ObjectWrapper(jobject object) : m_object(object ? jniEnv()->NewGlobalRef(object) : nullptr) {}
    virtual ~ObjectWrapper()
    {
        if (m_object)
            jniEnv()->DeleteGlobalRef(m_object);
    }
    ObjectWrapper(const ObjectWrapper &) = delete;
    ObjectWrapper &operator=(const ObjectWrapper &) = delete;

    jobject object() const { return m_object; }
    jobject operator->() const { return m_object; }
    jobject operator*() const { return m_object; }

private:
    jobject m_object;
};

}
