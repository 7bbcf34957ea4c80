#pragma once

#include "appcore/appcore.h"
#include "pages/authpage/authpage.h"
#include "pages/departamentpage/departamentpage.h"
#include "pages/orderspage/orderspage.h"
#include "pages/receiptitemspage/receiptitemspage.h"
#include "pages/recipepage/recipepage.h"
#include "pages/settingspage/settingspage.h"
#include "qmlappenv.h"

class QQmlEngine;
class QQuickWindow;

using KktService = Kkt::Service;

// The application core as the screens see it (context property "appCore"):
// AppCore's flows, notices and slots, plus the mirror of the environment, the
// services the screens show and the page objects.
//
// Building it builds the whole core first; an AppException from the core's
// start (a store that cannot be opened or migrated) leaves this constructor.
class QmlAppCore : public AppCore
{
    Q_OBJECT
    Q_PROPERTY(QmlAppEnv* qmlEnv READ qmlEnv CONSTANT)
    Q_PROPERTY(AppEnv* env READ appEnv CONSTANT)
    Q_PROPERTY(BackSyncDBService* syncDBService READ backSyncService CONSTANT)
    Q_PROPERTY(LocalSyncDBService* localSyncDBService READ localSyncService CONSTANT)
    Q_PROPERTY(KktService* kktService READ kkt CONSTANT)
    Q_PROPERTY(Printing::PrintService* printService READ printing CONSTANT)
    Q_PROPERTY(RemoteControlService* remoteControlService READ remoteControl CONSTANT)
    Q_PROPERTY(AuthPage* authPage READ authPage CONSTANT)
    Q_PROPERTY(DepartamentPage* departamentpage READ departamentpage CONSTANT)
    Q_PROPERTY(ReceiptItemsPage* receiptitemspage READ receiptitemspage CONSTANT)
    Q_PROPERTY(OrdersPage* orderspage READ orderspage CONSTANT)
    Q_PROPERTY(RecipePage* recipepage READ recipepage CONSTANT)
    Q_PROPERTY(SettingsPage* settingspage READ settingspage CONSTANT)
public:
    static constexpr int FirstFrameWaitMs = 3000;

    // `firstFrameWaitMs`: how long the work held for the first frame waits
    // for one at most (runAfterFirstFrame).
    explicit QmlAppCore(QObject* parent = nullptr, int firstFrameWaitMs = FirstFrameWaitMs);
    ~QmlAppCore() override;

    QmlAppEnv* qmlEnv() { return &m_qmlEnv; }
    AppEnv* appEnv() { return &env; }
    BackSyncDBService* backSyncService() { return &syncDBService; }
    LocalSyncDBService* localSyncService() { return &localSyncDBService; }
    KktService* kkt() { return &kktService; }
    Printing::PrintService* printing() { return &printService; }
    RemoteControlService* remoteControl() { return &remoteControlService; }
    AuthPage* authPage() { return &m_authPage; }
    DepartamentPage* departamentpage() { return &m_departamentPage; }
    ReceiptItemsPage* receiptitemspage() { return &m_receiptItemsPage; }
    OrdersPage* orderspage() { return &m_ordersPage; }
    RecipePage* recipepage() { return &m_recipePage; }
    SettingsPage* settingspage() { return &m_settingsPage; }

    // Makes the view model and page types known to the meta-type system (so
    // that their pointers travel in model roles to QML).
    static void registerTypes();

    // Gives `engine`'s screens the core (the context property "appCore") and
    // keeps the engine in step with the interface language: its texts are
    // retranslated, and its interface language (Qt.uiLanguage, the locale
    // the screens write month names and times in) follows, whatever the
    // machine's own locale is. The engine stays on this thread.
    void attach(QQmlEngine* engine);

    // The work of the start that nothing on the sign-in page needs waits for
    // `window`'s first frame and runs right after it is swapped: the log
    // store opens (the lines logged before wait in its queue) and the
    // new-item sound's player loads. A window that shows no frame within
    // the first-frame wait of the core's start does not hold it back longer.
    void runAfterFirstFrame(QQuickWindow* window);
    // That work has run.
    bool isStartFinished() const { return m_startFinished; }


signals:
    // The language changed: every translated text of the screens is re-read.
    void retranslateUI();

protected:
    // Held until the first frame (see runAfterFirstFrame).
    void runLogService() override;

private slots:
    // The new-item sound was played: the arrival it announced is served.
    void onEffectPlayed();
    void finishStart();

private:
    // Built in this order after the core, destroyed in the reverse order.
    QmlAppEnv m_qmlEnv;
    AuthPage m_authPage;
    DepartamentPage m_departamentPage;
    ReceiptItemsPage m_receiptItemsPage;
    OrdersPage m_ordersPage;
    RecipePage m_recipePage;
    SettingsPage m_settingsPage;
    bool m_startFinished = false;
    // The core asked for the log store before the first frame.
    bool m_logServiceDue = false;
};
