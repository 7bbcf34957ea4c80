#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class AppEnv;

// The part of the environment the screens bind to, as notifying properties.
// Each property follows its environment variable (updated on the GUI thread,
// whichever thread changed the variable). A write from QML changes only this
// mirror, until the variable changes next.
class QmlAppEnv : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString domain READ domain WRITE setDomain NOTIFY domainChanged)
    Q_PROPERTY(bool isGeneralShiftOpened READ isGeneralShiftOpened WRITE setIsGeneralShiftOpened
                   NOTIFY isGeneralShiftOpenedChanged)
    Q_PROPERTY(bool isOnline READ isOnline WRITE setIsOnline NOTIFY isOnlineChanged)
    Q_PROPERTY(qint64 lastUpdate READ lastUpdate WRITE setLastUpdate NOTIFY lastUpdateChanged)
    // The cloud icon's state in words: {"errorsInRow", "failingSince",
    // "offlineSince" (Unix seconds, 0: none), "lastError"}.
    Q_PROPERTY(QVariantMap cloudState READ cloudState NOTIFY cloudStateChanged)
    Q_PROPERTY(QString userRoleName READ userRoleName WRITE setUserRoleName NOTIFY userRoleNameChanged)
    Q_PROPERTY(QString userFirstname READ userFirstname WRITE setUserFirstname NOTIFY userFirstnameChanged)
    Q_PROPERTY(QString userLastname READ userLastname WRITE setUserLastname NOTIFY userLastnameChanged)
    Q_PROPERTY(bool isFullscreen READ isFullscreen WRITE setIsFullscreen NOTIFY isFullscreenChanged)
    Q_PROPERTY(bool useVirtualKeyboard READ useVirtualKeyboard WRITE setUseVirtualKeyboard
                   NOTIFY useVirtualKeyboardChanged)
public:
    explicit QmlAppEnv(AppEnv* env, QObject* parent = nullptr);
    ~QmlAppEnv() override;

    QString domain() const { return m_domain; }
    bool isGeneralShiftOpened() const { return m_isGeneralShiftOpened; }
    bool isOnline() const { return m_isOnline; }
    qint64 lastUpdate() const { return m_lastUpdate; }
    QVariantMap cloudState() const { return m_cloudState; }
    QString userRoleName() const { return m_userRoleName; }
    QString userFirstname() const { return m_userFirstname; }
    QString userLastname() const { return m_userLastname; }
    bool isFullscreen() const { return m_isFullscreen; }
    bool useVirtualKeyboard() const { return m_useVirtualKeyboard; }

    void setDomain(const QString& value);
    void setIsGeneralShiftOpened(bool value);
    void setIsOnline(bool value);
    void setLastUpdate(qint64 value);
    void setUserRoleName(const QString& value);
    void setUserFirstname(const QString& value);
    void setUserLastname(const QString& value);
    void setIsFullscreen(bool value);
    void setUseVirtualKeyboard(bool value);

signals:
    void domainChanged();
    void isGeneralShiftOpenedChanged();
    void isOnlineChanged();
    void lastUpdateChanged();
    void cloudStateChanged();
    void userRoleNameChanged();
    void userFirstnameChanged();
    void userLastnameChanged();
    void isFullscreenChanged();
    void useVirtualKeyboardChanged();

private:
    void takeCloudState();

private slots:
    // Takes the signed-in user's names and role from the user list.
    void invalidateUser();

private:
    AppEnv* m_env;
    QString m_domain;
    bool m_isGeneralShiftOpened = false;
    bool m_isOnline = true;
    qint64 m_lastUpdate = 0;
    QVariantMap m_cloudState;
    QString m_userRoleName;
    QString m_userFirstname;
    QString m_userLastname;
    bool m_isFullscreen = false;
    bool m_useVirtualKeyboard = false;
};
