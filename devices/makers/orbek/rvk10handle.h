#pragma once

#include <QString>

namespace Kkt {

// One handle of the first driver library (rvk10), held for the life of its
// owner, and the library's version text. Without the library in the build
// the handle is empty and the version reads "не подключена".
class Rvk10Handle
{
public:
    Rvk10Handle();
    ~Rvk10Handle();
    Rvk10Handle(const Rvk10Handle&) = delete;
    Rvk10Handle& operator=(const Rvk10Handle&) = delete;

    static QString version();

private:
    void* m_handle = nullptr;
};

} // namespace Kkt
