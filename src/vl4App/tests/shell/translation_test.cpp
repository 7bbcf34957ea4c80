// The English translation covers the sign-in road (sign-in, language, version,
// loading, PIN and lock pages) and the flows' error titles, so that none of
// those screens mixes Russian into English; a text that stays Russian in both
// languages would have no English form of its own.
#include "devices/kkt/basefactory.h"
#include "devices/kkt/basesettings.h"
#include "devices/kkt/idevice.h"
#include "devices/kkt/kktexception.h"
#include "devices/makers/kassatka/kassatkakktdevice.h"
#include "devices/makers/mitsu/mitsuidriver.h"
#include "devices/makers/mitsu/mitsukktdevice.h"
#include "devices/makers/orbek/orbekkkt_driver.h"
#include "devices/makers/orbek/orbekkktdevice.h"
#include "devices/makers/rrelectro/rrelectrodriver.h"
#include "devices/printing/baseprintfactory.h"
#include "devices/printing/baseprintsettings.h"
#include "devices/printing/printers/kktprinter.h"
#include "devices/printing/printers/sposprinter.h"
#include "devices/printing/printers/systemprinter.h"
#include "devices/printing/printers/zplprinter.h"
#include "devices/printing/transport/bluetoothprinterlink.h"
#include "devices/printing/transport/jobsender.h"
#include "devices/printing/transport/tcpprinterlink.h"
#include "devices/shared/qtserialport.h"
#include "models/kkttaskmodel.h"
#include "models/usermodel.h"
#include "services/kkt/kktfactory.h"
#include "services/kkt/kktsettings.h"
#include "services/kkt/taskbodycheck.h"
#include "services/logs/logservice.h"
#include "services/printing/printservice.h"
#include "services/useraccess/useraccessservice.h"
#include "shelltestsupport.h"
#include "utils/formproblems.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include <functional>
#include <vector>

namespace {

struct Text
{
    const char* context;
    const char* source;
    const char* english; // nullptr: the text stays Russian
};

const Text Texts[] = {
    {"LoginDomainWidget", "Введите данные для входа", "Enter your login details"},
    {"LoginDomainWidget", "Домен", "Domain"},
    {"LoginDomainWidget", "Обязательное поле", "Required field"},
    {"LoginDomainWidget", "Войти", "Login"},
    {"LanguageSelectWidget", "Выбор языка", "Select language"},
    {"LanguageSelectWidget", "Сохранить", "Save"},
    {"AuthPage", "Версия приложения %1", "Application version %1"},
    {"BlockPage", "Версия приложения %1", "Application version %1"},
    {"LoadingPage", "Техническая поддержка", "Technical support"},
    {"LoadingPage", "Пожалуйста ожидайте...%1", "Please wait...%1"},
    {"AuthPage", "Обновление заказов", "Updating orders"},
    {"LoginCodeWidget", "Введите код авторизации", "Enter the authorization code"},
    {"LoginCodeWidget", "Техническая поддержка", "Technical support"},
    {"LoginCodeWidget", "Выйти из приложения", "Quit the application"},
    {"BlockPage", "Неверный код", "Wrong code"},
    {"AuthPage", "Обновление цехов", nullptr},
    {"AuthPage", "Обновление пользователей", "Updating Users"},
    {"AuthPage", "Обновление смен", "Shift update"},
    {"AuthPage", "Обновление меню", "Menu update"},
    {"AuthPage", "Обновление позиций заказов", "Updating order positions"},
    {"AuthPage", "Обновление чеков", nullptr},
    {"QObject", "Невозможно изменить статус", "Cannot change the status"},
    {"QObject", "Общая смена еще не открыта", "The general shift is not open yet"},
    {"QObject", "Позиция меню в стоп-листе", "The menu item is on the stop list"},
    {"QObject", "Не удалось сохранить изменения для синхронизации",
     "The changes could not be saved for synchronisation"},
    {"QObject", "Неверное количество", "Invalid quantity"},
    {"QObject", "Количество не может быть больше %1", "The quantity cannot be more than %1"},
    {"QObject", "Стол не найден", "Table not found"},
};

} // namespace

TEST(TranslationTest, EnglishCoversTheSignInRoadAndTheFlowTitles)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/en_US.qm")));
    for (const Text& text : Texts) {
        SCOPED_TRACE(std::string(text.context) + " / " + text.source);
        const QString translated = english.translate(text.context, text.source);
        if (text.english)
            EXPECT_EQ(translated, QString::fromUtf8(text.english));
        else
            EXPECT_TRUE(translated.isEmpty()) << "stays Russian, but reads " << translated.toStdString();
    }
}

// The texts of the core and the drivers that reach the user as dialog, error
// and status texts: an English screen shows them in English. Each is produced
// as its code produces it (the class's own tr() or the context its file
// translates in), so an entry under another context than the one the code
// asks for fails here, though the text is "in" the translation.
namespace {

struct ProducedText
{
    const char* where;
    std::function<QString()> produce;
    const char* english; // nullptr: the text stays Russian
};

QString translated(const char* context, const char* source)
{
    return QCoreApplication::translate(context, source);
}

const std::vector<ProducedText>& producedTexts()
{
    static const std::vector<ProducedText> texts = {
        // Register list and register tasks.
        {"register settings not read",
         [] { return Kkt::BaseFactory::tr("Не удалось установить соединение с ККТ \"%1\" и прочитать настройки"); },
         "Could not connect to the register \"%1\" and read its settings"},
        {"fiscal drive state", [] { return QObject::tr("Требуется срочная замена фискального накопителя"); },
         "The fiscal drive must be replaced urgently"},
        {"register form: no legal entity", [] { return Kkt::BaseSettings::tr("Необходимо указать юр.лицо"); },
         "Select a legal entity"},
        {"task state not stored",
         [] { return Kkt::IDevice::tr("Задание не отправлено на ККТ %1: его состояние не удалось сохранить"); },
         "The task was not sent to the register %1: its state could not be saved"},
        {"register removed", [] { return QObject::tr("Задание не выполнено: ККТ %1 удалена"); },
         "The task was not run: the register %1 has been removed"},
        {"unknown register failure", [] { return KktException(-1000).message(); }, "Unknown register error"},
        {"task check: a family without bodies", [] { return Kkt::TaskBodyCheck::check(1, QJsonObject{}); },
         "Registers of this type do not run tasks in their own format"},
        {"task check: unknown family", [] { return Kkt::TaskBodyCheck::check(7, QJsonObject{}); },
         "The register family 7 is unknown to the program: its replies and tasks are not read"},
        {"task check: no type", [] { return Kkt::TaskBodyCheck::check(0, QJsonObject{}); },
         "The task has no type (\"type\")"},
        {"current user", [] { return Kkt::KktFactory::tr("Текущий пользователь"); }, "Current user"},
        {"current user option", [] { return Kkt::KktSettings::tr("Текущий пользователь"); }, "Current user"},
        // The register drivers.
        {"Mitsu link lost", [] { return Mitsu::IDriver::tr("Связь с кассой прервана"); },
         "The connection to the register was lost"},
        {"Mitsu document made, reply lost",
         [] { return Mitsu::KktDevice::tr("Касса провела документ, но её ответ не получен: не повторяйте его (%1)"); },
         "The register completed the document, but its reply was lost: do not repeat it (%1)"},
        {"Mitsu not set up", [] { return Mitsu::KktDevice::tr("ККТ не готов, возможно не заданы настройки"); },
         "The register is not ready: its settings may be missing"},
        {"RR-Electro no marking codes", [] { return translated("RRElectro::KktDevice", "Нет кодов маркировки для приёма"); },
         "No marking codes to accept"},
        {"remote support video", [] {
             return translated("RemoteControlService",
                               "Видеоканал не защищен: токен передается только по защищенному соединению");
         }, "The video channel is not secure: the token is sent over a secure connection only"},
        {"Kassatka reply lost",
         [] { return Kassatka::KktDevice::tr("Ответ кассы не получен, документ мог быть проведён: проверьте кассу (%1)"); },
         "No reply from the register, the document may have gone through: check the register (%1)"},
        {"Kassatka reply unreadable", [] { return translated("Kassatka::KktDevice", "Ответ кассы не удалось прочитать"); },
         "The register's reply could not be read"},
        {"Kassatka operation", [] { return QObject::tr("Операция не поддерживается"); }, "The operation is not supported"},
        {"Orbek driver stopped", [] { return OrbekKkt_Driver::tr("Задание не выполнено: драйвер ККТ остановлен"); },
         "The task was not run: the register driver was stopped"},
        {"Orbek task not run", [] { return Orbek::KktDevice::tr("Задание не выполнено драйвером ККТ"); },
         "The register driver did not run the task"},
        {"Orbek receipt found closed after its close failed",
         [] {
             return Orbek::KktDevice::tr("Чек найден закрытым только после сбоя его закрытия, последний документ "
                                         "кассы мог быть сделан для другой продажи: проверьте кассу");
         },
         "The receipt was found closed only after its close failed, the register's last document may have been made "
         "for another sale: check the register"},
        {"Orbek library", [] { return QObject::tr("Библиотека драйвера ККТ не подключена"); },
         "The register driver library is not linked in"},
        {"driver library not loaded", [] { return QObject::tr("Библиотека драйвера ККТ не загружена: %1"); },
         "The register driver library could not be loaded: %1"},
        {"Orbek scan", [] { return QObject::tr("Не удалось просканировать устройства"); }, "Could not scan for devices"},
        {"RR-Electro no reply", [] { return RRElectroDriver::tr("Драйвер ККТ не вернул ответ"); },
         "The register driver returned no reply"},
        {"RR-Electro request", [] { return QObject::tr("Запрос к драйверу ККТ не выполнен"); },
         "The request to the register driver failed"},
        {"RR-Electro total", [] { return translated("RRElectro::KktDeviceMembers", "Сумма чека больше допустимой"); },
         "The receipt total is over the limit"},
        {"RR-Electro form", [] { return QObject::tr("Не задан IP адресс"); }, "The IP address is not set"},
        {"serial port", [] { return KktPrintingShared::QtSerialPort::tr("Порт %1 не открыт"); }, "Port %1 is not open"},
        // Printers.
        {"printer error", [] { return Printing::BasePrintFactory::tr("\"%1\" произошла ошибка: %2"); },
         "\"%1\": an error occurred: %2"},
        {"printer form: name taken", [] { return Printing::BasePrintSettings::tr("Имя уже занято"); },
         "The name is already taken"},
        {"cash drawer", [] { return Printing::PrintService::tr("Не удалось открыть денежный ящик"); },
         "Could not open the cash drawer"},
        {"cash drawer pulse", [] { return Printing::SPosPrinter::tr("Не удалось открыть денежный ящик: %1"); },
         "Could not open the cash drawer: %1"},
        {"printer offline",
         [] { return Printing::JobSender::tr("Принтер %1 не в сети (нет бумаги, открыта крышка или ошибка)"); },
         "Printer %1 is offline (out of paper, cover open or an error)"},
        {"printer address", [] { return Printing::TcpPrinterLink::tr("Не задан адрес принтера"); },
         "The printer address is not set"},
        {"Bluetooth", [] { return Printing::BluetoothPrinterLink::tr("Bluetooth недоступен на этом устройстве"); },
         "Bluetooth is not available on this device"},
        {"register printer", [] { return Printing::KktPrinter::tr("ККТ для печати не найдена"); },
         "The register to print on is not found"},
        {"system printer", [] { return Printing::SystemPrinter::tr("Не удалось напечатать документ"); },
         "Could not print the document"},
        {"system printer missing", [] { return QObject::tr("Системный принтер \"%1\" недоступен"); },
         "The system printer \"%1\" is not available"},
        {"label printer", [] { return Printing::ZplPrinter::tr("Документ нельзя напечатать на принтере этикеток"); },
         "This document cannot be printed on a label printer"},
        // Flows and services.
        {"X report", [] { return QObject::tr("Ккт не найдены"); }, "No registers found"},
        {"pre-check", [] { return QObject::tr("Не удалось напечатать предчек"); }, "Could not print the pre-check"},
        {"pre-check empty", [] { return QObject::tr("Нет элементов для печати"); }, "Nothing to print"},
        {"access refused", [] { return UserAccessService::refusedText(); }, "Access denied"},
        {"logs", [] { return LogService::tr("Не удалось отправить логи: %1"); }, "Could not send the logs: %1"},
        {"waiter link", [] { return translated("WebSocketClient", "Превышено время ожидание подключения к:"); },
         "Timed out connecting to:"},
        // Printed on a register or sent to another terminal: Russian in both languages.
        {"order number on a receipt", [] { return QObject::tr("ЗАКАЗ №%1"); }, nullptr},
        {"refusal to a waiter device", [] { return translated("AppCore", "Пользователь устройства не найден"); }, nullptr},
        {"answer to a peer", [] { return translated("WebSocketIOHandler", "Терминал занят, повторите позже"); }, nullptr},
        {"register stored row", [] { return Kassatka::KktDevice::tr("Отсутствует канал связи"); }, nullptr},
        // Form titles: the form translates them by their Russian text.
        {"register form title", [] { return Kkt::BaseSettings::tr("Юридическое лицо"); }, nullptr},
        {"Orbek option", [] { return QObject::tr("Авто"); }, nullptr},
    };
    return texts;
}

// The English translation installed for one test.
class InstalledEnglish
{
public:
    InstalledEnglish() { m_loaded = m_english.load(QStringLiteral(":/i18n/en_US.qm")) && QCoreApplication::installTranslator(&m_english); }
    ~InstalledEnglish() { QCoreApplication::removeTranslator(&m_english); }
    bool loaded() const { return m_loaded; }

private:
    QTranslator m_english;
    bool m_loaded = false;
};

} // namespace

TEST(TranslationTest, EnglishCoversTheDialogTextsOfTheCoreAndTheDrivers)
{
    InstalledEnglish english;
    ASSERT_TRUE(english.loaded());
    for (const ProducedText& text : producedTexts()) {
        SCOPED_TRACE(text.where);
        const QString shown = text.produce();
        if (text.english)
            EXPECT_EQ(shown, QString::fromUtf8(text.english));
        else
            EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]"))))
                << "stays Russian, but reads " << shown.toStdString();
    }
}

namespace {

// The placeholders (%1, %2, ...) of a text, sorted.
QStringList placeholdersOf(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    QStringList found;
    for (auto match = placeholder.globalMatch(text); match.hasNext();)
        found << match.next().captured();
    found.sort();
    return found;
}

} // namespace

// Over the whole translation: no English text holds a Cyrillic letter, and
// each keeps the placeholders and the line breaks of its source.
TEST(TranslationTest, EveryTranslationIsEnglishAndKeepsPlaceholdersAndLines)
{
    QFile file(QStringLiteral(VL_ENGLISH_TS));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << VL_ENGLISH_TS;
    const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));

    QXmlStreamReader reader(&file);
    QString context;
    QString source;
    int translations = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("name"))
            context = reader.readElementText();
        else if (reader.name() == QLatin1String("source"))
            source = reader.readElementText();
        else if (reader.name() == QLatin1String("translation")) {
            const QString english = reader.readElementText();
            ++translations;
            SCOPED_TRACE((context + QStringLiteral(" / ") + source).toStdString());
            EXPECT_FALSE(english.isEmpty());
            EXPECT_FALSE(english.contains(cyrillic)) << english.toStdString();
            EXPECT_EQ(placeholdersOf(english), placeholdersOf(source)) << english.toStdString();
            EXPECT_EQ(english.count(QLatin1Char('\n')), source.count(QLatin1Char('\n'))) << english.toStdString();
        }
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_GT(translations, 300);
}

namespace {

struct HeaderText
{
    QString name;
    QByteArray source; // UTF-8, as the compiler stores the literal
};

// Decodes the escapes of a C string literal's body; false on one this reader
// does not know, so that no text is checked in a form the code never has.
bool decodeLiteral(const QByteArray& body, QByteArray& out)
{
    for (qsizetype at = 0; at < body.size(); ++at) {
        if (body[at] != '\\') {
            out += body[at];
            continue;
        }
        if (++at == body.size())
            return false;
        switch (body[at]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '"': out += '"'; break;
        case '\'': out += '\''; break;
        case '\\': out += '\\'; break;
        case '?': out += '?'; break;
        default: return false;
        }
    }
    return true;
}

std::vector<HeaderText> registerServiceTexts(QString& problem)
{
    std::vector<HeaderText> texts;
    QFile file(QStringLiteral(VL_KKT_TEXTS_H));
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot read " VL_KKT_TEXTS_H);
        return texts;
    }
    const QString header = QString::fromUtf8(file.readAll());
    // constexpr const char* Name = "..." "..."; (adjacent literals are joined)
    const QRegularExpression constant(
        QStringLiteral(R"re(constexpr\s+const\s+char\s*\*\s*(\w+)\s*=\s*((?:"(?:[^"\\]|\\.)*"\s*)+);)re"));
    const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    for (auto match = constant.globalMatch(header); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        HeaderText text{found.captured(1), {}};
        for (auto part = literal.globalMatch(found.captured(2)); part.hasNext();) {
            if (!decodeLiteral(part.next().captured(1).toUtf8(), text.source)) {
                problem = QStringLiteral("unknown escape in ") + text.name;
                return {};
            }
        }
        texts.push_back(text);
    }
    return texts;
}

} // namespace

// Every text of the register service's table, as its header holds it: an
// English screen shows the service's answers (shift opened, clock synchronised,
// task refused, ...) in English, with the placeholders, line breaks and the
// spaces at the ends (a prefix is followed by a reason) of its source.
TEST(TranslationTest, EnglishCoversEveryTextOfTheRegisterService)
{
    QString problem;
    const std::vector<HeaderText> texts = registerServiceTexts(problem);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    InstalledEnglish english;
    ASSERT_TRUE(english.loaded());

    const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    const QRegularExpression edges(QStringLiteral("^(\\s*).*?(\\s*)$"),
                                   QRegularExpression::DotMatchesEverythingOption);
    int russian = 0;
    for (const HeaderText& text : texts) {
        const QString source = QString::fromUtf8(text.source);
        if (!source.contains(cyrillic))
            continue;
        ++russian;
        SCOPED_TRACE((text.name + QStringLiteral(": ") + source).toStdString());
        const QString shown = QCoreApplication::translate("Kkt::Service", text.source.constData());
        EXPECT_NE(shown, source) << "no English";
        EXPECT_FALSE(shown.contains(cyrillic)) << shown.toStdString();
        EXPECT_EQ(placeholdersOf(shown), placeholdersOf(source)) << shown.toStdString();
        EXPECT_EQ(shown.count(QLatin1Char('\n')), source.count(QLatin1Char('\n'))) << shown.toStdString();
        const QRegularExpressionMatch shownEdges = edges.match(shown);
        const QRegularExpressionMatch sourceEdges = edges.match(source);
        EXPECT_EQ(shownEdges.captured(1), sourceEdges.captured(1)) << '"' << shown.toStdString() << '"';
        EXPECT_EQ(shownEdges.captured(2), sourceEdges.captured(2)) << '"' << shown.toStdString() << '"';
    }
    // The header's table is read at all (a reader that finds nothing passes nothing).
    EXPECT_GT(russian, 50);
}

namespace {

// The printer form as the print service has it, with nothing to fill.
class EnglishPrinterForm : public Printing::BasePrintSettings
{
public:
    using Printing::BasePrintSettings::BasePrintSettings;
    void fillDepartments() override {}
    void fillDepartments(const Printing::IPrinterDevice*) override {}
    KktPrintingShared::AMenuItem* item(const QString& key) { return root().findByKey(key); }
};

} // namespace

// The lines that say why a form was refused name each field in the language
// in use, as the form's rows do.
TEST(TranslationTest, AFormsRefusalNamesItsFieldsInEnglish)
{
    InstalledEnglish english;
    ASSERT_TRUE(english.loaded());
    EnglishPrinterForm form(nullptr);
    form.reset();
    form.item(QStringLiteral("name"))->setValue(QString());
    form.item(QStringLiteral("ip_port"))->setValue(QStringLiteral("91a0"));
    ASSERT_FALSE(form.validate());
    EXPECT_EQ(vl::formProblems(form), QStringLiteral("Name: The name cannot be empty\nPort: a number from 1 to 65535"));
}

// A task a person checked names the person who decided, by name, whether the
// decision was written in the language in use or in the other one.
TEST(TranslationTest, ACheckedTaskNamesWhoDecidedInEitherLanguage)
{
    ShellStore store;
    store.exec(QStringLiteral("INSERT INTO user_general (id, firstname, lastname, pin, is_active) VALUES "
                              "(4, 'Anna', 'Ivanova', '4444', 1)"));
    const QString insert = QStringLiteral("INSERT INTO kkt_task (uuid, kkt_uuid, kkt_name, name, body, error_code, "
                                          "error_message, is_completed, created_by, created_at, updated_at) "
                                          "VALUES (?, 'k', 'Register', 'Sell', '{}', -17, ?, 0, 2, ?, ?)");
    store.exec(insert, {QStringLiteral("english"), QStringLiteral("Checked: No document; seen (user 4)"), 2, 2});
    store.exec(insert, {QStringLiteral("russian"), QStringLiteral("Проверено: Документа на кассе нет; нет (пользователь 4)"),
                        1, 1});
    InstalledEnglish english;
    ASSERT_TRUE(english.loaded());
    UserModel users;
    KktTaskModel tasks;
    tasks.setUsers(&users);
    users.update().waitForFinished();
    tasks.update().waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return tasks.rowCount() == 2 && users.rowCount() == 1; }));
    const auto text = [&](int row, int role) { return tasks.data(tasks.index(row, 0), role).toString(); };
    EXPECT_EQ(text(0, KktTaskModel::ErrorMessageRole), QStringLiteral("Checked: No document; seen (user Ivanova Anna)"));
    EXPECT_EQ(text(1, KktTaskModel::ErrorMessageRole),
              QStringLiteral("Проверено: Документа на кассе нет; нет (пользователь Ivanova Anna)"));
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(text(row, KktTaskModel::CheckedByRole), QStringLiteral("Ivanova Anna"));
}
