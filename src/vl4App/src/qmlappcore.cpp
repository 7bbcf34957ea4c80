/*
 * Ties the application core to the QML side: it owns the pages, exposes itself to the engine, and
 * passes language changes on to it. Work that can wait, the log service and the sound, is held
 * back until finishStart(), which is reached by the first swapped frame or by a timer, whichever
 * comes first.
 */
#include "qmlappcore.h"

#include "pages/departamentpage/models/filtereddepartmentitemviewmodel.h"
#include "pages/departamentpage/models/sqldeparmentitemsmodel.h"
#include "pages/orderspage/models/sqlorderitemsmodel.h"
#include "pages/receiptitemspage/models/sqlrecipechangemodel.h"
#include "pages/recipepage/models/recipeitemsmodel.h"

#include <QMetaType>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

QmlAppCore::QmlAppCore(QObject* parent, int firstFrameWaitMs)
    : AppCore(parent),
      m_qmlEnv(&env),
      m_authPage(&env, &syncDBService, &localSyncDBService),
      m_departamentPage(&env),
      m_receiptItemsPage(&env),
      m_ordersPage(&env),
      m_recipePage(&env),
      m_settingsPage(&env)
{
    registerTypes();
    connect(&m_settingsPage, &SettingsPage::retranslateUI, this, &QmlAppCore::retranslateUI);
    connect(&m_receiptItemsPage, &ReceiptItemsPage::effectPlayed, this, &QmlAppCore::onEffectPlayed);
    // The fallback for a start in which no frame is reported: the held-back work still runs after
    // this wait.
    QTimer::singleShot(firstFrameWaitMs, this, &QmlAppCore::finishStart);
}

QmlAppCore::~QmlAppCore() = default;

void QmlAppCore::attach(QQmlEngine* engine)
{
    // QML reaches this object, and the pages through it, under the name appCore, so it has to be
    // set before QML that uses the name is loaded.
    engine->rootContext()->setContextProperty(QStringLiteral("appCore"), this);
    const auto followLanguage = [this, engine] {
        engine->setUiLanguage(m_settingsPage.currentLang().value(QLatin1String("action")).toString());
    };
    // Called once directly, because the language chosen while the settings page was constructed
    // sent no signal to this connection.
    followLanguage();
    // With the engine as context object the connection ends when the engine is destroyed, so the
    // captured pointer is not used afterwards. The language is set before retranslate() so that
    // bindings are evaluated again under the new one.
    connect(this, &QmlAppCore::retranslateUI, engine, [engine, followLanguage] {
        followLanguage();
        engine->retranslate();
    });
}

void QmlAppCore::runAfterFirstFrame(QQuickWindow* window)
{
    // Queued: the frame's own report and the next frame's events come first.
    connect(window, &QQuickWindow::frameSwapped, this, &QmlAppCore::finishStart,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

// A request before the start has finished is only remembered, and finishStart() serves it. Several
// early requests lead to one run.
void QmlAppCore::runLogService()
{
    if (m_startFinished)
        AppCore::runLogService();
    else
        m_logServiceDue = true;
}

void QmlAppCore::finishStart()
{
    // Both the timer and the frame signal end up here; the second arrival must do nothing.
    if (m_startFinished)
        return;
    m_startFinished = true;
    if (m_logServiceDue) {
        m_logServiceDue = false;
        AppCore::runLogService();
    }
    m_receiptItemsPage.prepareSound();
}

// Registers the pointer types of the environment, pages and models with Qt's meta-type system,
// which lets them travel in a QVariant, as the child model role of RecipeWithRecipeChangeModel
// does. A new page or model type belongs in this list too.
void QmlAppCore::registerTypes()
{
    qRegisterMetaType<QmlAppEnv*>();
    qRegisterMetaType<AuthPage*>();
    qRegisterMetaType<DepartamentPage*>();
    qRegisterMetaType<ReceiptItemsPage*>();
    qRegisterMetaType<OrdersPage*>();
    qRegisterMetaType<RecipePage*>();
    qRegisterMetaType<SettingsPage*>();
    qRegisterMetaType<DeviceSearchModel*>();
    qRegisterMetaType<DepartmentsViewModel*>();
    qRegisterMetaType<FilteredDepartmentItemViewModel*>();
    qRegisterMetaType<SqlDeparmentItemsModel*>();
    qRegisterMetaType<SqlOrdersViewModel*>();
    qRegisterMetaType<SqlOrderItemsModel*>();
    qRegisterMetaType<SqlReceiptItemsModel*>();
    qRegisterMetaType<SqlRecipeChangeModel*>();
    qRegisterMetaType<RecipeWithRecipeChangeModel*>();
    qRegisterMetaType<RecipeItemsModel*>();
}

// Once the effect has played, the flag for new receipt items is taken back.
void QmlAppCore::onEffectPlayed()
{
    // Clearing emits the variable's changed(); an already clear flag stays quiet.
    if (env.newReceiptItems.value())
        env.newReceiptItems.setValue(false);
}
