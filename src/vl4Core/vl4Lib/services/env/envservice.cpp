/*
 * Fills the environment in layers, a later one overriding an earlier one: the rows of the `config`
 * table through a table of setters, the stored service-menu choices, then, on the first successful
 * run only, the command-line switches, and last a device identifier if there is none yet. A
 * malformed section becomes its defaults, while an AppException from the read shows a modal box
 * and leaves the first run still to be done. Apart from that, single records are reloaded
 * asynchronously, and a number per table decides which result counts. The failure box is
 * process-wide state behind a mutex.
 */
#include "services/env/envservice.h"

#include "api/asyncsqlquery.h"
#include "appcore/appenv.h"
#include "config/commonconfig.h"
#include "config/configreader.h"
#include "config/deliveryconfig.h"
#include "config/deploymentdefaults.h"
#include "config/pointconfig.h"
#include "config/pointterminalconfig.h"
#include "config/remotecontrolconfig.h"
#include "config/termianlconfig.h"
#include "devices/shared/continuation.h"
#include "entities/order.h"
#include "entities/shift.h"
#include "exceptions/appexception.h"
#include "services/logs/logconfig.h"
#include "services/printing/tipsconfig.h"
#include "services/syncdb/mqttconfig.h"
#include "services/syncdb/syncconfig.h"
#include "services/syncdb/waiterconfig.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"
#include "utils/vendordeviceid.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSqlQuery>

#include <exception>

namespace {

// Guards failureBox, which all instances share. It is held only to copy or replace the function,
// not while a box is open.
QMutex failureBoxMutex;
ENVService::FailureBox failureBox;

// The JSON kind a section must have at its top level; valid JSON of the other kind counts as
// malformed.
enum class StoredForm { Object, Array };

// Parses a section row. A value that is not JSON of the expected kind gives
// an empty document of that kind (the section's defaults) and a warning that
// names the key; the value itself is not logged (sections carry credentials).
QJsonDocument sectionDocument(const QString& key, const QVariant& value, StoredForm form)
{
    // An empty column value becomes an empty text, which is a parse error, so it takes the same
    // path as broken JSON.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    const bool ok = error.error == QJsonParseError::NoError
        && (form == StoredForm::Object ? document.isObject() : document.isArray());
    if (ok)
        return document;
    VL_LOG_WARNING("[ENV] op=run status=warning key=", key, " msg=",
                   form == StoredForm::Object ? "the stored section is not a JSON object, defaults used"
                                              : "the stored section is not a JSON array, defaults used");
    // An empty document of the right kind lets the callers use object() or array() without a check
    // of their own.
    return form == StoredForm::Object ? QJsonDocument(QJsonObject()) : QJsonDocument(QJsonArray());
}

// Replaces the whole section: a key absent from the stored object gets what Section's constructor
// gives it, not what the variable held before.
template <class Section>
void setObjectSection(EnvVariable<Section>& variable, const QString& key, const QVariant& value)
{
    variable.setValue(Section(sectionDocument(key, value, StoredForm::Object).object()));
}

template <class Section>
void setArraySection(EnvVariable<Section>& variable, const QString& key, const QVariant& value)
{
    variable.setValue(Section(sectionDocument(key, value, StoredForm::Array).array()));
}

// The rows of the `config` table that fill the environment. Every other key,
// "local-sync-config" included, is skipped.
struct ConfigKey {
    const char* key;
    // A plain function pointer, so the lambdas below cannot capture; what they need comes in as
    // arguments. The key is passed along for the warning of sectionDocument().
    void (*apply)(AppEnv* env, const QString& key, const QVariant& value);
};

// A new section needs one entry here. The order of the entries does not matter while the keys are
// unique, because applyRow() stops at the first match.
const ConfigKey configKeys[] = {
    {"domain", [](AppEnv* env, const QString&, const QVariant& value) { env->domain.setValue(value.toString()); }},
    {"waiter-config",
     [](AppEnv* env, const QString& key, const QVariant& value) { setObjectSection(env->waiterConfig, key, value); }},
    {"currency", [](AppEnv* env, const QString&, const QVariant& value) { env->currency.setValue(value.toString()); }},
    {"last_update",
     [](AppEnv* env, const QString&, const QVariant& value) {
         // An integer column value, or a text holding a base-10 integer; anything else is 0.
         bool ok = false;
         // The texts "42" and " 42 " both give 42, while "42.5" and "abc" do not parse and give 0.
         const int type = value.typeId();
         const qlonglong number = (type == QMetaType::LongLong || type == QMetaType::Int)
             ? value.toLongLong(&ok)
             : value.toString().trimmed().toLongLong(&ok, 10);
         env->lastUpdate.setValue(ok ? number : 0);
     }},
    {"markirovka-cdns",
     [](AppEnv* env, const QString&, const QVariant& value) { env->markingCdns.setValue(value.toString()); }},
    {"point",
     [](AppEnv* env, const QString& key, const QVariant& value) { setObjectSection(env->pointConfig, key, value); }},
    {"terminal",
     [](AppEnv* env, const QString& key, const QVariant& value) { setObjectSection(env->terminalConfig, key, value); }},
    {"common",
     [](AppEnv* env, const QString& key, const QVariant& value) { setObjectSection(env->commonConfig, key, value); }},
    {"log-config",
     [](AppEnv* env, const QString& key, const QVariant& value) { setObjectSection(env->logConfig, key, value); }},
    {"sync-config",
     [](AppEnv* env, const QString& key, const QVariant& value) { setObjectSection(env->syncConfig, key, value); }},
    {"mqtt-config",
     [](AppEnv* env, const QString& key, const QVariant& value) { setObjectSection(env->mqttConfig, key, value); }},
    {"remote-control-config",
     [](AppEnv* env, const QString& key, const QVariant& value) {
         setObjectSection(env->remoteControlConfig, key, value);
     }},
    {"tips-config",
     [](AppEnv* env, const QString& key, const QVariant& value) { setObjectSection(env->tipsConfig, key, value); }},
    {"print-config",
     [](AppEnv* env, const QString& key, const QVariant& value) { setObjectSection(env->printConfig, key, value); }},
    {"delivery-config",
     [](AppEnv* env, const QString& key, const QVariant& value) { setArraySection(env->deliveryConfig, key, value); }},
    {"point-terminal-config",
     [](AppEnv* env, const QString& key, const QVariant& value) {
         setArraySection(env->pointTerminalConfig, key, value);
     }},
};

} // namespace

// This key has no entry in configKeys: run() picks its row out itself and applies it after the
// loop.
const char* const ENVService::ServiceMenuKey = "service-menu";

// The environment is borrowed: nothing here deletes it, and run() uses the pointer without a null
// check.
ENVService::ENVService(AppEnv* env, QObject* parent) : IService(parent), env(env) {}

// Matters only before the first successful run(), the one time the switches are walked. An empty
// list counts as set: no switch is applied then, and the application's own arguments are not
// consulted.
void ENVService::setArguments(const QStringList& arguments)
{
    m_arguments = arguments;
}

// Called only when the uuid is still empty after the switches of the first successful run().
void ENVService::setVendorIdProvider(std::function<QString()> provider)
{
    m_vendorIdProvider = std::move(provider);
}

void ENVService::setFailureBox(FailureBox box)
{
    QMutexLocker lock(&failureBoxMutex);
    failureBox = std::move(box);
}

void ENVService::showFailureBox(const QString& title, const QString& text)
{
    FailureBox box;
    {
        // The function is copied and the lock released before the call: a modal box can stay open
        // for long, and a setFailureBox() made meanwhile, even from inside the box, would
        // otherwise wait on this lock.
        QMutexLocker lock(&failureBoxMutex);
        box = failureBox;
    }
    if (box) {
        box(title, text);
        return;
    }
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
}

QStringList ENVService::arguments() const
{
    return m_arguments ? *m_arguments : QCoreApplication::arguments();
}

QString ENVService::vendorId() const
{
    return m_vendorIdProvider ? m_vendorIdProvider() : vendorDeviceId();
}

// Every call reads the table again, but the switches are not applied a second time, so on a later
// call a row replaces what a switch had set in the same variable.
void ENVService::run()
{
    try {
        // Recount the unsent outbox rows; the model reports its own failures.
        env->syncModel.update();

        QSqlQuery query = AsyncSQLQuery::execHere(QStringLiteral("SELECT key, value FROM config"));
        // Holds the row back until the loop ends, and stays invalid when the table has no such
        // row.
        QVariant serviceMenu;
        while (query.next()) {
            const QString key = query.value(0).toString();
            if (key == QLatin1String(ServiceMenuKey))
                serviceMenu = query.value(1);
            else
                applyRow(key, query.value(1));
        }
        // The service menu's choices hold over the sections they touch (the
        // push level of "log-config"), whatever order the rows came in.
        if (serviceMenu.isValid()) {
            const QJsonObject stored = sectionDocument(QString::fromLatin1(ServiceMenuKey), serviceMenu,
                                                       StoredForm::Object)
                                           .object();
            // Only three keys are passed on: a stored "isFullscreen" would be understood by
            // applySecretMenuSettings() but is left out here. A key that is not stored stays
            // absent, so its variable keeps its value.
            QJsonObject values;
            for (const char* key : {"useHttps", "ignoreSslError", "lvlPushLog"}) {
                if (stored.contains(QLatin1String(key)))
                    values.insert(QLatin1String(key), stored.value(QLatin1String(key)));
            }
            applySecretMenuSettings(values);
        }
    } catch (const AppException& e) {
        VL_LOG_CRITICAL("[ENV] op=run status=error msg=", e.message(), " desc=", e.description());
        showFailureBox(tr("Ошибка"),
                       tr("Неудалось обратиться к базе данных. Возможно нужно запустить программу от имени "
                          "Администратора"));
        // firstRun is still true here, so the next run() that reads the table applies the switches
        // and the identifier. Rows applied before the failure are not taken back.
        return;
    }
    if (!firstRun)
        return;
    // The switches come after the stored values so that they win: "--use-http" turns useHttps off
    // even where the service menu stored true. The identifier comes after the switches so that it
    // does not displace "--uuid".
    applySwitches();
    if (env->uuid.value().isEmpty())
        env->uuid.setValue(vendorId());
    firstRun = false;
}

// Reloads already under way are not cancelled; their results are dropped once the service object
// is gone.
void ENVService::stop() {}

// A key without an entry falls out of the loop and is ignored without a message.
void ENVService::applyRow(const QString& key, const QVariant& value)
{
    for (const ConfigKey& entry : configKeys) {
        if (key == QLatin1String(entry.key)) {
            entry.apply(env, key, value);
            return;
        }
    }
}

namespace {

// An empty word is not a switch, so it can pass as one of the values of "--mqtt".
bool isSwitch(const QString& word)
{
    return word.startsWith(QLatin1Char('-'));
}

} // namespace

// Walks the words once. A branch that takes values moves `i` past them, so that they are not
// examined as switches themselves. A switch with too few values after it matches no branch and is
// passed over silently.
void ENVService::applySwitches()
{
    const QStringList args = arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& argument = args.at(i);
        // The number of words after this one: with 5 words and i = 1 it is 3, just enough for the
        // host, port and login of "--mqtt".
        const qsizetype following = args.size() - 1 - i;
        if (argument == QLatin1String("--use-virtual-keyboard")) {
            env->useVirtualKeyboard.setValue(true);
        } else if (argument == QLatin1String("--use-fullscreen")) {
            env->isFullscreen.setValue(true);
        } else if (argument == QLatin1String("--use-http")) {
            env->useHttps.setValue(false);
        } else if (argument == QLatin1String("--ignore-ssl-error")) {
            env->ignoreSslError.setValue(true);
        } else if (argument == QLatin1String("--use-mock-kkt")) {
            // Registers added on this terminal are the mock register: a local
            // choice of this terminal (its command line), never synced data.
            env->useMockMode.setValue(true);
        } else if ((argument == QLatin1String("--host") || argument == QLatin1String("-h")) && following >= 1) {
            env->host.setValue(args.at(++i));
        } else if (argument == QLatin1String("--mqtt") && following >= 3 && !isSwitch(args.at(i + 1))
                   && !isSwitch(args.at(i + 2)) && !isSwitch(args.at(i + 3))) {
            // Host, port and login. The password is a setting (the stored
            // section, else the deployment's), never a word of the command
            // line, where every user of the machine can read it: a fourth
            // word is passed over, unread and unlogged.
            MqttConfig mqtt = env->mqttConfig.value();
            // The copy starts from the section read from the table, so fields the switch does not
            // give keep their stored values.
            mqtt.enabled = true;
            mqtt.host = args.at(i + 1);
            bool ok = false;
            const int port = args.at(i + 2).toInt(&ok, 10);
            // A port that is not a base-10 integer gives 0; the other values of the switch are
            // still taken.
            mqtt.port = ok ? port : 0;
            mqtt.login = args.at(i + 3);
            if (mqtt.password.isEmpty())
                mqtt.password = DeploymentDefaults::mqttPassword();
            env->mqttConfig.setValue(mqtt);
            // From i = 1 this gives 4, the login, and the loop's own step would go on to 5. The
            // word at 5 is looked at first, because a plain word there is the one to pass over.
            i += 3;
            if (i + 1 < args.size() && !isSwitch(args.at(i + 1))) {
                ++i;
                VL_LOG_WARNING("[ENV] op=switch name=--mqtt status=warning msg=password-on-command-line-ignored");
            }
        } else if (argument == QLatin1String("--uuid") && following >= 1) {
            env->uuid.setValue(args.at(++i));
        }
    }
}

// Reads the record again by the uuid it has now, without waiting for the query. A missing row or a
// failed query leaves the variable as it is. The inner failure handler takes an AppException, the
// outer one whatever else was thrown. A Record needs a `uuid` and a fromQuery().
template <class Record, class Variable>
void ENVService::reloadRecord(Variable& variable, const QString& table)
{
    const Record current = variable.value();
    if (current.uuid.isEmpty())
        return;
    // The table name comes from the fixed list of updateEnvEntities and is
    // quoted ("order" is an SQL keyword); the uuid is bound.
    const QString sql = QStringLiteral("SELECT * FROM \"%1\" WHERE uuid = ?").arg(table);
    // Numbers are counted per table, so a reload of "order" does not outdate one of "shift". An
    // empty record has returned above and takes no number.
    const quint64 number = m_reloads[table].ask();
    vl::onFailed(vl::onFailed(vl::then(AsyncSQLQuery::read(sql, {current.uuid},
                                           [](QSqlQuery& query) {
                                               // Stays empty when no row has the uuid, so that a
                                               // missing row is not mistaken for a record with
                                               // default values.
                                               std::optional<Record> found;
                                               if (query.next()) {
                                                   Record record;
                                                   record.fromQuery(query);
                                                   found = record;
                                               }
                                               return found;
                                           }),
                                  // The query may end after this service (and the environment) is
                                  // gone: the steps are bound to the application object, and the
                                  // record is taken only while the service is there. Reloads may end
                                  // in another order than they were asked for: the record is taken
                                  // only from the newest one, and only while the variable still holds
                                  // that record (another order chosen meanwhile stays chosen).
                                  vl::guiContext(),
                                  [self = QPointer<ENVService>(this), &variable, table, number, uuid = current.uuid](
                                      const std::optional<Record>& found) {
                                      // `self` has to be tested first: m_reloads belongs to the
                                      // service, and `variable` is a reference that may no longer
                                      // be valid once the service is gone.
                                      if (!self || !self->m_reloads[table].take(number))
                                          return;
                                      if (found && variable.value().uuid == uuid)
                                          variable.setValue(*found);
                                  }),
                     vl::guiContext(),
                     [](const AppException& e) {
                         VL_LOG_CRITICAL(
                             "[ENV] op=updateEnvEntities status=error msg=", e.message(), " desc=", e.description());
                     }),
        vl::guiContext(),
        [] { VL_LOG_CRITICAL("[ENV] op=updateEnvEntities status=error msg=", "unexpected failure"); });
}

// Each branch ties a table to the record type and the variable it fills, since the type has to be
// known at compile time.
void ENVService::updateEnvEntities(const QString& table)
{
    if (table == QLatin1String("shift"))
        reloadRecord<Shift>(env->generalShift, QStringLiteral("shift"));
    else if (table == QLatin1String("order"))
        reloadRecord<Order>(env->currentOrder, QStringLiteral("order"));
}

// Changes only the environment; nothing is written to the `config` table here. run() passes the
// stored choices through it, and other callers may pass any of the keys.
void ENVService::applySecretMenuSettings(const QJsonObject& values)
{
    // A key that is present with something other than a JSON boolean, such as 1 or "true", sets
    // the variable to false; an absent key leaves it alone.
    const auto flag = [&values](const char* key, auto& variable) {
        const QString name = QString::fromLatin1(key);
        if (values.contains(name))
            variable.setValue(values.value(name).toBool(false));
    };
    flag("ignoreSslError", env->ignoreSslError);
    flag("useHttps", env->useHttps);
    if (values.contains(QStringLiteral("lvlPushLog"))) {
        // The section is copied, changed and set as a whole, so its other log settings stay as
        // they were.
        LogConfig log = env->logConfig.value();
        log.push_lvl = ConfigReader::toInteger(values.value(QStringLiteral("lvlPushLog")), 0);
        env->logConfig.setValue(log);
    }
    flag("isFullscreen", env->isFullscreen);
    flag("useVirtualKeyboard", env->useVirtualKeyboard);
    flag("useMockMode", env->useMockMode);
}

// Zero is also what an unreadable "last_update" row gives. The row itself is not touched here, so
// a later run() takes its value from the table again.
void ENVService::resetLastUpdate()
{
    env->lastUpdate.setValue(0);
}
