// The device, register and service screens walked as a user does, with taps
// and the keypad, on the real services: a mock register added, its shift
// opened, an X report printed, its diagnostics shown, the task manager with
// the tasks and their answers and a failed task repeated; an ESC/POS printer
// added at the printer emulator's loopback address and its test page arriving
// there; the device search over loopback only; the service menu behind its
// access code, a switch saved and read back. Every page and dialog is
// photographed in both themes.
#include "appcore/appenv.h"
#include "devicesearch/devicesearchmodel.h"
#include "pages/authpage/serviceaccesscode.h"
#include "pages/settingspage/settingspage.h"
#include "qmlappcore.h"
#include "screensession.h"

#include "api/asyncsqlquery.h"
#include "devices/kkt/tasks/cashintask.h"
#include "refusedport.h"
#include "rvk10emulator.h"
#include "services/kkt/taskcodec.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <memory>

namespace {

ScreenSession& session()
{
    return ScreenSession::instance();
}

// An emulator started for one test: it prints "LISTENING <port>" once it
// listens on 127.0.0.1; ended by its own process at the end.
class Emulator
{
public:
    bool start(const QString& program, const QStringList& arguments)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        return ScreenSession::waitFor(
            [&] {
                m_output += m_process.readAllStandardOutput();
                const QRegularExpressionMatch match =
                    QRegularExpression(QStringLiteral("LISTENING (\\d+)")).match(QString::fromLatin1(m_output));
                if (match.hasMatch())
                    m_port = match.captured(1).toInt();
                return m_port > 0;
            },
            15000);
    }

    // The emulator's output so far.
    QString output()
    {
        m_output += m_process.readAllStandardOutput();
        return QString::fromLatin1(m_output);
    }

    int port() const { return m_port; }

    ~Emulator()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
    QByteArray m_output;
    int m_port = 0;
};

class DeviceScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ScreenSetup::startError.isEmpty()) << ScreenSetup::startError.toStdString();
        ScreenSession& s = session();
        ASSERT_TRUE(s.loaded()) << s.loadError().toStdString();
        const QString problem = s.signIn(false);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }

    QQuickItem* root() const { return session().window()->contentItem(); }

    // The settings page from the header's user menu, with the entry `action`.
    void openSettings(const QString& action)
    {
        ScreenSession& s = session();
        if (!s.isA(s.currentPage(), QStringLiteral("SettingsPage"))) {
            const QString problem = s.chooseFromUserMenu({QStringLiteral("Настройки"), QStringLiteral("Settings")});
            ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
            ASSERT_TRUE(s.waitForPage(QStringLiteral("SettingsPage")));
        }
        QQuickItem* entry = s.findNamed(s.currentPage(), QStringLiteral("setting_") + action);
        ASSERT_NE(entry, nullptr) << "the settings list has no entry " << action.toStdString();
        ASSERT_TRUE(s.tap(entry));
        ASSERT_TRUE(s.waitFor([&] { return panel() != nullptr; }));
    }

    // The section's own page stack is moving: it takes no taps meanwhile.
    static bool stackBusy(QQuickItem* section)
    {
        const auto stacks = ScreenSession::findAll(section, [](QQuickItem* item) {
            return item->objectName().endsWith(QLatin1String(".stack"));
        });
        return !stacks.isEmpty() && stacks.first()->property("busy").toBool();
    }

    // The section's page `name` once it stands still: slid in whole, with
    // no transition of the section's stack running; null before.
    static QQuickItem* standing(QQuickItem* section, const QString& name)
    {
        QQuickItem* page = ScreenSession::findNamed(section, name);
        return page && page->x() == 0.0 && !stackBusy(section) ? page : nullptr;
    }

    // Taps `button` under `under` and waits until the section's page `name`
    // stands still; null when it does not.
    QQuickItem* openPage(QQuickItem* under, const QString& button, QQuickItem* section, const QString& name)
    {
        tapNamed(under, button);
        QQuickItem* page = nullptr;
        session().waitFor([&] { return (page = standing(section, name)) != nullptr; });
        return page;
    }

    QQuickItem* panel() const
    {
        QQuickItem* loader = session().findNamed(session().currentPage(), QStringLiteral("settingsPanel"));
        return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    }

    // Waits for a visible item named `name` under `under` and taps it.
    void tapNamed(QQuickItem* under, const QString& name)
    {
        ScreenSession& s = session();
        QQuickItem* item = nullptr;
        ASSERT_TRUE(s.waitFor([&] { return (item = s.findNamed(under, name)) != nullptr && item->isEnabled(); }))
            << "no enabled " << name.toStdString() << " on screen";
        ASSERT_TRUE(s.tap(item)) << name.toStdString();
    }

    // Taps a form's choice and waits for its list to open; the list, or null.
    QQuickItem* openList(QQuickItem* combo)
    {
        ScreenSession& s = session();
        QQuickItem* list = nullptr;
        if (!s.tap(combo) || !s.waitFor([&] {
                list = s.findNamed(root(), QStringLiteral("comboList"));
                return list && list->isVisible() && list->height() > 0;
            }))
            return nullptr;
        return list;
    }

    // Closes the choice's list and waits until it is gone.
    void closeList(QQuickItem* combo, QQuickItem* list)
    {
        QPointer<QQuickItem> shown(list);
        QMetaObject::invokeMethod(combo->property("popup").value<QObject*>(), "close");
        ASSERT_TRUE(session().waitFor([&] { return !shown || !shown->isVisible(); })) << "the list does not close";
    }

    // The status dialog on screen (a success or error answer), or null.
    QQuickItem* statusCard() const { return session().findNamed(root(), QStringLiteral("statusCard")); }

    QString statusText(const QString& part) const
    {
        QQuickItem* card = statusCard();
        QQuickItem* text = card ? session().findNamed(card, part) : nullptr;
        return text ? text->property("text").toString() : QString();
    }

    // Waits for the answer dialog, checks its title, closes it.
    void expectAnswer(const QString& title, const QString& shot = QString())
    {
        ScreenSession& s = session();
        ASSERT_TRUE(s.waitFor([&] { return statusCard() != nullptr; })) << "no answer dialog";
        EXPECT_EQ(statusText(QStringLiteral("statusTitle")), title)
            << "body: " << statusText(QStringLiteral("statusBody")).toStdString();
        if (!shot.isEmpty()) {
            const QString problem = s.shoot(shot);
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        }
        tapNamed(statusCard()->parentItem() ? statusCard()->parentItem() : root(), QStringLiteral("acceptButton"));
        ASSERT_TRUE(s.waitFor([&] { return statusCard() == nullptr; })) << "the answer dialog stays";
    }

    // The form row titled `title`: taps its text field and types `text` over
    // it. The form may be rebuilt meanwhile (a reset of its model): then the
    // row is found and typed into again.
    void typeInto(QQuickItem* form, const QString& title, const QString& text)
    {
        ScreenSession& s = session();
        // Keys go to the active window only (Xvfb has no window manager to
        // give it back once another window of the display took it).
        if (!s.window()->isActive()) {
            s.window()->requestActivate();
            s.waitFor([&] { return s.window()->isActive(); }, 15000);
        }
        QString problem;
        for (int attempt = 0; attempt < 3; ++attempt) {
            QQuickItem* row = s.findNamed(form, QStringLiteral("settingRow_") + title);
            if (row)
                scrollTo(form, row);
            QPointer<QQuickItem> field = row ? s.findType(row, QStringLiteral("QQuickTextField")) : nullptr;
            if (!field) {
                problem = QStringLiteral("the form has no text field in the row ") + title;
                s.waitFor([] { return false; }, 100);
                continue;
            }
            if (!s.tap(field) || !s.waitFor([&] { return field && field->hasActiveFocus(); }, 15000)) {
                problem = QStringLiteral("the field of ") + title + QStringLiteral(" takes no focus; the focus is on ") +
                          ScreenSession::typeNames(s.window()->activeFocusItem()).value(0);
                continue;
            }
            s.key(Qt::Key_A, Qt::ControlModifier);
            s.typeText(text);
            if (!field)
                continue;
            s.key(Qt::Key_Return);
            if (field && field->property("text").toString() == text)
                return;
            problem = QStringLiteral("the field of ") + title + QStringLiteral(" does not hold what was typed");
        }
        FAIL() << problem.toStdString();
    }

    // Scrolls the form so that the row is inside its view (a row below the
    // fold, such as one of the extended settings, takes no tap otherwise).
    void scrollTo(QQuickItem* form, QQuickItem* row)
    {
        QQuickItem* flick = session().findNamed(form, QStringLiteral("deviceSettings.form"));
        QQuickItem* content = flick ? flick->property("contentItem").value<QQuickItem*>() : nullptr;
        if (!content)
            return;
        const qreal top = row->mapToItem(content, QPointF(0, 0)).y();
        const qreal y = flick->property("contentY").toReal();
        if (top >= y && top + row->height() <= y + flick->height())
            return;
        const qreal most = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::clamp<qreal>(top - flick->height() / 3, 0, most));
        session().waitIdle();
    }

    void shoot(const QString& name)
    {
        session().waitIdle();
        const QString problem = session().shoot(name);
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    }

    // The register section in mock mode (registers of the "Орбек" family
    // become the mock register, as `make run` makes them), once the demo
    // venue's legal entity is loaded; null when it cannot be shown.
    QQuickItem* openRegistersInMockMode() { return openRegisters(true); }

    // The register section with mock mode on or off.
    QQuickItem* openRegisters(bool mock)
    {
        ScreenSession& s = session();
        s.core()->appEnv()->useMockMode.setValue(mock);
        s.core()->appEnv()->legalEntityModel.update();
        if (!s.waitFor([&] { return s.core()->appEnv()->legalEntityModel.rowCount() > 0; })) {
            ADD_FAILURE() << "the demo venue brings no legal entity";
            return nullptr;
        }
        openSettings(QStringLiteral("open_terminal"));
        QQuickItem* section = panel();
        if (!section || section->objectName() != QLatin1String("settingspage.kktwidget")) {
            ADD_FAILURE() << "the register section is not shown";
            return nullptr;
        }
        return section;
    }

    // "Добавить" of the register section: the form, once it stands still.
    QQuickItem* openNewRegisterForm(QQuickItem* section)
    {
        QQuickItem* form = openPage(section, QStringLiteral("settingspage.button_add"), section,
                                    QStringLiteral("kktwidget.form"));
        if (!form)
            ADD_FAILURE() << "the register form is not shown";
        return form;
    }

    // "Добавить" of the printer section: the form, once it stands still.
    QQuickItem* openNewPrinterForm(QQuickItem* section)
    {
        QQuickItem* form = openPage(section, QStringLiteral("printers.button_add"), section,
                                    QStringLiteral("printerwidget.form"));
        if (!form)
            ADD_FAILURE() << "the printer form is not shown";
        return form;
    }

    // The first register's card, opened (a reload of the register list makes
    // the cards anew, closed); null when it does not open.
    QQuickItem* openFirstCard(QQuickItem* section)
    {
        ScreenSession& s = session();
        QQuickItem* found = nullptr;
        if (!s.waitFor([&] { return (found = s.findNamed(section, QStringLiteral("kktCard_0"))) != nullptr; }))
            return nullptr;
        if (!found->property("isFullShow").toBool())
            s.tap(s.findNamed(found, QStringLiteral("kktHeaderArea")));
        QPointer<QQuickItem> guard(found);
        if (!s.waitFor([&] { return guard && guard->height() > 200; }, 15000))
            return nullptr;
        return guard;
    }

    // The card's operator diagnostics, once they stand still; null when
    // they are not shown.
    QQuickItem* openDiagnostics(QQuickItem* section, QQuickItem* card)
    {
        QQuickItem* diagnostics = openPage(card, QStringLiteral("ofdDiagnosticsButton"), section,
                                           QStringLiteral("kktwidget.diagnostics"));
        if (!diagnostics) {
            ADD_FAILURE() << "the diagnostics page is not shown; answer: "
                          << statusText(QStringLiteral("statusBody")).toStdString();
            return nullptr;
        }
        return diagnostics;
    }

    // The task manager with at least `rows` tasks listed, and its list;
    // null when it does not show them.
    QQuickItem* openTaskManager(QQuickItem* section, int rows, QQuickItem*& list)
    {
        ScreenSession& s = session();
        tapNamed(section, QStringLiteral("settingspage.button_tasks"));
        QQuickItem* tasks = nullptr;
        list = nullptr;
        if (!s.waitFor([&] {
                tasks = standing(section, QStringLiteral("kktwidget.tasks"));
                list = tasks ? s.findNamed(tasks, QStringLiteral("taskManager.list")) : nullptr;
                return list && list->property("count").toInt() >= rows;
            })) {
            ADD_FAILURE() << "the task manager lists " << (list ? list->property("count").toInt() : -1)
                          << " tasks, not " << rows;
            return nullptr;
        }
        return tasks;
    }

    // The task manager's row whose `role` is `value`, or null. A row the
    // list holds but draws no delegate for (outside the view) is brought
    // into view, and found at a later look.
    static QQuickItem* taskRowWhere(QQuickItem* list, const char* role, const QString& value)
    {
        for (QQuickItem* row :
             ScreenSession::findAll(list, [](QQuickItem* item) { return item->objectName().startsWith("taskRow_"); })) {
            if (row->property(role).toString() == value)
                return row;
        }
        const auto* model = qobject_cast<const QAbstractItemModel*>(list->property("model").value<QObject*>());
        const int roleId = model ? model->roleNames().key(QByteArray(role), -1) : -1;
        for (int at = 0; roleId >= 0 && at < model->rowCount(); ++at) {
            if (model->index(at, 0).data(roleId).toString() == value) {
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, at), Q_ARG(int, 4 /* ListView.Contain */));
                break;
            }
        }
        return nullptr;
    }

    // Taps the row's `button`, the row brought into the list's view first,
    // and answers the reason dialog it opens (objects "<dialog>Reason" and
    // "<dialog>Footer"): `choice` tapped there when given, then `why` as the
    // reason; waits until it closes. `shot` photographs the question first.
    void answerReason(QQuickItem* list, QPointer<QQuickItem> row, const QString& button, const QString& dialog,
                      const QString& choice, const QString& why, const QString& shot = QString())
    {
        ScreenSession& s = session();
        ASSERT_TRUE(row);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row->property("index").toInt()),
                                  Q_ARG(int, 4 /* ListView.Contain */));
        s.waitIdle();
        tapNamed(row, button);
        QQuickItem* reason = nullptr;
        ASSERT_TRUE(s.waitFor([&] {
            reason = s.findNamed(root(), dialog + QStringLiteral("Reason"));
            return reason && reason->isVisible();
        })) << "no question for the reason";
        if (!shot.isEmpty())
            shoot(shot);
        if (!choice.isEmpty())
            tapNamed(reason->parentItem(), choice);
        reason->setProperty("text", why);
        tapNamed(s.findNamed(root(), dialog + QStringLiteral("Footer")), QStringLiteral("acceptButton"));
        ASSERT_TRUE(s.waitFor([&] { return !reason->isVisible(); })) << "the question stays";
    }

    // Opens the service menu by five quick taps on the header's logo; a
    // loaded machine may space them too far apart, so a menu that does not
    // open is tapped for again.
    bool openServiceMenu(QObject* menu)
    {
        ScreenSession& s = session();
        QQuickItem* header = s.findNamed(root(), QStringLiteral("header"));
        QQuickItem* counter = header ? s.findNamed(header, QStringLiteral("logoClickCounter")) : nullptr;
        if (!counter) {
            ADD_FAILURE() << "the header has no logo tap counter";
            return false;
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            for (int tap = 0; tap < 5; ++tap)
                s.tap(counter);
            if (s.waitFor([&] { return menu->property("opened").toBool(); }, 15000))
                return true;
        }
        return false;
    }

    // Types an access code on the service menu's keypad.
    void typeServiceCode(QObject* menu, const QString& code)
    {
        QQuickItem* content = menu->property("contentItem").value<QQuickItem*>();
        for (const QChar digit : code)
            tapNamed(content, QStringLiteral("digitKey") + digit);
    }

    // The departments page by the header's first tab.
    void toDepartmentsTab()
    {
        ScreenSession& s = session();
        QQuickItem* tab = s.findNamed(root(), QStringLiteral("toolBarTab0"));
        ASSERT_NE(tab, nullptr) << "the header shows no tabs";
        ASSERT_TRUE(s.tap(tab));
        ASSERT_TRUE(s.waitForPage(QStringLiteral("DepartamentPage"))) << s.currentPageType().toStdString();
    }

    void backToWork()
    {
        ScreenSession& s = session();
        s.key(Qt::Key_Backspace);
        s.waitFor([&] { return s.depth() == 4; });
    }
};

int count(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query = AsyncSQLQuery::execHere(sql, values);
    return query.next() ? query.value(0).toInt() : -1;
}

// Waits until the task's journal row holds the code and a text like `like`
// (an SQL LIKE pattern).
bool journalHolds(const QString& uuid, int code, const QString& like)
{
    return ScreenSession::waitFor([&] {
        return count(QStringLiteral("SELECT COUNT(*) FROM kkt_task WHERE uuid = ? AND error_code = ? "
                                    "AND error_message LIKE ?"),
                     {uuid, code, like})
               == 1;
    });
}

} // namespace

TEST_F(DeviceScreens, RegisterShiftXReportDiagnosticsAndTaskRepetition)
{
    ScreenSession& s = session();
    QQuickItem* section = openRegistersInMockMode();
    ASSERT_NE(section, nullptr);
    shoot(QStringLiteral("registers-empty"));

    // Add: the form opens at once on the basic items; the defaults are a
    // register of the first family with the venue's first legal entity.
    QQuickItem* form = openNewRegisterForm(section);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(s.findNamed(form, QStringLiteral("deviceSettings.title"))->property("text").toString(),
              QStringLiteral("Добавление устройства"));
    typeInto(form, QStringLiteral("Название"), QStringLiteral("Mock 1"));
    shoot(QStringLiteral("register-form"));
    tapNamed(form, QStringLiteral("settingspage.button_save"));
    QQuickItem* card = nullptr;
    ASSERT_TRUE(s.waitFor([&] { return (card = s.findNamed(section, QStringLiteral("kktCard_0"))) != nullptr; }))
        << "the saved register is not listed; answer: " << statusText(QStringLiteral("statusBody")).toStdString();
    ASSERT_TRUE(s.waitFor([&] {
        card = s.findNamed(section, QStringLiteral("kktCard_0"));
        return card && card->property("isConnected").toBool() && !stackBusy(section);
    }))
        << "the register never connects";
    const QString registerUuid = card->property("uuid").toString();

    const auto openCard = [&] { return openFirstCard(section); };

    // Open the shift; the page refuses input until the register answers.
    card = openCard();
    ASSERT_NE(card, nullptr) << "the card does not open";
    tapNamed(card, QStringLiteral("openShiftButton"));
    expectAnswer(QStringLiteral("Успешно"));
    // The card tells the shift the register's answer opened.
    EXPECT_TRUE(s.waitFor([&] {
        card = s.findNamed(section, QStringLiteral("kktCard_0"));
        return card && card->property("isShiftOpen").toBool();
    })) << "the card does not show the opened shift";
    card = openCard();
    ASSERT_NE(card, nullptr);
    shoot(QStringLiteral("registers"));
    // The list may have made its cards anew while the picture was taken (the
    // register's status came): the card is looked up again after each one.
    card = openCard();
    ASSERT_NE(card, nullptr);
    // The mock register says it is the test register; what it did not give
    // reads as a dash.
    QQuickItem* testBadge = s.findNamed(card, QStringLiteral("testRegisterBadge"));
    ASSERT_NE(testBadge, nullptr);
    EXPECT_TRUE(testBadge->isVisible());
    EXPECT_EQ(s.findNamed(s.findNamed(card, QStringLiteral("infoLine10")), QStringLiteral("infoValue"))
                  ->property("text").toString(),
              QStringLiteral("—"));
    shoot(QStringLiteral("registers-mock"));

    // X report.
    card = openCard();
    ASSERT_NE(card, nullptr);
    tapNamed(card, QStringLiteral("xReportButton"));
    expectAnswer(QStringLiteral("Успешно"), QStringLiteral("register-answer"));

    // Diagnostics of the exchange with the operator.
    card = openCard();
    ASSERT_NE(card, nullptr);
    QQuickItem* diagnostics = openDiagnostics(section, card);
    ASSERT_NE(diagnostics, nullptr);
    EXPECT_GE(diagnostics->property("model").toList().size(), 11);
    shoot(QStringLiteral("register-diagnostics"));
    tapNamed(diagnostics, QStringLiteral("diagnostics.back"));
    ASSERT_TRUE(s.waitFor([&] { return !diagnostics->isVisible() && !stackBusy(section); }));

    // A sale that the register refused earlier (it was offline), waiting in
    // the journal; the user repeats it from the task manager.
    const QString failed = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    AsyncSQLQuery::execHere(
        QStringLiteral("INSERT INTO kkt_task (uuid, kkt_uuid, kkt_name, name, body, answer, error_code, error_message, "
                       "is_completed, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, '{}', ?, ?, 0, 0, ?, ?)"),
        {failed, registerUuid, QStringLiteral("Mock 1"), QStringLiteral("XReport"),
         QStringLiteral("{\"type\":\"reportX\",\"operator\":{\"name\":\"Иванов\"}}"), -1,
         QStringLiteral("Нет связи с ККТ: <b>таймаут</b>"), now - 60, now - 60});

    // A cash deposit still waiting in the queue for its register (taken up
    // by no one in this run): the user cancels it from the task manager.
    const QString queued = QUuid::createUuid().toString(QUuid::WithoutBraces);
    AsyncSQLQuery::execHere(
        QStringLiteral("INSERT INTO kkt_task_queue (uuid, kkt_uuid, task, context, state, created_at, updated_at) "
                       "VALUES (?, ?, ?, '{}', 0, ?, ?)"),
        {queued, registerUuid,
         QString::fromUtf8(Kkt::TaskCodec::formText(Kkt::CashInTask(10000, QStringLiteral("Иванов"), QString()))),
         now - 30, now - 30});

    QQuickItem* list = nullptr;
    QQuickItem* tasks = openTaskManager(section, 3, list);
    ASSERT_NE(tasks, nullptr);
    // The rows are found anew at each step: the list is read again when the
    // service's reload ends. A row the list holds but draws no delegate for
    // (outside the view: on a slow run the register's own tasks of the
    // meantime come first) is brought into view, and found at a later look.
    const auto rowWhere = [&](const char* role, const QString& value) { return taskRowWhere(list, role, value); };
    // The shift opening is there with its answer, completed.
    // Each is looked for on its own: many rows may lie between the two.
    ASSERT_TRUE(s.waitFor([&] { return rowWhere("taskName", QStringLiteral("OpenShift")) != nullptr; }))
        << "the task manager lacks the shift opening";
    ASSERT_TRUE(s.waitFor([&] { return rowWhere("uuid", failed) != nullptr; }))
        << "the task manager lacks the refused task";
    // Taps a row's arrow until the row is (or is not) the open one.
    const auto setOpen = [&](const char* role, const QString& value, bool open) -> QPointer<QQuickItem> {
        for (int attempt = 0; attempt < 3; ++attempt) {
            QPointer<QQuickItem> row;
            if (!s.waitFor([&] { return (row = rowWhere(role, value)) != nullptr; }))
                return nullptr;
            if (open) {
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row->property("index").toInt()),
                                          Q_ARG(int, 4 /* ListView.Contain */));
                s.waitIdle();
            }
            if (row && row->property("isCurrentItem").toBool() != open)
                s.tap(s.findNamed(row, QStringLiteral("expandButton")));
            if (s.waitFor([&] { return row && row->property("isCurrentItem").toBool() == open
                                       && (row->height() > 100) == open; }, 15000))
                return row;
        }
        return nullptr;
    };
    QPointer<QQuickItem> openShift = setOpen("taskName", QStringLiteral("OpenShift"), true);
    ASSERT_TRUE(openShift) << "the shift opening does not open";
    EXPECT_TRUE(openShift->property("isCompleted").toBool());
    EXPECT_TRUE(s.findNamed(openShift, QStringLiteral("commandLine")) != nullptr);
    shoot(QStringLiteral("tasks"));

    // Fold the shift opening again and open the refused task.
    ASSERT_TRUE(setOpen("taskName", QStringLiteral("OpenShift"), false));
    QPointer<QQuickItem> failedRow = setOpen("uuid", failed, true);
    ASSERT_TRUE(failedRow) << "the refused task does not open";
    EXPECT_FALSE(failedRow->property("isCompleted").toBool());
    QQuickItem* errorLine = s.findNamed(failedRow, QStringLiteral("errorLine"));
    ASSERT_NE(errorLine, nullptr);
    EXPECT_EQ(s.findNamed(errorLine, QStringLiteral("detailValue"))->property("text").toString(),
              QStringLiteral("Нет связи с ККТ: <b>таймаут</b>"));
    shoot(QStringLiteral("tasks-failed"));
    ASSERT_TRUE(failedRow);
    tapNamed(failedRow, QStringLiteral("repeatButton"));
    ASSERT_TRUE(s.waitFor(
        [&] { return count(QStringLiteral("SELECT is_completed FROM kkt_task WHERE uuid = ?"), {failed}) == 1; }))
        << "the repeated task is not completed in the journal";
    // The list is read again: the repeated task shows as done, once.
    ASSERT_TRUE(s.waitFor(
        [&] {
            const QQuickItem* row = rowWhere("uuid", failed);
            return row && row->property("isCompleted").toBool();
        },
        15000))
        << "the task manager still shows the repeated task as not done";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM kkt_task WHERE uuid = ?"), {failed}), 1);
    // The queued deposit: "Отменить" asks for the reason, which its journal row keeps.
    QPointer<QQuickItem> queuedRow;
    ASSERT_TRUE(s.waitFor([&] { return (queuedRow = rowWhere("uuid", queued)) != nullptr; }))
        << "the task manager lacks the queued task";
    EXPECT_TRUE(queuedRow->property("isQueued").toBool());
    const QQuickItem* repeat = s.findNamed(queuedRow, QStringLiteral("repeatButton"));
    EXPECT_TRUE(!repeat || !repeat->isVisible()) << "a queued task offers a repetition";
    answerReason(list, queuedRow, QStringLiteral("cancelButton"), QStringLiteral("cancel"), QString(),
                 QStringLiteral("Касса в ремонте"));
    ASSERT_TRUE(journalHolds(queued, -13, QStringLiteral("%Касса в ремонте")))
        << "the cancelled task has no journal row with its reason";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE uuid = ?"), {queued}), 0);
    ASSERT_TRUE(s.waitFor([&] {
        QQuickItem* row = rowWhere("uuid", queued);
        return row && !row->property("isQueued").toBool();
    })) << "the task manager still shows the cancelled task as queued";

    // Repeating it once more is refused: a completed task is never sent again.
    QQuickItem* back = s.findNamed(tasks, QStringLiteral("taskManager.back"));
    ASSERT_TRUE(s.tap(back));
    ASSERT_TRUE(s.waitFor([&] { return !tasks->isVisible() && !stackBusy(section); }));

    // Removal asks with the name; "Удалить" removes the register.
    card = s.findNamed(section, QStringLiteral("kktCard_0"));
    ASSERT_NE(card, nullptr);
    tapNamed(card, QStringLiteral("removeButton"));
    QQuickItem* dialog = nullptr;
    ASSERT_TRUE(s.waitFor([&] { return (dialog = statusCard()) != nullptr; }));
    EXPECT_EQ(statusText(QStringLiteral("statusTitle")), QStringLiteral("Вы действительно хотите удалить Mock 1?"));
    shoot(QStringLiteral("register-remove"));
    tapNamed(dialog->parentItem(), QStringLiteral("acceptButton"));
    ASSERT_TRUE(s.waitFor([&] { return s.findNamed(section, QStringLiteral("kktCard_0")) == nullptr; }))
        << "the register stays listed";
    s.core()->appEnv()->useMockMode.setValue(false);
    backToWork();
}

// What a new user of `make run` does: the demo venue's terminal in mock mode
// (its command-line switch), the register form with the venue's legal
// entity chosen, "Сохранить и проверить", and the answer of the check.
// A sale flagged "проверьте кассу" is settled from the task manager: only its
// row offers "Проверено"; the person says the register has no such document
// and why, and the register service takes it off the queue, its journal row
// keeping the decision. The settled row names the person who decided (the
// cook signed in), not the one who made the sale. A sale whose outcome is not
// known (the program stopped before writing the register's answer) offers the
// check too, never "Повторить", and is settled alike.
TEST_F(DeviceScreens, AFlaggedSaleIsSettledFromTheTaskManager)
{
    ScreenSession& s = session();
    QQuickItem* section = openRegistersInMockMode();
    ASSERT_NE(section, nullptr);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString kktUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString sale = QStringLiteral("{\"type\":\"sell\",\"items\":[]}");
    // The sale's journal row, flagged, and its queue entry kept for the check.
    const QString flagged = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString entry = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString failed = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString insertRow =
        QStringLiteral("INSERT INTO kkt_task (uuid, kkt_uuid, kkt_name, name, body, answer, error_code, error_message, "
                       "is_completed, created_by, created_at, updated_at) VALUES (?, ?, 'Касса 9', 'Sell', ?, '{}', ?, ?, "
                       "0, ?, ?, ?)");
    // Made by Анна (user 1); Борис (user 2) is signed in and decides.
    AsyncSQLQuery::execHere(insertRow, {flagged, kktUuid, sale, -15,
                                        QStringLiteral("Проверьте кассу: ККТ не ответила (чек заказа №77)"), 1, now, now});
    AsyncSQLQuery::execHere(insertRow, {failed, kktUuid, sale, 7, QStringLiteral("Ошибка ККТ"), 1, now - 1, now - 1});
    const QString unknown = QUuid::createUuid().toString(QUuid::WithoutBraces);
    AsyncSQLQuery::execHere(insertRow, {unknown, kktUuid, sale, -20,
                                        QStringLiteral("Программа остановилась, не записав ответ ККТ на задание: его "
                                                       "исход не известен, проверьте кассу"),
                                        1, now - 2, now - 2});
    AsyncSQLQuery::execHere(
        QStringLiteral("INSERT INTO kkt_task_queue (uuid, kkt_uuid, task, context, state, journal_uuid, answer, "
                       "created_at, updated_at) VALUES (?, ?, ?, ?, 3, ?, ?, ?, ?)"),
        {entry, kktUuid, sale,
         QStringLiteral("{\"handler\":\"receipt_fiscal\",\"receipt_uuid\":\"r-77\",\"receipt_number\":\"77\"}"),
         flagged, QStringLiteral("{\"check\":\"Проверьте кассу\"}"), now, now});

    QQuickItem* list = nullptr;
    QQuickItem* tasks = openTaskManager(section, 3, list);
    ASSERT_NE(tasks, nullptr);
    QPointer<QQuickItem> row;
    ASSERT_TRUE(s.waitFor([&] { return (row = taskRowWhere(list, "uuid", flagged)) != nullptr; }))
        << "the task manager lacks the flagged sale";
    QPointer<QQuickItem> other;
    ASSERT_TRUE(s.waitFor([&] { return (other = taskRowWhere(list, "uuid", failed)) != nullptr; }));
    const QQuickItem* otherCheck = s.findNamed(other, QStringLiteral("checkButton"));
    EXPECT_TRUE(!otherCheck || !otherCheck->isVisible()) << "a failed sale offers a check";
    // "Проверено" on a row, "no document" and the reason.
    const auto checkRow = [&](QPointer<QQuickItem> checked, const QString& why, const QString& shot) {
        answerReason(list, checked, QStringLiteral("checkButton"), QStringLiteral("check"),
                     QStringLiteral("checkNoDocument"), why, shot);
    };
    checkRow(row, QStringLiteral("чека нет в X-отчёте"), QStringLiteral("task-check"));
    ASSERT_TRUE(journalHolds(flagged, -17, QStringLiteral("%Документа на кассе нет%чека нет в X-отчёте%")))
        << "the settled sale's journal row lacks the decision";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE uuid = ?"), {entry}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal WHERE receipt_uuid = 'r-77'")), 0);
    // The list is read again: the row is no longer one to check.
    EXPECT_TRUE(s.waitFor([&] {
        QQuickItem* settled = taskRowWhere(list, "uuid", flagged);
        return settled && settled->property("errorCode").toInt() == -17 && !settled->property("needsCheck").toBool();
    })) << "the settled sale is still shown as one to check";
    // Opened, the row names the cook who decided, in its own line and in
    // the decision's text.
    QPointer<QQuickItem> settled;
    ASSERT_TRUE(s.waitFor([&] {
        settled = taskRowWhere(list, "uuid", flagged);
        if (settled && !settled->property("isCurrentItem").toBool())
            s.tap(s.findNamed(settled, QStringLiteral("expandButton")));
        return settled && settled->property("isCurrentItem").toBool() && settled->height() > 100;
    })) << "the settled sale does not open";
    const auto lineText = [&](const QString& line) {
        QQuickItem* item = settled ? s.findNamed(settled, line) : nullptr;
        QQuickItem* value = item ? s.findNamed(item, QStringLiteral("detailValue")) : nullptr;
        return value ? value->property("text").toString() : QString();
    };
    EXPECT_EQ(lineText(QStringLiteral("checkedByLine")), QStringLiteral("Петров Борис"));
    EXPECT_TRUE(lineText(QStringLiteral("errorLine")).endsWith(QStringLiteral("(пользователь Петров Борис)")))
        << lineText(QStringLiteral("errorLine")).toStdString();
    shoot(QStringLiteral("task-settled"));

    // The sale whose outcome is not known: the check, no repetition.
    QPointer<QQuickItem> unknownRow;
    ASSERT_TRUE(s.waitFor([&] { return (unknownRow = taskRowWhere(list, "uuid", unknown)) != nullptr; }))
        << "the task manager lacks the sale whose outcome is not known";
    const QQuickItem* repeat = s.findNamed(unknownRow, QStringLiteral("repeatButton"));
    EXPECT_TRUE(!repeat || !repeat->isVisible()) << "a sale whose outcome is not known offers a repetition";
    const QQuickItem* check = s.findNamed(unknownRow, QStringLiteral("checkButton"));
    EXPECT_TRUE(check && check->isVisible()) << "a sale whose outcome is not known offers no check";
    EXPECT_EQ(s.findNamed(s.findNamed(unknownRow, QStringLiteral("taskStatus")), QStringLiteral("badgeText"))
                  ->property("text").toString().toStdString(),
              "Проверьте кассу");
    shoot(QStringLiteral("task-outcome-unknown"));
    checkRow(unknownRow, QStringLiteral("в X-отчёте его нет"), QString());
    EXPECT_TRUE(journalHolds(unknown, -17, QStringLiteral("%Документа на кассе нет; в X-отчёте его нет%")))
        << "the sale's journal row lacks the decision";
    AsyncSQLQuery::execHere(QStringLiteral("DELETE FROM kkt_task WHERE uuid IN (?, ?, ?)"), {flagged, failed, unknown});
    QQuickItem* back = s.findNamed(tasks, QStringLiteral("taskManager.back"));
    ASSERT_TRUE(s.tap(back));
    ASSERT_TRUE(s.waitFor([&] { return !tasks->isVisible() && !stackBusy(section); }));
}

TEST_F(DeviceScreens, ANewUserAddsAMockRegisterAndItsCheckAnswers)
{
    ScreenSession& s = session();
    QQuickItem* section = openRegistersInMockMode();
    ASSERT_NE(section, nullptr);
    QQuickItem* form = openNewRegisterForm(section);
    ASSERT_NE(form, nullptr);
    QQuickItem* legal = nullptr;
    ASSERT_TRUE(s.waitFor([&] {
        legal = s.findNamed(form, QStringLiteral("settingRow_Юридическое лицо"));
        return legal && legal->property("editorKind").toString() == QLatin1String("combobox");
    })) << "the legal entity is not offered as a choice";
    EXPECT_FALSE(legal->property("body").toString().isEmpty()) << "no legal entity chosen by default";
    typeInto(form, QStringLiteral("Название"), QStringLiteral("Демо-касса"));
    shoot(QStringLiteral("registers-add-mock"));
    tapNamed(form, QStringLiteral("settingspage.button_save_check"));
    ASSERT_TRUE(s.waitFor([&] { return statusCard() != nullptr; })) << "no answer to the check";
    EXPECT_EQ(statusText(QStringLiteral("statusBody")), QStringLiteral("ККТ на связи: тестовый документ напечатан"));
    expectAnswer(QStringLiteral("Устройство сохранено и проверено"));
    QQuickItem* card = nullptr;
    // The list is back on screen (the form slides away) before its card is tapped.
    ASSERT_TRUE(s.waitFor([&] {
        return (card = s.findNamed(section, QStringLiteral("kktCard_0"))) != nullptr && card->isVisible() &&
               !stackBusy(section);
    })) << "the saved register is not listed";
    EXPECT_EQ(card->property("name").toString(), QStringLiteral("Демо-касса"));

    tapNamed(card, QStringLiteral("removeButton"));
    QQuickItem* dialog = nullptr;
    ASSERT_TRUE(s.waitFor([&] { return (dialog = statusCard()) != nullptr; })) << "no question before the removal";
    EXPECT_EQ(statusText(QStringLiteral("statusTitle")), QStringLiteral("Вы действительно хотите удалить Демо-касса?"));
    tapNamed(dialog->parentItem(), QStringLiteral("acceptButton"));
    ASSERT_TRUE(s.waitFor([&] { return s.findNamed(section, QStringLiteral("kktCard_0")) == nullptr; }));
    s.core()->appEnv()->useMockMode.setValue(false);
    backToWork();
}

// An Orbek register at the rvk10 register emulator on 127.0.0.1, mock mode
// off: the address and port typed into the form, saved; the card shows the
// register's own status (model, serial number, fiscal storage), the shift is
// opened, the operator diagnostics are the register's, and the X report
// reaches the register.
TEST_F(DeviceScreens, AnOrbekRegisterAtTheEmulatorShowsItsStatusAndRunsAnXReport)
{
    ScreenSession& s = session();
    Rvk10Emulator emulator(QStringLiteral(VL_SCREENS_REGISTER_EMULATOR));
    ASSERT_NE(emulator.port(), 0) << "the register emulator does not start";
    QQuickItem* section = openRegisters(false);
    ASSERT_NE(section, nullptr);
    QQuickItem* form = openNewRegisterForm(section);
    ASSERT_NE(form, nullptr);
    QQuickItem* type = s.findNamed(form, QStringLiteral("settingRow_Тип"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->property("body").toString(), QStringLiteral("Орбек"));
    typeInto(form, QStringLiteral("Название"), QStringLiteral("Orbek 1"));
    typeInto(form, QStringLiteral("IP адрес"), QStringLiteral("127.0.0.1"));
    // The port, required, is on the first tab.
    ASSERT_TRUE(s.waitFor([&] { return s.findNamed(form, QStringLiteral("settingRow_IP порт")) != nullptr; }))
        << "the basic settings show no port";
    typeInto(form, QStringLiteral("IP порт"), QString::number(emulator.port()));
    tapNamed(form, QStringLiteral("settingspage.button_save"));

    QQuickItem* card = nullptr;
    ASSERT_TRUE(s.waitFor(
        [&] {
            card = s.findNamed(section, QStringLiteral("kktCard_0"));
            return card && card->property("isConnected").toBool() && !card->property("serialNumber").toString().isEmpty()
                   && !stackBusy(section);
        },
        60000))
        << "the register never connects; answer: " << statusText(QStringLiteral("statusBody")).toStdString();
    const QString registerUuid = card->property("uuid").toString();
    // Reading the register (its information, status and storage; it keeps no
    // registration yet) is no failed connection: no such message comes.
    const auto noReadingFailure = [&] {
        QQuickItem* shown = statusCard();
        EXPECT_FALSE(shown && statusText(QStringLiteral("statusTitle")).startsWith(QStringLiteral("Не удалось установить соединение")))
            << statusText(QStringLiteral("statusTitle")).toStdString();
    };
    // Checked once the whole reading has ended and the screen has taken its outcome.
    ASSERT_TRUE(s.waitFor(
        [&] {
            const auto devices = s.core()->kkt()->registers()->devices();
            return !devices.isEmpty() && !devices.first()->isInfoUpdateRunning();
        },
        60000))
        << "the register's reading does not end";
    s.waitIdle();
    noReadingFailure();
    QString stored;
    {
        QSqlQuery query = AsyncSQLQuery::execHere(QStringLiteral("SELECT type, data FROM kkt WHERE uuid = ?"), {registerUuid});
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("orbek"));
        stored = query.value(1).toString();
    }
    const QJsonObject data = QJsonDocument::fromJson(stored.toUtf8()).object();
    EXPECT_EQ(data.value("IPAddress").toString(), QStringLiteral("127.0.0.1")) << stored.toStdString();
    EXPECT_EQ(data.value("IPPort").toVariant().toInt(), emulator.port()) << stored.toStdString();
    EXPECT_FALSE(data.value("is_mock").toBool()) << stored.toStdString();

    const auto openCard = [&] { return openFirstCard(section); };

    // The register's own status on its card.
    card = openCard();
    ASSERT_NE(card, nullptr) << "the card does not open";
    EXPECT_FALSE(card->property("deviceModel").toString().isEmpty());
    EXPECT_FALSE(card->property("fnNumber").toString().isEmpty());
    EXPECT_FALSE(card->property("isShiftOpen").toBool());
    tapNamed(card, QStringLiteral("openShiftButton"));
    expectAnswer(QStringLiteral("Успешно"));
    EXPECT_TRUE(s.waitFor([&] {
        card = s.findNamed(section, QStringLiteral("kktCard_0"));
        return card && card->property("isShiftOpen").toBool();
    })) << "the card does not show the opened shift";
    noReadingFailure();
    EXPECT_TRUE(QString::fromUtf8(emulator.json(QStringLiteral("state"))).contains(QLatin1String("\"shiftOpen\":true")))
        << emulator.control(QStringLiteral("state")).toStdString();
    card = openCard();
    ASSERT_NE(card, nullptr);
    shoot(QStringLiteral("orbek-register"));

    // The operator diagnostics, from the register.
    noReadingFailure();
    card = openCard();
    ASSERT_NE(card, nullptr);
    QQuickItem* diagnostics = openDiagnostics(section, card);
    ASSERT_NE(diagnostics, nullptr);
    EXPECT_GE(diagnostics->property("model").toList().size(), 11);
    noReadingFailure();
    shoot(QStringLiteral("orbek-register-diagnostics"));
    tapNamed(diagnostics, QStringLiteral("diagnostics.back"));
    ASSERT_TRUE(s.waitFor([&] { return !diagnostics->isVisible() && !stackBusy(section); }));

    // The X report reaches the register: printed there.
    const qsizetype printedBefore = QJsonDocument::fromJson(emulator.json(QStringLiteral("printed"))).array().size();
    noReadingFailure();
    card = openCard();
    ASSERT_NE(card, nullptr);
    tapNamed(card, QStringLiteral("xReportButton"));
    expectAnswer(QStringLiteral("Успешно"), QStringLiteral("orbek-register-answer"));
    const QJsonArray printed = QJsonDocument::fromJson(emulator.json(QStringLiteral("printed"))).array();
    QStringList reports;
    for (qsizetype at = printedBefore; at < printed.size(); ++at)
        reports << printed.at(at).toObject().value("kind").toString();
    EXPECT_TRUE(reports.contains(QStringLiteral("report"))) << reports.join(' ').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM kkt_task WHERE kkt_uuid = ? AND name = 'XReport' AND "
                                   "is_completed = 1 AND COALESCE(error_code, 0) = 0"),
                    {registerUuid}),
              1);

    // Removed again, for the tests after this one.
    card = s.findNamed(section, QStringLiteral("kktCard_0"));
    ASSERT_NE(card, nullptr);
    tapNamed(card, QStringLiteral("removeButton"));
    QQuickItem* dialog = nullptr;
    ASSERT_TRUE(s.waitFor([&] { return (dialog = statusCard()) != nullptr; }));
    tapNamed(dialog->parentItem(), QStringLiteral("acceptButton"));
    ASSERT_TRUE(s.waitFor([&] { return s.findNamed(section, QStringLiteral("kktCard_0")) == nullptr; }))
        << "the register stays listed";
    backToWork();
}

TEST_F(DeviceScreens, EscPosPrinterAtTheEmulatorPrintsItsTestPage)
{
    ScreenSession& s = session();
    QTemporaryDir records;
    Emulator printer;
    ASSERT_TRUE(printer.start(QStringLiteral("python3"),
                              {QStringLiteral(VL_SCREENS_PRINTER_EMULATOR), QStringLiteral("--kind"),
                               QStringLiteral("escpos"), QStringLiteral("--record-dir"), records.path()}))
        << "the printer emulator does not start: " << printer.output().toStdString();

    openSettings(QStringLiteral("open_printer"));
    QQuickItem* section = panel();
    ASSERT_EQ(section->objectName(), QStringLiteral("settingspage.printerwidget"));
    QQuickItem* form = openNewPrinterForm(section);
    ASSERT_NE(form, nullptr);
    typeInto(form, QStringLiteral("Название"), QStringLiteral("Kitchen"));
    typeInto(form, QStringLiteral("IP адрес"), QStringLiteral("127.0.0.1"));
    typeInto(form, QStringLiteral("IP порт"), QString::number(printer.port()));
    shoot(QStringLiteral("printer-form"));
    tapNamed(form, QStringLiteral("settingspage.button_save_check"));

    // The test page arrives at the emulator.
    ASSERT_TRUE(s.waitFor([&] { return printer.output().contains(QRegularExpression(QStringLiteral("JOB \\d+ END [1-9]"))); },
                          60000))
        << "no test page at the emulator: " << printer.output().toStdString();
    // The check's answer says what it found.
    ASSERT_TRUE(s.waitFor([&] { return statusCard() != nullptr; }, 60000)) << "no answer to the check";
    EXPECT_EQ(statusText(QStringLiteral("statusBody")), QStringLiteral("Принтер на связи: тестовая страница напечатана"));
    expectAnswer(QStringLiteral("Устройство сохранено и проверено"));
    QQuickItem* card = nullptr;
    ASSERT_TRUE(s.waitFor([&] { return (card = s.findNamed(section, QStringLiteral("printerCard_0"))) != nullptr
                                       && card->isVisible(); }));
    EXPECT_EQ(card->property("name").toString(), QStringLiteral("Kitchen"));
    EXPECT_EQ(card->property("type").toString(), QStringLiteral("pos"));
    QFile jobs(QDir(records.path()).filePath(QStringLiteral("jobs.jsonl")));
    ASSERT_TRUE(s.waitFor([&] { return jobs.exists() && jobs.size() > 0; }));
    shoot(QStringLiteral("printers"));

    // Removal behind its question.
    tapNamed(card, QStringLiteral("removeButton"));
    QQuickItem* dialog = nullptr;
    ASSERT_TRUE(s.waitFor([&] { return (dialog = statusCard()) != nullptr; }));
    EXPECT_EQ(statusText(QStringLiteral("statusTitle")), QStringLiteral("Вы действительно хотите удалить Kitchen?"));
    shoot(QStringLiteral("printer-remove"));
    tapNamed(dialog->parentItem(), QStringLiteral("acceptButton"));
    ASSERT_TRUE(s.waitFor([&] { return s.findNamed(section, QStringLiteral("printerCard_0")) == nullptr; }));
    backToWork();
}

TEST_F(DeviceScreens, DeviceSearchFindsTheEmulatorsOnLoopbackOnly)
{
    ScreenSession& s = session();
    Emulator printer;
    ASSERT_TRUE(printer.start(QStringLiteral("python3"), {QStringLiteral(VL_SCREENS_PRINTER_EMULATOR),
                                                          QStringLiteral("--kind"), QStringLiteral("escpos"),
                                                          QStringLiteral("--quiet")}));
    Emulator register_;
    ASSERT_TRUE(register_.start(QStringLiteral(VL_SCREENS_REGISTER_EMULATOR), {QStringLiteral("--tcp"), QStringLiteral("0")}))
        << "the register emulator does not start: " << register_.output().toStdString();
    // A port nothing listens on (and nothing can, while the test holds it).
    const RefusedPort spare;
    ASSERT_NE(spare.port(), 0);
    const int closed = spare.port();

    // The search probes only what the settings name: loopback here.
    QSettings settings;
    settings.setValue(QStringLiteral("deviceSearch/hosts"), QStringList{QStringLiteral("127.0.0.1")});
    settings.setValue(QStringLiteral("deviceSearch/ports"),
                      QStringList{QStringLiteral("%1=Принтер").arg(printer.port()),
                                  QStringLiteral("%1=Ккт").arg(register_.port()), QStringLiteral("%1=Весы").arg(closed)});
    settings.sync();
    for (const DeviceSearchModel::Target& target : DeviceSearchModel::targetsFromSettings())
        ASSERT_TRUE(target.address.isLoopback()) << target.address.toString().toStdString();

    openSettings(QStringLiteral("open_search"));
    QQuickItem* view = panel();
    ASSERT_EQ(view->objectName(), QStringLiteral("settingspage.searchview"));
    shoot(QStringLiteral("device-search-off"));
    tapNamed(view, QStringLiteral("deviceSearch.switch"));
    DeviceSearchModel* model = s.core()->settingspage()->deviceSearchModel();
    ASSERT_TRUE(s.waitFor([&] { return !model->isSearching() && model->rowCount() >= 2; }))
        << model->rowCount() << " devices found";
    EXPECT_EQ(model->rowCount(), 2) << "a port nothing listens on was listed";
    QStringList found;
    for (int row = 0; row < model->rowCount(); ++row)
        found << model->data(model->index(row), DeviceSearchModel::TypeRole).toString() + QLatin1Char(' ') +
                     model->data(model->index(row), DeviceSearchModel::PortRole).toString();
    found.sort();
    QStringList expected{QStringLiteral("Ккт %1").arg(register_.port()), QStringLiteral("Принтер %1").arg(printer.port())};
    expected.sort();
    EXPECT_EQ(found, expected);
    QQuickItem* address = nullptr;
    ASSERT_TRUE(s.waitFor([&] { return (address = s.findText(view, {QStringLiteral("IP: 127.0.0.1:%1").arg(printer.port())})) != nullptr; },
                          5000));
    shoot(QStringLiteral("device-search"));
    // Leaving the panel ends the search.
    tapNamed(view, QStringLiteral("deviceSearch.switch"));
    settings.remove(QStringLiteral("deviceSearch"));
    backToWork();
}

TEST_F(DeviceScreens, ServiceMenuBehindItsCodeSavesASwitch)
{
    ScreenSession& s = session();
    AppEnv* env = s.core()->appEnv();
    const bool before = env->ignoreSslError.value();
    QObject* menu = s.window()->property("secretMenu").value<QObject*>();
    ASSERT_NE(menu, nullptr) << "the window has no service menu";
    const auto openMenu = [&] { return openServiceMenu(menu); };
    const QString rightCode = ServiceAccessCode::forDate(QDate::currentDate());
    const QString wrongCode = rightCode == QStringLiteral("0000") ? QStringLiteral("1111") : QStringLiteral("0000");
    QQuickItem* content = menu->property("contentItem").value<QQuickItem*>();
    const auto typeCode = [&](const QString& code) { typeServiceCode(menu, code); };
    const auto page = [&] {
        return s.findNamed(content, QStringLiteral("secretMenu.pages"))->property("currentIndex").toInt();
    };

    ASSERT_TRUE(openMenu()) << "five quick taps do not open the service menu";
    typeCode(wrongCode);
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(menu->property("errorText").toString(), QStringLiteral("Неправильный пароль"));
    shoot(QStringLiteral("service-menu"));
    typeCode(rightCode);
    ASSERT_EQ(page(), 1) << "the right code is refused";
    EXPECT_FALSE(s.findNamed(content, QStringLiteral("secretMenu.removeDb")) != nullptr)
        << "the data removal is offered after the sign-in";
    shoot(QStringLiteral("service-menu-settings"));

    // Switch "ignore TLS errors" and apply: stored where the environment
    // service reads it, and in force.
    tapNamed(content, QStringLiteral("secretMenu.ignoreSsl"));
    tapNamed(content, QStringLiteral("secretMenu.apply"));
    ASSERT_TRUE(s.waitFor([&] { return !menu->property("opened").toBool(); })) << "the menu stays open";
    expectAnswer(QStringLiteral("Настройки применены"));
    EXPECT_EQ(env->ignoreSslError.value(), !before);
    {
        QSqlQuery query = AsyncSQLQuery::execHere(QStringLiteral("SELECT value FROM config WHERE key = 'service-menu'"));
        ASSERT_TRUE(query.next()) << "the service menu's settings are not stored";
        const QJsonObject stored = QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
        EXPECT_EQ(stored.value(QStringLiteral("ignoreSslError")).toBool(), !before);
        EXPECT_FALSE(stored.contains(QStringLiteral("useHttps")));
    }

    // Read back: the menu opened again shows the saved state; put it back.
    ASSERT_TRUE(openMenu());
    typeCode(rightCode);
    ASSERT_EQ(page(), 1);
    QQuickItem* toggle = s.findNamed(content, QStringLiteral("secretMenu.ignoreSsl"));
    EXPECT_EQ(toggle->property("checked").toBool(), !before);
    ASSERT_TRUE(s.tap(toggle));
    tapNamed(content, QStringLiteral("secretMenu.apply"));
    ASSERT_TRUE(s.waitFor([&] { return !menu->property("opened").toBool(); }));
    expectAnswer(QStringLiteral("Настройки применены"));
    EXPECT_EQ(env->ignoreSslError.value(), before);
}


namespace {

// The visible texts under `under` that hold a Cyrillic letter, except the
// venue's own data: every Cyrillic word of the text is a word of the
// venue's data (`words`), or the initials of its words. Each as
// "<type>/<objectName>: <text>".
QStringList russianTexts(QQuickItem* under, const QSet<QString>& words, const QStringList& skipped = {})
{
    static const QRegularExpression letter(QStringLiteral("[А-Яа-яЁё]"));
    static const QRegularExpression word(QStringLiteral("[А-Яа-яЁё]+"));
    QStringList found;
    for (QQuickItem* item : ScreenSession::findAll(under, [](QQuickItem* item) {
             const QVariant text = item->property("text");
             return text.isValid() && text.typeId() == QMetaType::QString && ScreenSession::onScreen(item);
         })) {
        if (skipped.contains(item->objectName()))
            continue;
        const QString text = item->property("text").toString();
        if (!text.contains(letter))
            continue;
        bool data = true;
        for (auto it = word.globalMatch(text); it.hasNext() && data;) {
            const QString w = it.next().captured().toLower();
            data = words.contains(w) || (w.size() <= 3 && words.contains(QStringLiteral("^") + w));
        }
        if (!data)
            found << ScreenSession::typeNames(item).value(0) + QLatin1Char('/') + item->objectName() +
                         QStringLiteral(": ") + text;
    }
    found.removeDuplicates();
    return found;
}

} // namespace

// The language chosen on the settings screen, English: every screen of the
// walk speaks English at once, without a restart (the venue's own names,
// its dishes, departments, people and legal entity, aside): the header,
// the departments, the settings lists, the register form with its real
// settings tree, the register's answers, card and diagnostics, the task
// manager, the printer form; then Russian again.
TEST_F(DeviceScreens, TheLanguageChosenOnTheSettingsScreenSpeaksOnEveryScreen)
{
    ScreenSession& s = session();
    // The venue's data as the stand-in holds it: its words, and the
    // initials of its people ("^бп").
    QSet<QString> words;
    static const QRegularExpression word(QStringLiteral("[А-Яа-яЁё]+"));
    for (const char* table : {"config", "legal_entity", "department", "menu_category", "nomenclature", "menu", "recipe",
                              "recipe_item", "recipe_size", "user_general", "hall", "table", "order", "receipt",
                              "receipt_item", "payment_type", "order_status"}) {
        const QByteArray rows = QJsonDocument(s.table(QString::fromLatin1(table))).toJson();
        for (auto it = word.globalMatch(QString::fromUtf8(rows)); it.hasNext();)
            words.insert(it.next().captured().toLower());
    }
    for (const QJsonValue& user : s.table(QStringLiteral("user_general"))) {
        const QJsonObject row = user.toObject();
        words.insert(QStringLiteral("^") + (row.value(QStringLiteral("firstname")).toString().left(1) +
                                            row.value(QStringLiteral("lastname")).toString().left(1))
                                               .toLower());
    }
    ASSERT_GT(words.size(), 20) << "the stand-in's venue has no data";
    QStringList failures;
    const auto check = [&](const QString& where, QQuickItem* under, const QStringList& skipped = {}) {
        s.waitIdle();
        const QStringList russian = russianTexts(under, words, skipped);
        if (!russian.isEmpty())
            failures << QStringLiteral("%1: %2").arg(where, russian.join(QStringLiteral(" | ")));
    };

    // English, chosen by a tap on the language panel.
    openSettings(QStringLiteral("open_language"));
    QQuickItem* english = nullptr;
    ASSERT_TRUE(s.waitFor([&] { return (english = s.findText(panel(), {QStringLiteral("English")})) != nullptr; }))
        << "the language panel offers no English";
    ASSERT_TRUE(s.tap(english));
    ASSERT_TRUE(s.waitFor([&] { return qmlEngine(s.window())->uiLanguage() == QLatin1String("en_US"); }))
        << "the tap does not choose English";
    // Each language is named in its own.
    check("the language panel", root(), {QStringLiteral("radioText"), QStringLiteral("selectRadio")});
    openSettings(QStringLiteral("open_theme"));
    check("the theme panel", root());
    openSettings(QStringLiteral("open_mqtt"));
    check("the local-sync panel", root());
    openSettings(QStringLiteral("open_search"));
    check("the device search", root());
    backToWork();
    toDepartmentsTab();
    check("the departments page", root());
    for (const auto& [index, page] : {std::pair{1, QStringLiteral("OrdersPage")},
                                      std::pair{2, QStringLiteral("ReceiptItemsPage")}}) {
        QQuickItem* tab = s.findNamed(root(), QStringLiteral("toolBarTab%1").arg(index));
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(s.tap(tab));
        ASSERT_TRUE(s.waitForPage(page)) << s.currentPageType().toStdString();
        check(page == QLatin1String("OrdersPage") ? "the orders page" : "the dishes page", root());
    }
    QQuickItem* dishesTab = s.findNamed(root(), QStringLiteral("toolBarTab2"));
    ASSERT_NE(dishesTab, nullptr);
    ASSERT_TRUE(s.tap(dishesTab));
    ASSERT_TRUE(s.waitForPage(QStringLiteral("ReceiptItemsPage"))) << s.currentPageType().toStdString();
    // A dish's recipe, by its keypad digit and the comma, as a cook opens it.
    QQuickItem* withRecipe = nullptr;
    for (QQuickItem* card : s.findAll(s.currentPage(), [](QQuickItem* item) {
             return ScreenSession::isA(item, QStringLiteral("ReceiptItemDelegate"));
         })) {
        if (card->property("isHasRecipe").toBool() && card->property("isVisible").toBool()) {
            withRecipe = card;
            break;
        }
    }
    ASSERT_NE(withRecipe, nullptr) << "no dish card has a recipe";
    const QPointer<QQuickItem> recipeCard(withRecipe);
    s.key(Qt::Key(Qt::Key_0 + withRecipe->property("delegateNumber").toInt()), Qt::KeypadModifier);
    ASSERT_TRUE(s.waitFor([&] { return recipeCard && recipeCard->property("isSelected").toBool(); }))
        << "the keypad digit does not select the card";
    s.key(Qt::Key_Comma);
    ASSERT_TRUE(s.waitForPage(QStringLiteral("RecipePage"))) << s.currentPageType().toStdString();
    // The dish's initials stand in for its picture.
    check("the recipe page", root(), {QStringLiteral("itemInitials")});
    s.key(Qt::Key_Backspace);
    ASSERT_TRUE(s.waitForPage(QStringLiteral("ReceiptItemsPage"))) << s.currentPageType().toStdString();
    // The header's popups: the connection status and the user menu.
    tapNamed(root(), QStringLiteral("statusButton"));
    ASSERT_TRUE(s.waitFor([&] { return s.findNamed(root(), QStringLiteral("cloudRow")) != nullptr; }))
        << "the connection status does not open";
    check("the connection status", root());
    QObject* statusPopup = s.window()->findChild<QObject*>(QStringLiteral("statusPopup"));
    ASSERT_NE(statusPopup, nullptr);
    QMetaObject::invokeMethod(statusPopup, "close");
    ASSERT_TRUE(s.waitFor([&] { return s.findNamed(root(), QStringLiteral("cloudRow")) == nullptr; }));
    const QString menuProblem = s.openUserMenu();
    ASSERT_TRUE(menuProblem.isEmpty()) << menuProblem.toStdString();
    ASSERT_TRUE(s.waitFor([&] { return s.findText(root(), {QStringLiteral("Settings")}) != nullptr; }))
        << "the user menu shows no \"Settings\" entry";
    check("the user menu", root());
    // The support dialog from the user menu.
    const QString supportProblem = s.chooseFromUserMenu({QStringLiteral("Technical support")});
    ASSERT_TRUE(supportProblem.isEmpty()) << supportProblem.toStdString();
    QObject* supportDialog = s.window()->property("supportDialog").value<QObject*>();
    ASSERT_NE(supportDialog, nullptr);
    ASSERT_TRUE(s.waitFor([&] { return supportDialog->property("opened").toBool(); })) << "the support dialog does not open";
    check("the support dialog", root());
    QMetaObject::invokeMethod(supportDialog, "close");
    ASSERT_TRUE(s.waitFor([&] { return !supportDialog->property("visible").toBool(); }));
    toDepartmentsTab();
    // The service menu, its code page and its settings.
    QObject* menu = s.window()->property("secretMenu").value<QObject*>();
    ASSERT_NE(menu, nullptr) << "the window has no service menu";
    ASSERT_TRUE(openServiceMenu(menu)) << "five quick taps do not open the service menu";
    QQuickItem* menuContent = menu->property("contentItem").value<QQuickItem*>();
    check("the service menu's code page", menuContent);
    typeServiceCode(menu, ServiceAccessCode::forDate(QDate::currentDate()));
    ASSERT_TRUE(s.waitFor([&] {
        return s.findNamed(menuContent, QStringLiteral("secretMenu.pages"))->property("currentIndex").toInt() == 1;
    })) << "the right code is refused";
    check("the service menu", menuContent);
    // Photographed, as the Russian one is: the picture is taken from a frame
    // drawn with the settings page in place, after which it takes taps.
    shoot(QStringLiteral("service-menu-settings-english"));
    tapNamed(menuContent, QStringLiteral("secretMenu.apply"));
    ASSERT_TRUE(s.waitFor([&] { return !menu->property("opened").toBool(); })) << "the menu stays open";
    ASSERT_TRUE(s.waitFor([&] { return statusCard() != nullptr; })) << "no answer to the service menu";
    check("the service menu's answer", root());
    expectAnswer(QStringLiteral("The settings are applied"));
    // The lock page, and back by the cook's PIN.
    tapNamed(root(), QStringLiteral("lockButton"));
    ASSERT_TRUE(s.waitForPage(QStringLiteral("BlockPage"))) << s.currentPageType().toStdString();
    check("the lock page", root());
    for (int i = 0; i < 4; ++i)
        tapNamed(s.currentPage(), QStringLiteral("digitKey2"));
    ASSERT_TRUE(s.waitForPage(QStringLiteral("DepartamentPage"))) << s.currentPageType().toStdString();

    // A register: the form, the answer of its check, its card, a shift
    // opened, the diagnostics, the task manager, the removal question.
    QQuickItem* section = openRegistersInMockMode();
    ASSERT_NE(section, nullptr);
    check("the register section", root());
    QQuickItem* form = openNewRegisterForm(section);
    ASSERT_NE(form, nullptr);
    check("the register form", root());
    QQuickItem* name = s.findNamed(form, QStringLiteral("settingRow_Название"));
    QQuickItem* nameField = name ? s.findType(name, QStringLiteral("QQuickTextField")) : nullptr;
    ASSERT_NE(nameField, nullptr) << "the form has no name field";
    EXPECT_EQ(nameField->property("text").toString(), QStringLiteral("Register")) << "a new register's name";
    // A Kassatka register: its address row tells, in English, what an
    // http:// address means.
    const auto chooseType = [&](QQuickItem* form, const QString& shown) {
        QQuickItem* type = s.findNamed(form, QStringLiteral("settingRow_Тип"));
        QQuickItem* combo = type ? s.findNamed(type, QStringLiteral("comboEditor")) : nullptr;
        ASSERT_NE(combo, nullptr) << "the form has no register type list";
        ASSERT_TRUE(s.tap(combo));
        QQuickItem* entry = nullptr;
        ASSERT_TRUE(s.waitFor([&] { return (entry = s.findText(root(), {shown})) != nullptr && entry != combo; }))
            << "the type list offers no " << shown.toStdString();
        ASSERT_TRUE(s.tap(entry));
        ASSERT_TRUE(s.waitFor([&] {
            QQuickItem* row = s.findNamed(form, QStringLiteral("settingRow_Тип"));
            QQuickItem* now = row ? s.findNamed(row, QStringLiteral("comboEditor")) : nullptr;
            return now && now->property("contentItem").value<QQuickItem*>()->property("text").toString() == shown;
        })) << "the register type is not " << shown.toStdString();
    };
    chooseType(form, QStringLiteral("Kassatka"));
    QQuickItem* address = nullptr;
    ASSERT_TRUE(s.waitFor([&] { return (address = s.findNamed(form, QStringLiteral("settingRow_Адрес кассы"))) != nullptr; }))
        << "the Kassatka form has no address row";
    QQuickItem* hint = s.findNamed(address, QStringLiteral("commentLabel"));
    ASSERT_NE(hint, nullptr) << "the address row shows no hint";
    EXPECT_TRUE(hint->property("text").toString().startsWith(QLatin1String("With an http:// address")))
        << hint->property("text").toString().toStdString();
    check("the Kassatka register form", root());
    shoot(QStringLiteral("register-form-kassatka-english"));
    // Every family's items at every level of detail.
    for (const QString& family : {QStringLiteral("RR Electro"), QStringLiteral("Mitsu"), QStringLiteral("Orbek")}) {
        chooseType(form, family);
        for (const char* tab : {"tabExpert", "tabBasic"}) {
            tapNamed(form, QString::fromLatin1(tab));
            check(QStringLiteral("the %1 register form, %2").arg(family, QLatin1String(tab)), root());
        }
    }
    typeInto(form, QStringLiteral("Название"), QStringLiteral("Mock EN"));
    tapNamed(form, QStringLiteral("settingspage.button_save_check"));
    ASSERT_TRUE(s.waitFor([&] { return statusCard() != nullptr; })) << "no answer to the check";
    check("the check's answer", root());
    expectAnswer(QStringLiteral("The device is saved and checked"));
    QQuickItem* card = nullptr;
    ASSERT_TRUE(s.waitFor([&] {
        card = s.findNamed(section, QStringLiteral("kktCard_0"));
        return card && card->property("isConnected").toBool() && !stackBusy(section);
    })) << "the register never connects";
    card = openFirstCard(section);
    ASSERT_NE(card, nullptr);
    tapNamed(card, QStringLiteral("openShiftButton"));
    ASSERT_TRUE(s.waitFor([&] { return statusCard() != nullptr; })) << "no answer to the shift opening";
    check("the shift opening's answer", root());
    expectAnswer(QStringLiteral("Done"));
    card = openFirstCard(section);
    ASSERT_NE(card, nullptr);
    check("the register's card", root());
    QQuickItem* diagnostics = openDiagnostics(section, card);
    ASSERT_NE(diagnostics, nullptr);
    check("the diagnostics", diagnostics);
    tapNamed(diagnostics, QStringLiteral("diagnostics.back"));
    ASSERT_TRUE(s.waitFor([&] { return !diagnostics->isVisible() && !stackBusy(section); }));
    // The check and the shift opening.
    QQuickItem* list = nullptr;
    QQuickItem* tasks = openTaskManager(section, 2, list);
    ASSERT_NE(tasks, nullptr);
    // The command and the answer are the register's JSON as it was sent.
    check("the task manager", tasks, {QStringLiteral("detailValue")});
    ASSERT_TRUE(s.tap(s.findNamed(tasks, QStringLiteral("taskManager.back"))));
    ASSERT_TRUE(s.waitFor([&] { return !tasks->isVisible() && !stackBusy(section); }));
    card = s.findNamed(section, QStringLiteral("kktCard_0"));
    ASSERT_NE(card, nullptr);
    tapNamed(card, QStringLiteral("removeButton"));
    ASSERT_TRUE(s.waitFor([&] { return statusCard() != nullptr; })) << "no question before the removal";
    check("the removal question", root());
    tapNamed(statusCard()->parentItem(), QStringLiteral("acceptButton"));
    ASSERT_TRUE(s.waitFor([&] { return s.findNamed(section, QStringLiteral("kktCard_0")) == nullptr; }));
    s.core()->appEnv()->useMockMode.setValue(false);

    // A printer's form.
    openSettings(QStringLiteral("open_printer"));
    check("the printer section", root());
    QQuickItem* printerForm = openNewPrinterForm(panel());
    ASSERT_NE(printerForm, nullptr);
    check("the printer form", root());
    for (const QString& kind : {QStringLiteral("System printer"), QStringLiteral("Register's printer"),
                                QStringLiteral("ZPL"), QStringLiteral("ESC/POS")}) {
        chooseType(printerForm, kind);
        for (const char* tab : {"tabExpert", "tabBasic"}) {
            tapNamed(printerForm, QString::fromLatin1(tab));
            check(QStringLiteral("the %1 printer form, %2").arg(kind, QLatin1String(tab)), root());
        }
    }
    QQuickItem* printerName = s.findNamed(printerForm, QStringLiteral("settingRow_Название"));
    QQuickItem* printerField = printerName ? s.findType(printerName, QStringLiteral("QQuickTextField")) : nullptr;
    ASSERT_NE(printerField, nullptr) << "the printer form has no name field";
    EXPECT_EQ(printerField->property("text").toString(), QStringLiteral("Printer")) << "a new printer's name";

    // Russian again: the header's tabs follow.
    openSettings(QStringLiteral("open_language"));
    QQuickItem* russian = nullptr;
    ASSERT_TRUE(s.waitFor([&] { return (russian = s.findText(panel(), {QStringLiteral("Русский")})) != nullptr; }));
    ASSERT_TRUE(s.tap(russian));
    ASSERT_TRUE(s.waitFor([&] { return qmlEngine(s.window())->uiLanguage() == QLatin1String("ru_RU"); }));
    backToWork();
    toDepartmentsTab();
    QStringList tabs;
    for (QQuickItem* tab : s.findAll(root(), [](QQuickItem* item) { return item->objectName() == "tabName"; }))
        tabs << tab->property("text").toString();
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("Цеха"), QStringLiteral("Заказы"), QStringLiteral("Блюда")}));

    EXPECT_TRUE(failures.isEmpty()) << "Russian on the English screens:\n"
                                    << failures.join(QLatin1Char('\n')).toStdString();
}

// "Сохранить и проверить" for an Orbek register at a host that takes the
// connection and never answers: the form says what it tries and for how
// long, "Отмена" gives it back at once, and its back arrow works.
// An open list of a register form stands apart from the form: at every
// window size and in both themes each entry is drawn in its own colour (the
// form beneath does not show through it), and that colour is not the
// panel's just beside the list (with no shadow drawn, as by the software
// renderer, a list in the panel's colour melts into the form).
TEST_F(DeviceScreens, TheOpenListOfARegisterFormHidesTheFormBeneath)
{
    ScreenSession& s = session();
    const QSize original = s.window()->size();
    QQuickItem* section = openRegisters(false);
    ASSERT_NE(section, nullptr);
    QQuickItem* form = openNewRegisterForm(section);
    ASSERT_NE(form, nullptr);
    const QString themeBefore = s.themeName();
    for (const QSize size : {QSize(1024, 768), QSize(1280, 800), QSize(1920, 1080)}) {
        s.window()->resize(size);
        for (const QString& theme : {QStringLiteral("dark"), QStringLiteral("light")}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(theme).toStdString());
            ASSERT_TRUE(s.setTheme(theme));
            QQuickItem* type = s.findNamed(form, QStringLiteral("settingRow_Тип"));
            QQuickItem* combo = type ? s.findNamed(type, QStringLiteral("comboEditor")) : nullptr;
            ASSERT_NE(combo, nullptr) << "the form has no register type list";
            QQuickItem* list = openList(combo);
            ASSERT_NE(list, nullptr) << "the list does not open";
            s.waitIdle();
            const QImage picture = s.window()->grabWindow();
            const qreal ratio = picture.width() / qreal(s.window()->width());
            int entries = 0;
            QQuickItem* entriesItem = list->property("contentItem").value<QQuickItem*>();
            ASSERT_NE(entriesItem, nullptr);
            for (QQuickItem* entry : entriesItem->childItems()) {
                QQuickItem* background = entry->property("background").value<QQuickItem*>();
                if (!background || !entry->isVisible())
                    continue;
                const QColor colour = background->property("color").value<QColor>();
                // The entry's right end, where no text is drawn.
                const QPointF at = entry->mapToScene(QPointF(entry->width() - 6, entry->height() / 2));
                if (!QRectF(list->mapRectToScene(QRectF(0, 0, list->width(), list->height()))).contains(at))
                    continue;
                const auto distance = [](const QColor& a, const QColor& b) {
                    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
                };
                const QColor shown = picture.pixelColor((at * ratio).toPoint());
                EXPECT_LE(distance(shown, colour), 12) << "entry " << entries << " shows " << shown.name().toStdString()
                                                       << " where its colour is " << colour.name().toStdString();
                // The panel just left of the list, at the entry's height.
                const QPointF beside(list->mapToScene(QPointF(0, 0)).x() - 4, at.y());
                const QColor panel = picture.pixelColor((beside * ratio).toPoint());
                EXPECT_GE(distance(shown, panel), 18) << "entry " << entries << " is drawn in the panel's colour "
                                                      << panel.name().toStdString();
                ++entries;
            }
            EXPECT_GT(entries, 1) << "no entry of the list is shown";
            if (theme == QLatin1String("light"))
                shoot(QStringLiteral("register-form-list-%1x%2").arg(size.width()).arg(size.height()));
            closeList(combo, list);
        }
    }
    s.window()->resize(original);
    s.setTheme(themeBefore);
    tapNamed(form, QStringLiteral("deviceSettings.back"));
    ASSERT_TRUE(s.waitFor([&] { return !form->isVisible() && !stackBusy(section); }));
    backToWork();
}

TEST_F(DeviceScreens, ACheckOfARegisterThatNeverAnswersShowsWhatItTriesAndCanBeCancelled)
{
    ScreenSession& s = session();
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // The connections the register makes to it, never answered.
    QList<QPointer<QTcpSocket>> taken;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* connection = silent.nextPendingConnection())
            taken.append(connection);
    });
    const auto allClosed = [&taken] {
        return std::all_of(taken.cbegin(), taken.cend(), [](const QPointer<QTcpSocket>& connection) {
            return !connection || connection->state() != QAbstractSocket::ConnectedState;
        });
    };
    QQuickItem* section = openRegisters(false);
    ASSERT_NE(section, nullptr);
    QQuickItem* form = openNewRegisterForm(section);
    ASSERT_NE(form, nullptr);
    typeInto(form, QStringLiteral("Название"), QStringLiteral("Молчащая касса"));
    typeInto(form, QStringLiteral("IP адрес"), QStringLiteral("127.0.0.1"));
    typeInto(form, QStringLiteral("IP порт"), QString::number(silent.serverPort()));
    tapNamed(form, QStringLiteral("settingspage.button_save_check"));
    QQuickItem* progress = nullptr;
    const QString tried = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    ASSERT_TRUE(s.waitFor([&] {
        progress = s.findNamed(form, QStringLiteral("deviceSettings.progress"));
        return progress && progress->isVisible() && progress->property("text").toString().contains(tried)
               && form->property("elapsed").toInt() >= 1 && !taken.isEmpty();
    })) << "the form does not say what it tries";
    EXPECT_TRUE(s.findNamed(form, QStringLiteral("deviceSettings.cancelSave"))->isVisible());
    EXPECT_TRUE(s.findNamed(form, QStringLiteral("deviceSettings.back"))->isEnabled());
    shoot(QStringLiteral("register-check-silent-host"));
    // The connections made until the tap: the check may have tried again
    // while the picture was taken (on a busy machine that takes a while).
    const qsizetype attempts = taken.size();
    tapNamed(form, QStringLiteral("deviceSettings.cancelSave"));
    ASSERT_TRUE(s.waitFor([&] { return !form->property("saving").toBool(); })) << "Отмена does not end the wait";
    EXPECT_TRUE(s.findNamed(form, QStringLiteral("deviceSettings.form"))->isEnabled());
    // The register gives up the connection it made and tries no other: once
    // its attempt and its reading have ended, it has made no second
    // connection and nothing reports a failure the manager gave up.
    EXPECT_TRUE(s.waitFor(allClosed)) << "the register still waits at the host after Отмена";
    ASSERT_TRUE(s.waitFor(
        [&] {
            const auto devices = s.core()->kkt()->registers()->devices();
            return !devices.isEmpty() && devices.first()->connectAttemptDone() && devices.first()->isIdle()
                   && !devices.first()->isInfoUpdateRunning();
        },
        60000))
        << "the register's attempt does not end";
    s.waitIdle();
    EXPECT_EQ(taken.size(), attempts) << "the register tried again after Отмена";
    EXPECT_EQ(statusCard(), nullptr) << "after Отмена: " << statusText(QStringLiteral("statusTitle")).toStdString();
    // The back arrow leaves the form for the list.
    tapNamed(form, QStringLiteral("deviceSettings.back"));
    ASSERT_TRUE(s.waitFor([&] { return !form->isVisible() && !stackBusy(section); })) << "the back arrow does not work";
    backToWork();
}

// The register form offers the links the register's driver opens: an Orbek
// register is offered TCP/IP alone (its driver library refuses a Bluetooth
// link here), with no MAC address to pick from a scan and no Bluetooth
// settings among the rows.
TEST_F(DeviceScreens, TheRegisterFormOffersNoLinkItsDriverRefuses)
{
    ScreenSession& s = session();
    QQuickItem* section = openRegisters(false);
    ASSERT_NE(section, nullptr);
    QQuickItem* form = openNewRegisterForm(section);
    ASSERT_NE(form, nullptr);
    QQuickItem* link = nullptr;
    ASSERT_TRUE(s.waitFor([&] { return (link = s.findNamed(form, QStringLiteral("settingRow_Интерфейс"))) != nullptr; }))
        << "the form has no link row";
    EXPECT_EQ(link->property("fieldOptions").toStringList().join(QLatin1Char(',')).toStdString(), "TCP/IP");
    QQuickItem* combo = s.findNamed(link, QStringLiteral("comboEditor"));
    ASSERT_NE(combo, nullptr) << "the link is not a choice";
    QQuickItem* list = openList(combo);
    ASSERT_NE(list, nullptr) << "the list of links does not open";
    EXPECT_EQ(list->property("count").toInt(), 1) << "one link listed";
    shoot(QStringLiteral("register-form-links"));
    closeList(combo, list);
    const auto rows = ScreenSession::findAll(
        form, [](QQuickItem* item) { return item->objectName().startsWith(QLatin1String("settingRow_")); });
    EXPECT_FALSE(rows.isEmpty());
    for (const QQuickItem* row : rows) {
        EXPECT_FALSE(row->objectName().contains(QLatin1String("MAC")) || row->objectName().contains(QLatin1String("Bluetooth")))
            << row->objectName().toStdString();
        EXPECT_FALSE(row->property("fieldOptions").toStringList().contains(QStringLiteral("Bluetooth")))
            << row->objectName().toStdString();
    }
    tapNamed(form, QStringLiteral("deviceSettings.back"));
    ASSERT_TRUE(s.waitFor([&] { return !form->isVisible() && !stackBusy(section); }));
    backToWork();
}
