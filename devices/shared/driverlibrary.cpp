#include "devices/shared/driverlibrary.h"

#include <QDebug>
#include <QObject>

#include <dlfcn.h>

namespace KktPrintingShared {

DriverLibrary::DriverLibrary(const char* fileName) : m_fileName(QString::fromUtf8(fileName))
{
    // Called from the program itself, so that its run path is searched.
    m_handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (m_handle)
        return;
    const char* error = dlerror();
    m_openError = error ? QString::fromLocal8Bit(error) : m_fileName;
    qWarning().noquote() << "[KKT] op=load-library status=error file=" + m_fileName << "msg=" + m_openError;
}

void* DriverLibrary::symbol(const char* name)
{
    if (!m_handle)
        return nullptr;
    dlerror();
    void* found = dlsym(m_handle, name);
    if (!found) {
        m_missing << QString::fromLatin1(name);
        qWarning().noquote() << "[KKT] op=load-library status=error file=" + m_fileName
                             << "msg=no function " + QString::fromLatin1(name);
    }
    return found;
}

QString DriverLibrary::reason() const
{
    if (!m_handle)
        return m_openError;
    if (!m_missing.isEmpty())
        return QStringLiteral("%1: no function %2").arg(m_fileName, m_missing.join(QStringLiteral(", ")));
    return {};
}

QString DriverLibrary::failureText() const
{
    return QObject::tr("Библиотека драйвера ККТ не загружена: %1").arg(reason());
}

} // namespace KktPrintingShared
