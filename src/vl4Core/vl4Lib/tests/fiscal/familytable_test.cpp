// The register families' table: each maker registers its family's entry,
// and the fiscal register service reads the answers and checks the task
// bodies of a family by that entry alone. A stored family number no maker
// registered is read as no family's: a clear text, never another family's
// reading.

#include "devices/kkt/driverregistry.h"
#include "devices/kkt/idevice.h"
#include "devices/makers/builtindrivers.h"
#include "devices/makers/mitsu/mitsufamily.h"
#include "devices/makers/mock/mockkktdevice.h"
#include "services/kkt/answerparsers.h"
#include "services/kkt/taskbodycheck.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Kkt::TaskBodies;
using Kkt::TaskBodyCheck;

// An answer to a sale in the first maker's form, with a sign that RR-Electro
// reads as of a wrong form.
const QJsonObject fiscalParamsAnswer{
    {"fiscalParams", QJsonObject{{"fiscalDocumentNumber", 41}, {"fiscalDocumentSign", "12AB"}, {"total", 150.5}}}};
const QJsonObject kassatkaAnswer{{"FiscalDocNumber", 42}, {"FiscalSign", "3456789012"}, {"GrandTotal", 15050}};
const QJsonObject mitsuAnswer{{"xml", "<OK CHECK=''7'' FD=''43'' FP=''1234567890'' TOTAL=''150.50'' SHIFT=''3'' "
                                      "DATE=''2024-03-01'' TIME=''12:30:00''/> "}};

const QJsonObject jsonTask{{"type", "openCashDrawer"}};
const QJsonObject xmlCommand{{"xml", "<GET DOC='0'/>"}};

const QString noBodies = QStringLiteral("ККТ этого типа не выполняет задания в своём формате");

TEST(FamilyTable, EveryFamilyIsRegisteredWholeAndReadByItsOwnEntry)
{
    const struct
    {
        int number;
        const char* name;
        const char* type;
        TaskBodies bodies;
        QJsonObject answer;
        qint64 documentNumber; // what the family's parser reads of the answer
        QString sign;
        QString jsonRefusal; // of jsonTask and xmlCommand; empty: taken
        QString xmlRefusal;
    } cases[] = {
        {0, "Orbek", "orbek", TaskBodies::JsonTasks, fiscalParamsAnswer, 41, "12AB", {},
         QStringLiteral("В задании нет типа (\"type\")")},
        {1, "Kassatka", "kassatka", TaskBodies::None, kassatkaAnswer, 42, "3456789012", noBodies, noBodies},
        {2, "RR-Electro", "rr_electro", TaskBodies::JsonTasks, fiscalParamsAnswer, 41, "", {},
         QStringLiteral("В задании нет типа (\"type\")")},
        {3, "Mitsu", "mitsu", TaskBodies::XmlCommands, mitsuAnswer, 43, "1234567890",
         QStringLiteral("В задании нет команды (\"xml\")"), {}},
    };
    Kkt::registerBuiltInDrivers();
    ASSERT_EQ(Kkt::DriverRegistry::instance().families().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Kkt::FamilyEntry> entry = Kkt::familyEntryOf(c.number);
        ASSERT_TRUE(entry);
        EXPECT_TRUE(entry->isWhole());
        EXPECT_EQ(Kkt::numberOf(entry->family), c.number);
        EXPECT_STREQ(entry->name, c.name);
        EXPECT_STREQ(entry->type, c.type);
        EXPECT_EQ(entry->taskBodies, c.bodies);

        // The family's driver makes devices of the family.
        std::unique_ptr<Kkt::IDevice> device(
            Kkt::DriverRegistry::instance().create(QString::fromLatin1(entry->type), QJsonObject{}));
        ASSERT_TRUE(device);
        EXPECT_EQ(device->family(), c.number);

        const std::unique_ptr<IKktAnswereParser> parser = Kkt::answerParserOf(c.number);
        ASSERT_TRUE(parser);
        const KktFiscalResult fiscal = parser->parse(c.answer);
        EXPECT_EQ(fiscal.documentNumber, c.documentNumber);
        EXPECT_EQ(fiscal.documentSign, c.sign);
        const Kkt::DocumentMarks marks = Kkt::documentMarksOf(c.number, c.answer);
        EXPECT_EQ(marks.number, c.documentNumber);
        EXPECT_TRUE(marks.hasSign);
        // Another family's answer names nothing of this one's.
        for (const QJsonObject& other : {fiscalParamsAnswer, kassatkaAnswer, mitsuAnswer}) {
            if (other != c.answer) {
                EXPECT_EQ(Kkt::documentMarksOf(c.number, other).number, -1)
                    << QJsonDocument(other).toJson(QJsonDocument::Compact).toStdString();
            }
        }
        EXPECT_EQ(Kkt::documentMarksOf(c.number, {}).number, -1);

        EXPECT_EQ(TaskBodyCheck::check(c.number, jsonTask), c.jsonRefusal);
        EXPECT_EQ(TaskBodyCheck::check(c.number, xmlCommand), c.xmlRefusal);
    }
    // The mock register answers in the first maker's form.
    EXPECT_EQ(Mock::KktDevice(QJsonObject{}).familyKind(), Kkt::Family::Orbek);
}

TEST(FamilyTable, AFamilyNoMakerRegisteredIsAClearErrorAndNeverAnotherFamilysReading)
{
    // The text commands of a sale as the journal records them (quotes doubled).
    const QJsonObject recorded{{"xml", "<DO CHECK=''OPEN''/><DO CHECK=''CLOSE''/>"}};
    for (const int number : {-1, 4, 99}) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(Kkt::familyEntryOf(number));
        EXPECT_EQ(Kkt::answerParserOf(number), nullptr);
        for (const QJsonObject& answer : {fiscalParamsAnswer, kassatkaAnswer, mitsuAnswer}) {
            const Kkt::DocumentMarks marks = Kkt::documentMarksOf(number, answer);
            EXPECT_EQ(marks.number, -1);
            EXPECT_FALSE(marks.hasSign);
        }
        const QString unknown = Kkt::unknownFamilyText(number);
        EXPECT_TRUE(unknown.contains(QString::number(number))) << unknown.toStdString();
        for (const QJsonObject& body : {jsonTask, xmlCommand})
            EXPECT_EQ(TaskBodyCheck::check(number, body), unknown);
        EXPECT_EQ(TaskBodyCheck::fromJournal(number, recorded), recorded);
    }
}

// The service asks the registered entry each time: a maker's replacement is
// what the family is read by from then on; an entry that is not whole is
// refused and the one before stays.
TEST(FamilyTable, TheServiceFollowsTheRegisteredEntry)
{
    Kkt::DriverRegistry& registry = Kkt::DriverRegistry::instance();
    Kkt::registerBuiltInDrivers();
    const auto restore = [&registry] { registry.addFamily(Mitsu::familyEntry()); };

    Kkt::FamilyEntry partial = Mitsu::familyEntry();
    partial.documentMarks = nullptr;
    EXPECT_FALSE(registry.addFamily(partial));
    EXPECT_EQ(Kkt::documentMarksOf(3, mitsuAnswer).number, 43);

    Kkt::FamilyEntry replaced = Mitsu::familyEntry();
    replaced.taskBodies = TaskBodies::JsonTasks;
    replaced.documentMarks = [](const QJsonObject&) { return Kkt::DocumentMarks{7, true}; };
    ASSERT_TRUE(registry.addFamily(replaced));
    const Kkt::DocumentMarks marks = Kkt::documentMarksOf(3, mitsuAnswer);
    const QString json = TaskBodyCheck::check(3, jsonTask);
    const QJsonObject recorded{{"xml", "<DO CHECK=''OPEN''/><DO CHECK=''CLOSE''/>"}};
    const QJsonObject again = TaskBodyCheck::fromJournal(3, recorded);

    registry.removeFamily(Kkt::Family::Mitsu);
    const bool goneUnknown = !Kkt::answerParserOf(3) && TaskBodyCheck::check(3, xmlCommand) == Kkt::unknownFamilyText(3);
    restore();

    EXPECT_EQ(marks.number, 7);
    EXPECT_EQ(json, QString());
    EXPECT_EQ(again, recorded) << "JSON tasks are sent again as recorded";
    EXPECT_TRUE(goneUnknown);
    EXPECT_EQ(Kkt::documentMarksOf(3, mitsuAnswer).number, 43);
    EXPECT_EQ(TaskBodyCheck::check(3, xmlCommand), QString());
}

} // namespace
