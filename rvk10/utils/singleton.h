#pragma once

namespace Rvk10::Utils {

// One instance per process, made on first use.
template<typename T>
class Singleton {
public:
    static T *instance()
    {
        static T object;
        return &object;
    }
    virtual ~Singleton() = default;
};

}
