/*
 * Copies environment values into plain members that the screens read, and keeps those copies
 * current. The constructor takes the starting values and connects the variables' change signals to
 * handlers that run with the mirror as their context. A handler reads its variable afresh, stores
 * the value and emits the matching property signal. The user's names come from two sources, the
 * current user's id and the user list, so a change in either leads to the same lookup. Nothing
 * here writes back to the environment.
 */
#include "qmlappenv.h"

#include "appcore/appenv.h"
#include "utils/logmessage.h"

QmlAppEnv::QmlAppEnv(AppEnv* env, QObject* parent)
    : QObject(parent),
      m_env(env),
      m_domain(env->domain.value()),
      // The stored shift, as the environment holds it when the screens start.
      m_isGeneralShiftOpened(env->generalShift.value().isOpen()),
      m_isOnline(env->isOnline.value()),
      m_lastUpdate(env->lastUpdate.value()),
      m_isFullscreen(env->isFullscreen.value()),
      m_useVirtualKeyboard(env->useVirtualKeyboard.value())
{
    // Variables change on pool threads too; the copies are made here, on the
    // mirror's thread.
    connect(&env->domain, &PrivateEnvVariable::changed, this, [this] { setDomain(m_env->domain.value()); });
    // The handlers take no value from the signal but read the variable when they run. Two quick
    // changes from another thread can therefore give two notifications that both show the newer
    // value.
    connect(&env->generalShift, &PrivateEnvVariable::changed, this,
            [this] { setIsGeneralShiftOpened(m_env->generalShift.value().isOpen()); });
    connect(&env->lastUpdate, &PrivateEnvVariable::changed, this,
            [this] { setLastUpdate(m_env->lastUpdate.value()); });
    connect(&env->isOnline, &PrivateEnvVariable::changed, this, [this] { setIsOnline(m_env->isOnline.value()); });
    connect(&env->cloudState, &PrivateEnvVariable::changed, this, &QmlAppEnv::takeCloudState);
    // The initialiser list leaves the map empty, so it is filled here. Connecting before this
    // first read means that a change arriving between the two still reaches the mirror.
    takeCloudState();
    connect(&env->isFullscreen, &PrivateEnvVariable::changed, this,
            [this] { setIsFullscreen(m_env->isFullscreen.value()); });
    connect(&env->useVirtualKeyboard, &PrivateEnvVariable::changed, this,
            [this] { setUseVirtualKeyboard(m_env->useVirtualKeyboard.value()); });

    // The list can be reloaded or edited while the current user stays the same, so its signals
    // also refresh the names.
    connect(&env->userModel, &QAbstractItemModel::modelReset, this, &QmlAppEnv::invalidateUser);
    connect(&env->userModel, &QAbstractItemModel::dataChanged, this, &QmlAppEnv::invalidateUser);
    connect(&env->currentUser, &PrivateEnvVariable::changed, this, &QmlAppEnv::invalidateUser);
}

QmlAppEnv::~QmlAppEnv() = default;

void QmlAppEnv::takeCloudState()
{
    // One copy is taken so that the four entries describe the same state. Screens look the entries
    // up by these key strings.
    const CloudState state = m_env->cloudState.value();
    m_cloudState = QVariantMap{{QStringLiteral("errorsInRow"), state.errorsInRow},
                               {QStringLiteral("failingSince"), state.failingSince},
                               {QStringLiteral("offlineSince"), state.offlineSince},
                               {QStringLiteral("lastError"), state.lastError}};
    emit cloudStateChanged();
}

void QmlAppEnv::invalidateUser()
{
    LogCallTracer trace(vl::fileName(__FILE__), "invalidateUser", __LINE__);
    const User user = m_env->userModel.getById(m_env->currentUser.value().id);
    // All three members are set before the first signal goes out, so a handler of any one of them
    // never sees the names of two users mixed.
    m_userRoleName = user.role_description;
    m_userFirstname = user.firstname;
    m_userLastname = user.lastname;
    emit userRoleNameChanged();
    emit userFirstnameChanged();
    emit userLastnameChanged();
}

// A write always stores and notifies, whether or not the value is new.
void QmlAppEnv::setDomain(const QString& value)
{
    m_domain = value;
    emit domainChanged();
}

void QmlAppEnv::setIsGeneralShiftOpened(bool value)
{
    m_isGeneralShiftOpened = value;
    emit isGeneralShiftOpenedChanged();
}

void QmlAppEnv::setIsOnline(bool value)
{
    m_isOnline = value;
    emit isOnlineChanged();
}

void QmlAppEnv::setLastUpdate(qint64 value)
{
    m_lastUpdate = value;
    emit lastUpdateChanged();
}

// The lookup in invalidateUser() sets the members directly, so a name written here lasts until
// that next runs.
void QmlAppEnv::setUserRoleName(const QString& value)
{
    m_userRoleName = value;
    emit userRoleNameChanged();
}

void QmlAppEnv::setUserFirstname(const QString& value)
{
    m_userFirstname = value;
    emit userFirstnameChanged();
}

void QmlAppEnv::setUserLastname(const QString& value)
{
    m_userLastname = value;
    emit userLastnameChanged();
}

void QmlAppEnv::setIsFullscreen(bool value)
{
    m_isFullscreen = value;
    emit isFullscreenChanged();
}

void QmlAppEnv::setUseVirtualKeyboard(bool value)
{
    m_useVirtualKeyboard = value;
    emit useVirtualKeyboardChanged();
}
