/*
 * Runs the create_client flow and checks the client row, the outbox entry and the refusals it
 * gives. The same flow creates a client when no uuid is given and rewrites the existing one when
 * it is. Names come from splitting the full name, and the check for an already registered client
 * works on the split names. A discount can add a welcome bonus and a birthday bonus; the date rule
 * for the latter is also tested directly, without a database.
 */
#include "waiterflowsfixture.h"

#include "entities/client.h"
#include "flows/createclientflow.h"

using namespace waiterflows;

namespace {

class ClientFlowTest : public WaiterFlowsTest
{
protected:
    Client client(const QString& uuid) { return logic->client(uuid).client().result(); }
    // The newest client is the one with the highest rowid, so this has to be read right after the
    // run that creates it.
    Client newest()
    {
        return client(scalar("SELECT uuid FROM client ORDER BY rowid DESC LIMIT 1").toString());
    }
};

TEST_F(ClientFlowTest, NamesAreSplitFromTheFullName)
{
    struct Case
    {
        const char* fullname;
        const char* last;
        const char* first;
        const char* patronymic;
    };
    // The words are last name, first name and patronymic; a fourth is dropped and a double space
    // counts as one separator. With fewer than two words the text is not split and goes into the
    // last name unchanged, spaces included.
    const Case cases[] = {
        {"Петров Пётр Петрович Младший", "Петров", "Пётр", "Петрович"},
        {"Петров  Пётр", "Петров", "Пётр", ""},
        {"  Петров ", "  Петров ", "", ""},
        {"   ", "   ", "", ""},
    };
    int phone = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullname);
        ++phone;
        // The counter gives each case its own phone and birth date (1 gives 1990-01-01), so the
        // cases do not clash with one another.
        EXPECT_EQ(run("create_client", {{"fullname", c.fullname}, {"phone", QString::number(phone)},
                                        {"bornDate", QStringLiteral("1990-01-%1").arg(phone, 2, 10, QLatin1Char('0'))}}),
                  QStringList());
        const Client row = newest();
        EXPECT_EQ(row.lastname, c.last);
        EXPECT_EQ(row.firstname, c.first);
        EXPECT_EQ(row.patronymic, c.patronymic);
        EXPECT_TRUE(row.is_active);
        EXPECT_EQ(row.bonus_balance, 0);
        // Without a discount the balance is left out of the outbox entry. With one it is included
        // even when the bonus is 0, as the "no bonuses" case below shows.
        EXPECT_FALSE(outbox("client", row.uuid).value(0).contains("bonus_balance"));
    }
    EXPECT_TRUE(signalledTables().contains("client"));
}

TEST_F(ClientFlowTest, DataRuleSeesTheDerivedNames)
{
    EXPECT_EQ(run("create_client", {{"fullname", "Сидоров Сидор"}, {"bornDate", "1990-01-02"}, {"email", "S@x.ru"},
                                    {"phone", "1"}}),
              QStringList());
    const qint64 clients = count("client");
    // The passed firstName differs, yet the client is recognised, so the name split from fullname
    // wins. The e-mails match regardless of case. Both reasons come back in one text, each ending
    // with a line break.
    EXPECT_EQ(run("create_client", {{"fullname", "Сидоров Сидор"}, {"firstName", "Другое"}, {"bornDate", "1990-01-02"},
                                    {"email", "s@X.ru"}, {"phone", "2"}}),
              QStringList({"Невозможно создать", "Данный клиент зарегистрирован.\nДанный email занят.\n"}));
    EXPECT_EQ(count("client"), clients);
    // A uuid that matches no client is refused; it does not create a client with that uuid.
    EXPECT_EQ(run("create_client", {{"fullname", "Другой Гость"}, {"uuid", "no-such-client"}, {"phone", "3"}}),
              QStringList({"Невозможно создать", "Клиент не найден"}));
}

TEST_F(ClientFlowTest, NewClientBonusesAndARewriteKeepsTheRest)
{
    addDiscount(5, {{"type", "client_simple"}, {"welcome_bonus", 100}, {"birthday_bonus", 50},
                    {"birthday_before_days", 3}, {"birthday_after_days", 3}});
    addDiscount(6, {{"type", "client_simple"}});
    // Dates are built from today so that the cases hold on any day. The window of 3 days also
    // absorbs 29 February, which addYears moves to the 28th, and a midnight passing during the
    // test.
    const QDate today = QDate::currentDate();
    struct Case
    {
        const char* name;
        int discount;
        QString born;
        int bonus;
    };
    // With discount 5, a birthday today gives 100 + 50 = 150, and one 40 days away just the 100.
    // An unreadable date is stored as given and earns no birthday bonus.
    const Case cases[] = {
        {"birthday today, years ago", 5, today.addYears(-30).toString("yyyy-MM-dd"), 150},
        {"birthday far away", 5, today.addDays(40).addYears(-30).toString("yyyy-MM-dd"), 100},
        {"unreadable date", 5, "02.01.1990", 100},
        {"no bonuses", 6, QString(), 0},
    };
    int phone = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run("create_client", {{"fullname", "Клиент Тест"}, {"discountId", c.discount}, {"bornDate", c.born},
                                        {"phone", QString::number(++phone)}}),
                  QStringList());
        const Client row = newest();
        EXPECT_EQ(row.bonus_balance, c.bonus);
        EXPECT_EQ(row.date_birth, c.born);
        EXPECT_TRUE(outbox("client", row.uuid).value(0).contains("bonus_balance"));
    }

    const Client stored = newest();
    // Sets values that creation would not give, so that keeping them can be told from setting them
    // anew.
    exec("UPDATE client SET bonus_balance = 77, total_spent = 9000, is_active = 0 WHERE uuid = ?", {stored.uuid});
    EXPECT_EQ(run("create_client", {{"uuid", stored.uuid}, {"fullname", "Новое Имя"}, {"isMale", true}}), QStringList());
    const Client rewritten = client(stored.uuid);
    EXPECT_EQ(rewritten.lastname, "Новое");
    EXPECT_EQ(rewritten.bonus_balance, 77);
    EXPECT_EQ(rewritten.total_spent, 9000);
    EXPECT_FALSE(rewritten.is_active);
    EXPECT_EQ(rewritten.created_at, stored.created_at);
    // Fields the request could have carried but did not are cleared, unlike the balance, the spent
    // total, the active flag and the creation time, which are kept.
    EXPECT_TRUE(rewritten.phone_number.isEmpty());
    EXPECT_EQ(rewritten.discount_id, 0);
    EXPECT_EQ(count("client", "uuid = ?", {stored.uuid}), 1);
}

TEST(ClientBirthdayWindow, AnniversaryAroundToday)
{
    struct Case
    {
        QDate born;
        QDate today;
        // Both spans are counted from today: the anniversary may lie up to this many days back,
        // and up to the next field's days ahead.
        int before;
        int after;
        bool inside;
    };
    // Born 30 December and seen on 2 January, the nearest anniversary is 3 days back, within 5.
    // Born 3 January and seen on 30 December, it is 4 days ahead, within 5. So the years on both
    // sides of today count. 29 February falls on the 28th in 2023, but stays the 29th in 2024, a
    // day outside an empty span. An invalid birth date is never inside.
    const Case cases[] = {
        {QDate(1990, 5, 10), QDate(2024, 5, 10), 0, 0, true},
        {QDate(1990, 5, 13), QDate(2024, 5, 10), 3, 3, true},
        {QDate(1990, 5, 14), QDate(2024, 5, 10), 3, 3, false},
        {QDate(1990, 12, 30), QDate(2025, 1, 2), 5, 0, true},   // across the turn of the year
        {QDate(1990, 1, 3), QDate(2024, 12, 30), 0, 5, true},
        {QDate(1992, 2, 29), QDate(2023, 2, 28), 0, 0, true},   // 29 February in another year
        {QDate(1992, 2, 29), QDate(2024, 2, 28), 0, 0, false},
        {QDate(), QDate(2024, 2, 28), 10, 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CreateClientFlow::birthdayInWindow(c.born, c.today, c.before, c.after), c.inside)
            << c.born.toString().toStdString() << " / " << c.today.toString().toStdString();
}

} // namespace
