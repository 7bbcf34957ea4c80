#pragma once

#include "pages/ipage.h"

#include <QHash>
#include <QJsonArray>
#include <QString>

class ISyncDBService;
class ILocalSyncDbService;

// The sign-in and loading screen: what the first synchronisation is loading,
// the venue and terminal, the support contact, the version and the network
// addresses of the device.
class AuthPage : public IPage
{
    Q_OBJECT
    Q_PROPERTY(QString loadingStatus READ loadingStatus NOTIFY loadingStatusChanged)
    Q_PROPERTY(int countUnsyncEntity READ countUnsyncEntity NOTIFY countUnsyncEntityChanged)
    Q_PROPERTY(QString logo READ logo NOTIFY infoChanged)
    Q_PROPERTY(QString pointName READ pointName NOTIFY infoChanged)
    Q_PROPERTY(QString terminalName READ terminalName NOTIFY infoChanged)
    Q_PROPERTY(QString domain READ domain NOTIFY infoChanged)
    Q_PROPERTY(QString partner READ partner NOTIFY infoChanged)
    Q_PROPERTY(QString email READ email NOTIFY infoChanged)
    Q_PROPERTY(QString supportPhone READ supportPhone NOTIFY infoChanged)
    Q_PROPERTY(QJsonArray networkInfo READ networkInfo NOTIFY networkInfoChanged)
    Q_PROPERTY(QString shortVersionString READ shortVersionString NOTIFY shortVersionStringChanged)
    Q_PROPERTY(QString longVersionString READ longVersionString NOTIFY longVersionStringChanged)
    Q_PROPERTY(int lvlPushLog READ lvlPushLog NOTIFY infoChanged)
    Q_PROPERTY(bool useHttps READ useHttps NOTIFY infoChanged)
    Q_PROPERTY(bool ignoreSslErrors READ ignoreSslErrors NOTIFY infoChanged)
public:
    AuthPage(AppEnv* env, ISyncDBService* syncDBService, ILocalSyncDbService* localSyncDBService,
             QObject* parent = nullptr);
    ~AuthPage() override;

    QString loadingStatus() const { return m_loadingStatus; }
    int countUnsyncEntity() const;
    // The configuration values are read from the current sections each time.
    QString logo() const;
    QString pointName() const;
    QString terminalName() const;
    QString domain() const;
    QString partner() const;
    QString email() const;
    QString supportPhone() const;
    QJsonArray networkInfo() const { return m_networkInfo; }
    QString shortVersionString() const { return m_shortVersionString; }
    QString longVersionString() const { return m_longVersionString; }
    int lvlPushLog() const;
    bool useHttps() const;
    bool ignoreSslErrors() const;

    // "2.0.0-174-stable"; for the "stable" channel the short text is the version alone.
    static QString longVersion(const QString& version, const QString& code, const QString& channel);
    static QString shortVersion(const QString& version, const QString& code, const QString& channel);

    // Whether `code` opens the service menu today. The expected code is
    // never handed out.
    Q_INVOKABLE bool checkServiceCode(const QString& code) const;

public slots:
    void enabled() override;
    void disabled() override;

signals:
    void loadingStatusChanged();
    void countUnsyncEntityChanged();
    void infoChanged();
    void networkInfoChanged();
    void shortVersionStringChanged();
    void longVersionStringChanged();

private slots:
    void onTableSyncing(const QString& table);

private:
    ISyncDBService* m_syncDBService;
    ILocalSyncDbService* m_localSyncDBService;
    QHash<QString, QString> m_loadingTexts;
    QString m_loadingStatus;
    QJsonArray m_networkInfo;
    QString m_shortVersionString;
    QString m_longVersionString;
};
