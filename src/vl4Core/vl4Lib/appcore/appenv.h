#pragma once

#include "api/cloudstate.h"
#include "appcore/envvariable.h"
#include "config/commonconfig.h"
#include "config/deliveryconfig.h"
#include "config/pointconfig.h"
#include "config/pointterminalconfig.h"
#include "config/remotecontrolconfig.h"
#include "config/termianlconfig.h"
#include "entities/order.h"
#include "entities/shift.h"
#include "entities/user.h"
#include "models/barcodemodel.h"
#include "models/chzlogmodel.h"
#include "models/departmentmodel.h"
#include "models/discountmodel.h"
#include "models/discountstepmodel.h"
#include "models/financecategorymodel.h"
#include "models/hallmodel.h"
#include "models/kktpaymentobjectmodel.h"
#include "models/kkttaskmodel.h"
#include "models/legalentitymodel.h"
#include "models/menucategoriesmodel.h"
#include "models/menumodel.h"
#include "models/orderstatusmodel.h"
#include "models/paymenttypemodel.h"
#include "models/promoimagemodel.h"
#include "models/recipechangemodel.h"
#include "models/recipechangetomodel.h"
#include "models/recipemodel.h"
#include "models/shiftmodel.h"
#include "models/syncmodel.h"
#include "models/tablemodel.h"
#include "models/usermodel.h"
#include "models/warehousewriteoffreasonmodel.h"
#include "services/logs/logconfig.h"
#include "services/printing/printconfig.h"
#include "services/printing/tipsconfig.h"
#include "services/syncdb/localsyncconfig.h"
#include "services/syncdb/mqttconfig.h"
#include "services/syncdb/syncconfig.h"
#include "services/syncdb/waiterconfig.h"

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

// Names of SQL tables ("order", "receipt_item", ...) that changed.
using TableSet = QSet<QString>;

// The shared runtime state of the terminal: the build, the signed-in user and
// the open shifts, the configuration sections, and the list models of the
// tables. Every flow gets a pointer to it. It lives on the GUI thread; its
// variables are safe to read and write from any thread (each guards its
// value), and the writes it makes itself after a reload on a pool thread are
// carried out on its own thread.
class AppEnv : public QObject
{
    Q_OBJECT
public:
    explicit AppEnv(QObject* parent = nullptr);
    ~AppEnv() override;

    // Build
    ConstEnvVariable<QString> versionName;
    ConstEnvVariable<QString> releaseChannel;
    ConstEnvVariable<QString> versionCode;
    ConstEnvVariable<QString> shortAppName;
    ConstEnvVariable<QString> longAppName;
    ConstEnvVariable<QString> sslVersion;

    // State and settings
    EnvVariable<QString> currency;
    EnvVariable<long long> lastUpdate;
    EnvVariable<bool> isOnline;
    // Why the cloud icon shows what it shows (kept by VLApiService).
    EnvVariable<CloudState> cloudState;
    LockEnvVariable<QString> domain;
    EnvVariable<bool> useHttps;
    EnvVariable<bool> ignoreSslError;
    LockEnvVariable<QString> host;
    LockEnvVariable<QString> uuid;
    EnvVariable<bool> useVirtualKeyboard;
    EnvVariable<bool> isFullscreen;
    EnvVariable<bool> supportMode;
    EnvVariable<bool> useMockMode;
    EnvVariable<Shift> generalShift;
    EnvVariable<Shift> personalShift;
    EnvVariable<User> currentUser;
    EnvVariable<Order> currentOrder;
    EnvVariable<PointConfig> pointConfig;
    EnvVariable<CommonConfig> commonConfig;
    EnvVariable<TermianlConfig> terminalConfig;
    EnvVariable<WaiterConfig> waiterConfig;
    EnvVariable<SyncConfig> syncConfig;
    EnvVariable<LocalSyncConfig> localSyncConfig;
    EnvVariable<MqttConfig> mqttConfig;
    EnvVariable<LogConfig> logConfig;
    EnvVariable<QString> markingCdns;
    EnvVariable<DeliveryConfig> deliveryConfig;
    EnvVariable<PointTerminalConfig> pointTerminalConfig;
    EnvVariable<PrintConfig> printConfig;
    EnvVariable<TipsConfig> tipsConfig;
    EnvVariable<RemoteControlConfig> remoteControlConfig;
    // Set when received receipt items call for the alert; cleared by alertPlayed().
    EnvVariable<bool> newReceiptItems;

    // List models
    UserModel userModel;
    ShiftModel shiftModel;
    FinanceCategoryModel financeCategoryModel;
    PaymentTypeModel paymentTypeModel;
    OrderStatusModel orderStatusModel;
    HallModel hallModel;
    TableModel tableModel;
    MenuCategoriesModel menuCategoriesModel;
    MenuModel menuModel;
    BarcodeModel barcodeModel;
    ChzLogModel chzLogModel;
    DepartmentModel departmentModel;
    LegalEntityModel legalEntityModel;
    DiscountModel discountModel;
    DiscountStepModel discountStepModel;
    SyncModel syncModel;
    KktTaskModel kktTaskModel;
    KktPaymentObjectModel kktPaymentObjectModel;
    RecipeChangeModel recipeChangeModel;
    RecipeChangeToModel recipeChangeToModel;
    RecipeModel recipeModel;
    PromoImageModel promoImageModel;
    WarehouseWriteoffReasonModel warehouseWriteoffReasonModel;

    // While set, updateModel() ignores every table; the first full refresh
    // that reaches its end clears it. Read and written on AppEnv's thread only.
    bool fullRefreshPending = true;

signals:
    void tablesChanged(TableSet tables);
    // The `config` table changed: the environment must be reloaded.
    void updateEnv();
    // The environment record stored for the table must be reloaded.
    void updateEnvEntity(QString table);
    // The user signed out.
    void logOut();

public slots:
    // Ends the sign-in: clears the shifts, the order, the last-update time, the
    // (unlocked) domain and the waiter section, goes online, emits logOut().
    void reset();
    // Reloads the model of one rewritten table and announces the change.
    void updateModel(const QString& table);
    // Reloads every table model (but the task and outbox models).
    void updateAllModels();
    // The receipt-items page played its alert for the new items.
    void alertPlayed();

private:
    void refreshCurrentUser();
    // Keeps a reload and its follow-up until it has finished, so that the
    // destructor can let it end before the models go.
    void track(const QFuture<void>& work);
    static QString tlsVersionText();
    static QString appProperty(const char* name);

    QMutex m_workMutex;
    QList<QFuture<void>> m_work;
};

