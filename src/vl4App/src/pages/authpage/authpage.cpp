#include "pages/authpage/authpage.h"

#include "pages/authpage/serviceaccesscode.h"

#include <QDate>

#include "appcore/appenv.h"
#include "services/syncdb/ilocalsyncdbservice.h"
#include "services/syncdb/isyncdbservice.h"
#include "utils/networkutils.h"

AuthPage::AuthPage(AppEnv* env, ISyncDBService* syncDBService, ILocalSyncDbService* localSyncDBService,
                   QObject* parent)
    : IPage(env, parent), m_syncDBService(syncDBService), m_localSyncDBService(localSyncDBService)
{
    m_loadingTexts = {
        {QStringLiteral("config"), tr("Обновление настроек")},
        {QStringLiteral("user_general"), tr("Обновление пользователей")},
        {QStringLiteral("shift"), tr("Обновление смен")},
        {QStringLiteral("menu"), tr("Обновление меню")},
        // These two stay Russian in every language.
        {QStringLiteral("department"), QStringLiteral("Обновление цехов")},
        {QStringLiteral("receipt"), QStringLiteral("Обновление чеков")},
        {QStringLiteral("receipt_item"), tr("Обновление позиций заказов")},
        {QStringLiteral("hall"), tr("Обновление залов")},
        {QStringLiteral("table"), tr("Обновление столов")},
        {QStringLiteral("order"), tr("Обновление заказов")},
    };

    m_networkInfo = networkInterfacesJson();

    const QString version = env->versionName.value();
    const QString code = env->versionCode.value();
    const QString channel = env->releaseChannel.value();
    m_longVersionString = longVersion(version, code, channel);
    m_shortVersionString = shortVersion(version, code, channel);

    // The sync service reports from pool threads; the text is written here,
    // on the page's thread.
    if (m_syncDBService)
        connect(m_syncDBService, &ISyncDBService::tableSyncing, this, &AuthPage::onTableSyncing);

    connect(&env->commonConfig, &PrivateEnvVariable::changed, this, &AuthPage::infoChanged);
    connect(&env->terminalConfig, &PrivateEnvVariable::changed, this, &AuthPage::infoChanged);
    connect(&env->logConfig, &PrivateEnvVariable::changed, this, &AuthPage::infoChanged);
    connect(&env->pointConfig, &PrivateEnvVariable::changed, this, &AuthPage::infoChanged);
    connect(&env->supportMode, &PrivateEnvVariable::changed, this, &AuthPage::infoChanged);
    connect(&env->useHttps, &PrivateEnvVariable::changed, this, &AuthPage::infoChanged);
    connect(&env->ignoreSslError, &PrivateEnvVariable::changed, this, &AuthPage::infoChanged);

    // The outbox's count changes with every row written, sent or given up
    // (not only with the rows it announces to the other terminals); the
    // model tells each change by a reset on its own thread.
    connect(&env->syncModel, &QAbstractItemModel::modelReset, this, &AuthPage::countUnsyncEntityChanged);
}

AuthPage::~AuthPage() = default;

bool AuthPage::checkServiceCode(const QString& code) const
{
    return ServiceAccessCode::matches(code, QDate::currentDate());
}

QString AuthPage::longVersion(const QString& version, const QString& code, const QString& channel)
{
    return QStringLiteral("%1-%2-%3").arg(version, code, channel);
}

QString AuthPage::shortVersion(const QString& version, const QString& code, const QString& channel)
{
    if (channel == QLatin1String("stable"))
        return QStringLiteral("%1").arg(version);
    return longVersion(version, code, channel);
}

void AuthPage::onTableSyncing(const QString& table)
{
    m_loadingStatus = m_loadingTexts.value(table);
    emit loadingStatusChanged();
}

int AuthPage::countUnsyncEntity() const
{
    return env()->syncModel.rowCount();
}

QString AuthPage::logo() const
{
    return env()->commonConfig.value().logo;
}

QString AuthPage::pointName() const
{
    return env()->pointConfig.value().pointName;
}

QString AuthPage::terminalName() const
{
    if (env()->supportMode.value())
        return QStringLiteral("#support");
    return env()->terminalConfig.value().terminalName;
}

QString AuthPage::domain() const
{
    return env()->domain.value();
}

QString AuthPage::partner() const
{
    return env()->commonConfig.value().partner_name;
}

QString AuthPage::email() const
{
    return env()->commonConfig.value().partner_email;
}

QString AuthPage::supportPhone() const
{
    return env()->commonConfig.value().support_phone;
}

int AuthPage::lvlPushLog() const
{
    return env()->logConfig.value().push_lvl;
}

bool AuthPage::useHttps() const
{
    return env()->useHttps.value();
}

bool AuthPage::ignoreSslErrors() const
{
    return env()->ignoreSslError.value();
}

void AuthPage::enabled() {}

void AuthPage::disabled() {}
