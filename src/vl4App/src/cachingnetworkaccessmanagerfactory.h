#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

// Gives every network access manager of the QML engine a disk cache of
// 20 MiB in the application's cache folder.
class CachingNetworkAccessManagerFactory : public QQmlNetworkAccessManagerFactory
{
public:
    static constexpr qint64 MaximumCacheSize = 20971520;

    CachingNetworkAccessManagerFactory();

    // The cache folder: the application's cache location + "/network".
    static QString cacheDirectory();

    QNetworkAccessManager* create(QObject* parent) override;

private:
    const QString m_directory;
};
