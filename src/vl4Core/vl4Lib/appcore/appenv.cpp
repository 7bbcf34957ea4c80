/*
 * Keeps the in-memory table models in step with the database and tells the rest of the program,
 * through signals, which tables changed. updateModel() looks one table up in reloadRows(), starts
 * its model's reload and announces the change once the reload has ended; tables without a model
 * are announced directly. updateAllModels() reloads everything: the shift model on its own, the
 * other models one after another. Until both parts have ended, fullRefreshPending makes
 * updateModel() return at once. Reloads and their follow-ups are handed to track(), and the
 * destructor waits for those still held, because they use the models.
 */
#include "appcore/appenv.h"

#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "utils/logmessage.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSslSocket>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// What happens after the model of a table has reloaded.
enum class FollowUp {
    Tables,         // tablesChanged({table})
    TablesAndEntity, // tablesChanged({table}), then updateEnvEntity(table)
    User,           // refresh currentUser from the reloaded users, then tablesChanged({table})
};

struct ReloadRow
{
    QString table;
    // When set, a change is dropped while generalShift has an empty uuid: neither a reload nor an
    // announcement happens.
    bool needsGeneralShift;
    // Takes the AppEnv as an argument because the rows are one static list shared by the process,
    // not bound to an instance.
    std::function<QFuture<void>(AppEnv&)> reload;
    FollowUp followUp;
};

// The tables whose change reloads a model, in the order they are tried.
const QList<ReloadRow>& reloadRows()
{
    // A table has one row at most, as updateModel() stops at the first match. A table that must
    // also be refreshed in full needs an entry in chainSteps() too.
    static const QList<ReloadRow> rows{
        {QStringLiteral("user_general"), false, [](AppEnv& e) { return e.userModel.update(); }, FollowUp::User},
        {QStringLiteral("menu"), false, [](AppEnv& e) { return e.menuModel.update(); }, FollowUp::Tables},
        {QStringLiteral("menu_category"), false, [](AppEnv& e) { return e.menuCategoriesModel.update(); },
         FollowUp::Tables},
        {QStringLiteral("recipe_change"), false, [](AppEnv& e) { return e.recipeChangeModel.update(); },
         FollowUp::Tables},
        {QStringLiteral("barcode"), false, [](AppEnv& e) { return e.barcodeModel.update(); }, FollowUp::Tables},
        {QStringLiteral("payment_type"), false, [](AppEnv& e) { return e.paymentTypeModel.update(); },
         FollowUp::Tables},
        {QStringLiteral("hall"), false, [](AppEnv& e) { return e.hallModel.update(); }, FollowUp::Tables},
        {QStringLiteral("table"), true, [](AppEnv& e) { return e.tableModel.update(); }, FollowUp::Tables},
        {QStringLiteral("order_status"), false, [](AppEnv& e) { return e.orderStatusModel.update(); },
         FollowUp::Tables},
        {QStringLiteral("shift"), false, [](AppEnv& e) { return e.shiftModel.update(); }, FollowUp::TablesAndEntity},
        {QStringLiteral("finance_category"), false, [](AppEnv& e) { return e.financeCategoryModel.update(); },
         FollowUp::Tables},
        {QStringLiteral("department"), false, [](AppEnv& e) { return e.departmentModel.update(); },
         FollowUp::Tables},
        {QStringLiteral("legal_entity"), false, [](AppEnv& e) { return e.legalEntityModel.update(); },
         FollowUp::Tables},
        {QStringLiteral("discount"), false, [](AppEnv& e) { return e.discountModel.update(); }, FollowUp::Tables},
        {QStringLiteral("discount_step"), false, [](AppEnv& e) { return e.discountStepModel.update(); },
         FollowUp::Tables},
        {QStringLiteral("kkt_payment_object"), false, [](AppEnv& e) { return e.kktPaymentObjectModel.update(); },
         FollowUp::Tables},
        {QStringLiteral("recipe"), false, [](AppEnv& e) { return e.recipeModel.update(); }, FollowUp::Tables},
        {QStringLiteral("recipe_change_to"), false, [](AppEnv& e) { return e.recipeChangeToModel.update(); },
         FollowUp::Tables},
        {QStringLiteral("promo_image"), false, [](AppEnv& e) { return e.promoImageModel.update(); },
         FollowUp::Tables},
        {QStringLiteral("warehouse_writeoff_reason"), false,
         [](AppEnv& e) { return e.warehouseWriteoffReasonModel.update(); }, FollowUp::Tables},
    };
    return rows;
}

// A change of these tables is announced at once, with no model to reload.
const QStringList& announcedTables()
{
    static const QStringList tables{
        QStringLiteral("receipt"),
        QStringLiteral("client"),
        QStringLiteral("receipt_item"),
        QStringLiteral("receipt_payment"),
        QStringLiteral("receipt_manual"),
        QStringLiteral("receipt_manual_item"),
        QStringLiteral("receipt_item_recipe_change"),
        QStringLiteral("shift_amount"),
        QStringLiteral("shift_transaction"),
        QStringLiteral("keg"),
        QStringLiteral("tap"),
        QStringLiteral("table_booking"),
        QStringLiteral("table_booking_to_table"),
    };
    return tables;
}

// Has no follow-up field: a step of the full refresh reloads its model and announces nothing.
struct ChainStep
{
    // Must be a string literal or otherwise outlive the chain, since the continuations keep the
    // bare pointer for their log lines.
    const char* table;
    std::function<QFuture<void>(AppEnv&)> reload;
};

// The full refresh, after the users (step 1), in order. The shift model
// reloads beside the chain; the task and outbox models are not reloaded.
const QList<ChainStep>& chainSteps()
{
    // Unlike updateModel(), the chain reloads "table" whether or not a general shift is open.
    // "chz_logs" is found only here, so a change of that table alone reloads nothing.
    static const QList<ChainStep> steps{
        {"menu_category", [](AppEnv& e) { return e.menuCategoriesModel.update(); }},
        {"menu", [](AppEnv& e) { return e.menuModel.update(); }},
        {"barcode", [](AppEnv& e) { return e.barcodeModel.update(); }},
        {"payment_type", [](AppEnv& e) { return e.paymentTypeModel.update(); }},
        {"hall", [](AppEnv& e) { return e.hallModel.update(); }},
        {"table", [](AppEnv& e) { return e.tableModel.update(); }},
        {"legal_entity", [](AppEnv& e) { return e.legalEntityModel.update(); }},
        {"order_status", [](AppEnv& e) { return e.orderStatusModel.update(); }},
        {"finance_category", [](AppEnv& e) { return e.financeCategoryModel.update(); }},
        {"chz_logs", [](AppEnv& e) { return e.chzLogModel.update(); }},
        {"department", [](AppEnv& e) { return e.departmentModel.update(); }},
        {"discount", [](AppEnv& e) { return e.discountModel.update(); }},
        {"discount_step", [](AppEnv& e) { return e.discountStepModel.update(); }},
        {"kkt_payment_object", [](AppEnv& e) { return e.kktPaymentObjectModel.update(); }},
        {"recipe_change", [](AppEnv& e) { return e.recipeChangeModel.update(); }},
        {"recipe_change_to", [](AppEnv& e) { return e.recipeChangeToModel.update(); }},
        {"recipe", [](AppEnv& e) { return e.recipeModel.update(); }},
        {"promo_image", [](AppEnv& e) { return e.promoImageModel.update(); }},
        {"warehouse_writeoff_reason", [](AppEnv& e) { return e.warehouseWriteoffReasonModel.update(); }},
    };
    return steps;
}

void logCanceledReload(const char* table)
{
    VL_LOG_WARNING("[APPENV] op=update-all-models status=error table=", table, " msg=canceled");
}

// Logs the failure of a finished reload that ended with an exception; true
// when it ended without one.
bool reportFailedReload(QFuture<void>& reload, const char* table)
{
    // The reload has already finished here, so waitForFinished() does not block; it is called
    // because it rethrows the exception stored in the future. A cancelled reload without an
    // exception also yields true, which is why callers watch for cancellation separately.
    try {
        reload.waitForFinished();
        return true;
    } catch (const AppException& e) {
        VL_LOG_WARNING("[APPENV] op=update-all-models status=error table=", table, " msg=", e.message(),
                       " desc=", e.description());
    } catch (const std::exception& e) {
        VL_LOG_WARNING("[APPENV] op=update-all-models status=error table=", table, " msg=", e.what());
    } catch (...) {
        VL_LOG_WARNING("[APPENV] op=update-all-models status=error table=", table, " msg=unknown");
    }
    return false;
}

} // namespace

// The build texts are fixed here for good, so the application version and the properties read by
// appProperty() must be set before an AppEnv is created. syncModel receives the address of
// currentUser, which is declared before it and therefore already constructed.
AppEnv::AppEnv(QObject* parent)
    : QObject(parent),
      versionName(QCoreApplication::applicationVersion()),
      releaseChannel(QStringLiteral("stable")),
      versionCode(appProperty("VERSION_CODE")),
      shortAppName(appProperty("SHORT_APP_NAME")),
      longAppName(appProperty("LONG_APP_NAME")),
      sslVersion(tlsVersionText()),
      currency(QStringLiteral("\u0420")),
      lastUpdate(0),
      isOnline(true),
      useHttps(true),
      ignoreSslError(false),
      useVirtualKeyboard(false),
      isFullscreen(false),
      supportMode(false),
      useMockMode(false),
      newReceiptItems(false),
      syncModel(&currentUser)
{
    fullRefreshPending = true;

    // The direct connection runs the handler in the writer's thread, before setValue() returns.
    // Reading generalShift inside it cannot deadlock, because setValue() releases the variable's
    // mutex before it emits changed().
    connect(
        &generalShift, &PrivateEnvVariable::changed, this,
        [this] {
            if (!generalShift.value().uuid.isEmpty())
                emit tablesChanged(TableSet{QStringLiteral("order")});
        },
        Qt::DirectConnection);
    // The initial currency symbol holds until commonConfig first changes; from then on each change
    // copies the configured symbol.
    connect(
        &commonConfig, &PrivateEnvVariable::changed, this,
        [this] { currency.setValue(commonConfig.value().currency_symbol); }, Qt::DirectConnection);
}

AppEnv::~AppEnv()
{
    // Reloads run on pool threads and their follow-ups use the models: let
    // them end while the models still exist.
    QList<QFuture<void>> work;
    {
        // The list is taken out under the lock, so the mutex is not held during the waits below.
        QMutexLocker lock(&m_workMutex);
        work.swap(m_work);
    }
    for (QFuture<void>& future : work) {
        // waitForFinished() rethrows a failed reload's exception, and one leaving a destructor
        // would terminate the program.
        try {
            future.waitForFinished();
        } catch (...) {
        }
    }
}

// Finished futures are dropped on each call, so the list does not grow with every reload. With two
// finished futures and one running, adding another leaves two.
void AppEnv::track(const QFuture<void>& work)
{
    QMutexLocker lock(&m_workMutex);
    m_work.removeIf([](const QFuture<void>& future) { return future.isFinished(); });
    m_work.append(work);
}

// Without an application object, or when the property is not set, the result is an empty string.
QString AppEnv::appProperty(const char* name)
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app ? app->property(name).toString() : QString();
}

// Gives the version of the SSL library loaded at run time, not that of a negotiated protocol.
QString AppEnv::tlsVersionText()
{
    if (QSslSocket::supportsSsl())
        return QSslSocket::sslLibraryVersionString();
    return QStringLiteral("ssl not supported");
}

void AppEnv::reset()
{
    generalShift.setValue(Shift());
    personalShift.setValue(Shift());
    currentOrder.setValue(Order());
    lastUpdate.setValue(0);
    domain.setValue(QString());
    waiterConfig.setValue(WaiterConfig());
    isOnline.setValue(true);
    cloudState.setValue(CloudState());
    emit logOut();
}

void AppEnv::alertPlayed()
{
    newReceiptItems.setValue(false);
}

// Looks the signed-in id up in userModel, so it must run after that model has reloaded. Users
// compare by id and updated_at: if neither differs, setValue() keeps the old value and emits no
// changed().
void AppEnv::refreshCurrentUser()
{
    const User current = currentUser.value();
    currentUser.setValue(userModel.getById(current.id));
}

void AppEnv::updateModel(const QString& table)
{
    if (fullRefreshPending)
        return;

    for (const ReloadRow& row : reloadRows()) {
        if (row.table != table)
            continue;
        // Leaves before the reload starts, so the change is not remembered for when a shift opens.
        if (row.needsGeneralShift && generalShift.value().uuid.isEmpty())
            return;
        const FollowUp followUp = row.followUp;
        QFuture<void> reload = row.reload(*this);
        track(reload);
        // The announcement hangs on the reload, so listeners read the new rows. For "shift" this
        // means shiftModel reloads, then tablesChanged({"shift"}) and then
        // updateEnvEntity("shift") are emitted.
        track(vl::then(reload, [this, table, followUp] {
            switch (followUp) {
            case FollowUp::Tables:
                emit tablesChanged(TableSet{table});
                break;
            case FollowUp::TablesAndEntity:
                emit tablesChanged(TableSet{table});
                emit updateEnvEntity(table);
                break;
            case FollowUp::User:
                // The signed-in user is written on AppEnv's own thread; its
                // changed() still comes before the table announcement.
                QMetaObject::invokeMethod(this, [this, table] {
                    refreshCurrentUser();
                    emit tablesChanged(TableSet{table});
                });
                break;
            }
        }));
        return;
    }

    // Orders have no list model here; without an open general shift their changes are ignored. The
    // handler on generalShift announces "order" once a shift with a uuid is set.
    if (table == QLatin1String("order")) {
        if (generalShift.value().uuid.isEmpty())
            return;
        emit tablesChanged(TableSet{table});
        emit updateEnvEntity(table);
        return;
    }
    if (announcedTables().contains(table)) {
        emit tablesChanged(TableSet{table});
        return;
    }
    // A config change is signalled by updateEnv() alone, without tablesChanged(). A name that
    // matched nothing so far is ignored.
    if (table == QLatin1String("config"))
        emit updateEnv();
}

void AppEnv::updateAllModels()
{
    // The gate opens once both the shift reload (beside the chain) and the
    // chain have ended: a per-table reload let in before the shift reload's
    // end would announce the shift a second time.
    auto ends = std::make_shared<std::atomic<int>>(2);
    // fetch_sub() returns the count before the decrement: the first part to end gets 2 and does
    // nothing, the second gets 1 and opens the gate. The atomic is needed as both may end on
    // different threads, and the flag itself is written on AppEnv's thread.
    const auto ended = [this, ends] {
        if (ends->fetch_sub(1) == 1)
            QMetaObject::invokeMethod(this, [this] { fullRefreshPending = false; });
    };

    QFuture<void> shifts = shiftModel.update();
    track(shifts);
    // Carries the cancellation to the follow-up, where reportFailedReload() alone cannot tell a
    // cancelled reload from a successful one.
    auto shiftsCanceled = std::make_shared<std::atomic<bool>>(false);
    track(vl::then(vl::onCanceled(shifts,
                       [shiftsCanceled] {
                           shiftsCanceled->store(true);
                           logCanceledReload("shift");
                       }),
        [this, ended, shiftsCanceled](QFuture<void> reload) {
            // Announces the shift-dependent tables only if the reload succeeded and found a
            // general shift; ended() below runs in either case, or the gate would stay shut.
            if (reportFailedReload(reload, "shift") && !shiftsCanceled->load()
                && !shiftModel.lastGeneralShift().uuid.isEmpty())
                emit tablesChanged(TableSet{QStringLiteral("shift_transaction"), QStringLiteral("order")});
            ended();
        }));

    // Each step starts when the previous reload has finished. A failed or
    // cancelled reload is logged and does not stop the chain.
    QFuture<void> chain = userModel.update();
    track(chain);
    const char* previousTable = "user_general";
    for (const ChainStep& step : chainSteps()) {
        // The loop only links the steps and does not wait for them. unwrap() makes the chain
        // follow the reload a step returns, so the next step waits for that reload and not just
        // for its start. previousTable is captured by value because it moves on: the
        // "menu_category" step reports a failure of "user_general", the "menu" step one of
        // "menu_category".
        chain = vl::unwrap(vl::then(vl::onCanceled(chain, [previousTable] { logCanceledReload(previousTable); }),
            [this, step, previousTable](QFuture<void> previous) {
                reportFailedReload(previous, previousTable);
                return step.reload(*this);
            }));
        track(chain);
        previousTable = step.table;
    }
    // The last step counts whatever became of the chain, so that a failed
    // table never keeps per-table refreshes shut.
    track(vl::then(vl::onCanceled(chain, [previousTable] { logCanceledReload(previousTable); }),
        [previousTable, ended](QFuture<void> last) {
            reportFailedReload(last, previousTable);
            ended();
        }));
}
