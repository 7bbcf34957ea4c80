/*
 * Takes print requests from flows and the settings screen to the printer list in m_factory, and
 * reports failures as a TextException or to the script callback. Documents with an init() are
 * built first and then go through print(), which hops to this object's thread and turns a false
 * result into an exception. The settings form moves through edit() or add() to save(), which
 * stores the row and may then print a test page. That check is tracked by m_checkTurn, m_checked
 * and m_checkDoc, shared by save() and cancelCheck(). run() has to come before printing, as it
 * loads the printers and sets the barcode renderer.
 */
#include "services/printing/printservice.h"

#include "appcore/appenv.h"
#include "devices/printing/printers/iprinterdevice.h"
#include "devices/shared/appexception.h"
#include "devices/shared/continuation.h"
#include "devices/shared/failedfuture.h"
#include "exceptions/dbexception.h"
#include "exceptions/textexception.h"
#include "services/kkt/repeater.h"
#include "services/kkt/service.h"
#include "services/printing/acquiringslipdocument.h"
#include "services/printing/manufactorycheckdocument.h"
#include "services/printing/printtestdocument.h"
#include "services/printing/qzxingbarcoderenderer.h"
#include "utils/answerfailures.h"
#include "utils/formproblems.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"
#include "utils/scriptcallback.h"

#include <QCoreApplication>
#include <QPointer>
#include <typeinfo>

namespace Printing {

namespace {

// Failures of either exception family as the user's TextException.
QFuture<void> asUserFailure(QFuture<void> future)
{
    // The two handlers are chained because the two AppException classes are caught separately: the
    // inner one converts the application's own, the outer one that of KktPrintingShared. Message
    // and description are carried over unchanged.
    return vl::onFailed(
        vl::onFailed(
            future, [](const AppException& error) { throw TextException(error.message(), error.description()); }),
        [](const KktPrintingShared::AppException& error) {
            throw TextException(error.message(), error.description());
        });
}

Kkt::BaseFactory* registersOf(Kkt::Service* kkt)
{
    return kkt ? kkt->factory() : nullptr;
}

} // namespace

PrintService::PrintService(AppEnv* env, Kkt::Service* kktService, QObject* parent)
    : IPrintService(parent),
      m_env(env),
      m_kkt(kktService),
      m_factory(env ? &env->syncModel : nullptr, registersOf(kktService), this),
      m_settings(env ? &env->departmentModel : nullptr, registersOf(kktService))
{
}

PrintService::~PrintService()
{
    // The global renderer is cleared only if it is the one owned here; one installed by someone
    // else stays. Without this the global pointer would outlive m_renderer.
    if (m_renderer && barcodeRenderer() == m_renderer.get())
        setBarcodeRenderer(nullptr);
}

void PrintService::run()
{
    // An already installed renderer is kept, and m_renderer then stays null, which stop() and the
    // destructor rely on to leave it alone.
    if (!barcodeRenderer()) {
        m_renderer = std::make_unique<QZXingBarcodeRenderer>();
        setBarcodeRenderer(m_renderer.get());
    }
    // The user id is set before the first update() so that the printers are read with it in place.
    if (m_env)
        m_factory.setUserId(m_env->terminalConfig.value().user_id);
    // Retries may still be running when the service is destroyed, so the lambdas hold a QPointer;
    // once it is null, an attempt ends as an empty success and nothing is pushed.
    const QPointer<PrintService> self(this);
    vl::onFailed(Repeater::repeat<void, DBException>(
                     [self] { return self ? self->m_factory.update() : QtFuture::makeReadyFuture(); }, 5, 10),
        vl::guiContext(), [self](const AppException& error) {
            VL_LOG_CRITICAL("[PRINT] op=run status=error msg=", error.message(), " desc=", error.description());
            if (self)
                emit self->push(PushType::Error, tr("Неудалось прочесть настройки принтеров: %1").arg(error.message()),
                                false);
        });
}

void PrintService::stop()
{
    // The global pointer is cleared before the renderer is deleted; the other way round it would
    // dangle for a moment.
    if (m_renderer && barcodeRenderer() == m_renderer.get())
        setBarcodeRenderer(nullptr);
    m_renderer.reset();
}

QFuture<void> PrintService::print(QSharedPointer<AbstractPrintableDocument> doc)
{
    VL_LOG_DEBUG("[PRINT] doc=", doc ? typeid(*doc).name() : "null");
    QFuture<bool> printed = vl::onObjectThread<bool>(
        this, [this, doc] { return m_factory.printDocument(doc); },
        TextException(tr("Не удалось напечатать документ"), QString()));
    // The factory reports an unprinted document as false. Throwing here gives callers a single
    // failure path: a future that finishes normally means the document was printed.
    return asUserFailure(vl::then(printed, [](bool ok) {
        if (ok) {
            VL_LOG_DEBUG("[PRINT] status=ok");
            return;
        }
        VL_LOG_WARNING("[PRINT] status=error");
        throw TextException(tr("Не удалось напечатать документ"), QString());
    }));
}

QFuture<void> PrintService::openCashdrawer()
{
    VL_LOG_DEBUG("[CASHDRAW] op=open via=printer");
    return m_factory.openCashdrawer();
}

bool PrintService::canPrintKitchenTicket(const KitchenTicket& ticket)
{
    // The probe carries only the department and the deleted flag, with an empty order and no
    // init(), because it is matched against the printers and not printed. The call blocks its
    // thread until the answer is there.
    const auto probe = QSharedPointer<ManufactoryCheckDocument>::create(m_env, PrintOrder(), ticket.departmentId,
                                                                        ticket.departmentName, ticket.deleted);
    return vl::onObjectThread<bool>(
               this,
               [this, probe] {
                   return QtFuture::makeReadyFuture(m_factory.canPrintDoc(probe.staticCast<AbstractPrintableDocument>()));
               },
               TextException(tr("Не удалось напечатать документ"), QString()))
        .result();
}

QFuture<void> PrintService::printKitchenTicket(const KitchenTicket& ticket)
{
    QSharedPointer<ManufactoryCheckDocument> doc;
    // Loading the order can throw right here, before any future exists; the catch turns that into
    // a failed future, so callers handle one kind of failure.
    try {
        PrintOrder order;
        order.load(ticket.orderUuid);
        QStringList uuids;
        // Only the uuids are taken from the ticket's items; what gets printed comes from the order
        // just loaded.
        for (const ReceiptItem& item : ticket.items)
            uuids << item.uuid;
        doc = QSharedPointer<ManufactoryCheckDocument>::create(m_env, order.withItems(uuids), ticket.departmentId,
                                                               ticket.departmentName, ticket.deleted);
    } catch (const AppException& error) {
        return KktPrintingShared::failedFuture<void>(TextException(error.message(), error.description()));
    }
    // print() already converts its own failures; the outer asUserFailure() covers those of
    // doc->init(). unwrap() flattens the nested future, so the result finishes with the printing
    // and not with its start.
    return asUserFailure(vl::unwrap(vl::then(doc->init(), [this, doc] { return print(doc); })));
}

QFuture<void> PrintService::printAcquiringSlip(QString escapedText)
{
    QString text = escapedText;
    text.remove(QLatin1Char('\r'));
    // Backslashes are doubled before line feeds are escaped. In the reverse order the backslash of
    // each new "\n" would be doubled as well, and the line break would turn into literal text.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    const auto doc = QSharedPointer<AcquiringSlipDocument>::create(text, m_env);
    // With no printer for slips the call succeeds without printing, so the payment flow sees no
    // error.
    if (!m_factory.canPrintDoc(doc))
        return QtFuture::makeReadyFuture();
    // A slip that does not print is reported to the user and stays failed in
    // the future: never taken for printed.
    return vl::onFailed(vl::unwrap(vl::then(doc->init(), [this, doc] { return print(doc); })), vl::guiContext(),
        [self = QPointer<PrintService>(this)](const AppException& error) {
            VL_LOG_CRITICAL("[PRINT] op=printAcquiringSlip status=error msg=", error.message(), " desc=",
                            error.description());
            if (self)
                emit self->push(PushType::Error, tr("Не удалось произвести печать: %1").arg(error.message()), false);
            // raise() passes the failure on after it was reported; "throw error" would cut it down
            // to a plain AppException.
            error.raise();
        });
}

void PrintService::edit(QString uuid, QJSValue cb)
{
    IPrinterDevice* printer = m_factory.deviceByUuid(uuid);
    if (!printer) {
        vl::callBack(cb, {QJSValue(tr("Устройство не найдено"))});
        return;
    }
    m_settings.load(printer);
    vl::callBack(cb);
}

void PrintService::add()
{
    m_settings.reset();
}

void PrintService::save(bool needCheck, QJSValue cb)
{
    // An invalid form returns before a turn is taken, so a check still running from an earlier
    // save is left undisturbed.
    if (!m_settings.validate(m_factory.devices())) {
        // The form keeps its error texts; the screen learns that nothing was stored.
        vl::callBack(cb, {QJSValue(tr("Не удалось сохранить принтер")), QJSValue(vl::formProblems(m_settings))});
        return;
    }
    const QPointer<PrintService> self(this);
    const int turn = m_checkTurn.take(needCheck);
    // The test page went to the printer: not when no check was asked for, the
    // check was given up ("Отмена", a later save) while the row was stored, or
    // the printer is gone meanwhile.
    const auto checkRan = std::make_shared<bool>(false);
    vl::onFailed(vl::onFailed(vl::then(vl::unwrap(vl::then(m_factory.upsert(m_settings.toJson()), vl::guiContext(),
              [self, turn, checkRan](IPrinterDevice* printer) -> QFuture<bool> {
                  // The true returned here does not claim a printed page: checkRan stays false,
                  // and the answer below is then the plain "stored" one.
                  if (!self || !printer || !self->m_checkTurn.isDue(turn))
                      return QtFuture::makeReadyFuture(true);
                  *checkRan = true;
                  const auto doc = QSharedPointer<PrintTestDocument>::create(self->m_env);
                  // The wait does not hold up the GUI thread, since the test page is built inside
                  // init() and its future is already finished.
                  doc->init().waitForFinished();
                  // Printer and page are noted before printing starts, so that cancelCheck() finds
                  // them for as long as the job runs.
                  self->m_checked = printer;
                  self->m_checkDoc = doc;
                  return self->m_factory.printDocument(printer->uuid, doc);
              })), vl::guiContext(),
              [self, cb, turn, checkRan](bool printed) {
                  // A later save's check under way is not this one's to end.
                  if (self && self->m_checkTurn.isDue(turn)) {
                      self->m_checkTurn.end();
                      self->endCheck();
                  }
                  // Stored either way; with a check the answer says what it found.
                  if (!*checkRan)
                      vl::callBack(cb);
                  else if (printed)
                      vl::callBack(cb, {QJSValue(false), QJSValue(tr("Принтер на связи: тестовая страница напечатана"))});
                  else
                      vl::callBack(cb, {QJSValue(false),
                                        QJSValue(tr("Принтер не напечатал тестовую страницу: проверьте, что он включён, "
                                                    "подключён и в нём есть бумага")),
                                        QJSValue(true)});
              }), vl::guiContext(), [cb](const AppException& failure) {
            vl::callBack(cb, {QJSValue(failure.message()), QJSValue(failure.description())});
        }), vl::guiContext(), [cb](const KktPrintingShared::AppException& failure) {
            vl::callBack(cb, {QJSValue(failure.message()), QJSValue(failure.description())});
        });
}

void PrintService::cancelCheck()
{
    // Copies are taken because endCheck() clears both members. The shared pointer keeps the page
    // alive during cancelPrint(), and the QPointer is null if the printer has been deleted.
    const QPointer<IPrinterDevice> checked = m_checked;
    const QSharedPointer<AbstractPrintableDocument> doc = m_checkDoc;
    m_checkTurn.end();
    endCheck();
    if (checked && doc)
        checked->cancelPrint(doc.data());
}

void PrintService::endCheck()
{
    m_checked = nullptr;
    m_checkDoc.reset();
}

void PrintService::remove(QString uuid, QJSValue cb)
{
    // The first callback argument tells the outcome: false for a removed printer, otherwise the
    // error message, followed by its description.
    vl::answerFailures(
        vl::then(m_factory.remove(uuid), vl::guiContext(), [cb] { vl::callBack(cb, {QJSValue(false)}); }),
        "[PRINT] op=remove status=error msg=", ::vl::fileName(__FILE__),
        [cb](const QString& message, const QString& description) {
            vl::callBack(cb, {QJSValue(message), QJSValue(description)});
        });
}

void PrintService::runAction(QString uuid, QString type, QJSValue cb)
{
    IPrinterDevice* printer = m_factory.deviceByUuid(uuid);
    if (!printer) {
        vl::callBack(cb, {QJSValue(tr("Устройство не найдено"))});
        return;
    }
    if (!isCashdrawerAction(type))
        return;
    // Only a printer of type "pos" is asked to open a drawer; for others the answer is true with a
    // message, and no device is touched.
    if (printer->type != QLatin1String("pos")) {
        vl::callBack(cb, {QJSValue(true), QJSValue(tr("Действие не поддерживается"))});
        return;
    }
    if (printer->openCashdrawer())
        vl::callBack(cb, {QJSValue(false), QJSValue(tr("Денежный ящик открыт"))});
    else
        vl::callBack(cb, {QJSValue(tr("Ошибка")), QJSValue(tr("Не удалось открыть денежный ящик"))});
}

} // namespace Printing
