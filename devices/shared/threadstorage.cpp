#include "devices/shared/threadstorage.h"

#include <QNetworkAccessManager>
#include <QThread>
#include <QThreadStorage>

namespace KktPrintingShared {

namespace {
bool g_storageDestroyed = false;
// Deletes a thread's manager as the thread ends, on adopted threads too,
// where a deferred delete posted at the end is never run.
QThreadStorage<QNetworkAccessManager*> g_managers;
} // namespace

ThreadStorage* ThreadStorage::instance()
{
    static ThreadStorage storage;
    return g_storageDestroyed ? nullptr : &storage;
}

ThreadStorage::ThreadStorage() = default;

ThreadStorage::~ThreadStorage()
{
    g_storageDestroyed = true;
}

QNetworkAccessManager* ThreadStorage::networkManager()
{
    if (!g_managers.hasLocalData()) {
        auto* manager = new QNetworkAccessManager();
        g_managers.setLocalData(manager);
        QObject::connect(QThread::currentThread(), &QObject::destroyed, manager, &QObject::deleteLater);
    }
    return g_managers.localData();
}

} // namespace KktPrintingShared
