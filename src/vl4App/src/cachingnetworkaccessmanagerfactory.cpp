#include "cachingnetworkaccessmanagerfactory.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QStandardPaths>

CachingNetworkAccessManagerFactory::CachingNetworkAccessManagerFactory() : m_directory(cacheDirectory()) {}

QString CachingNetworkAccessManagerFactory::cacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/network");
}

QNetworkAccessManager* CachingNetworkAccessManagerFactory::create(QObject* parent)
{
    auto* manager = new QNetworkAccessManager(parent);
    auto* cache = new QNetworkDiskCache(manager);
    cache->setMaximumCacheSize(MaximumCacheSize);
    cache->setCacheDirectory(m_directory);
    manager->setCache(cache); // the manager owns the cache from here on
    return manager;
}
