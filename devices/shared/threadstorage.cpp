#include "devices/shared/threadstorage.h"

#include <QNetworkAccessManager>
#include <QThread>
#include <QThreadStorage>

namespace KktPrintingShared {

namespace {
bool g_storageDestroyed = false;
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
