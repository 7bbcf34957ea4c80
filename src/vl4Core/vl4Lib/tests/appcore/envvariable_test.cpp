/*
 * Checks which assignments to an environment variable emit changed() and which are dropped in
 * silence. Plain values are compared whole, shifts, orders and users by identity and update time,
 * and a section type by the JSON it shows. One table of steps runs top to bottom over shared
 * variables, so an expected count depends on what the earlier steps left stored. Shorter tests
 * cover the defaults, the lockable text and the constant one.
 */
#include "appcore/envvariable.h"
#include "appcoretestutils.h"
#include "entities/order.h"
#include "entities/shift.h"
#include "entities/user.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <functional>

namespace {

// A section whose view leaves one field out.
struct TestSection
{
    QString shown;
    QString hidden;
    QString name() const { return QStringLiteral("test-section"); }
    // Leaving hidden out makes two sections that differ in that field alone produce the same JSON,
    // which is how the table tells comparison by view from comparison by members.
    QJsonObject toJson() const { return {{QStringLiteral("shown"), shown}}; }
};

// closed_at is the field that may differ without counting as a change; the table varies it while
// uuid and updated_at stay put.
Shift shift(const QString& uuid, qint64 updatedAt, qint64 closedAt = 0)
{
    Shift s;
    s.uuid = uuid;
    s.updated_at = updatedAt;
    s.closed_at = closedAt;
    return s;
}

Order order(const QString& uuid, qint64 updatedAt, const QString& number = QString())
{
    Order o;
    o.uuid = uuid;
    o.updated_at = updatedAt;
    o.number = number;
    return o;
}

User user(int id, qint64 updatedAt, const QString& firstname = QString())
{
    User u;
    u.id = id;
    u.updated_at = updatedAt;
    u.firstname = firstname;
    return u;
}

// Sets a value and reports how many changed() signals it caused.
template <class V, class T>
int signalsOf(V& variable, const T& value)
{
    // The log is created before the assignment and ends with this call, so the count covers this
    // one setValue() and nothing from earlier steps.
    SignalLog changed(&variable, &PrivateEnvVariable::changed);
    variable.setValue(value);
    return changed.count();
}

} // namespace

TEST(EnvVariable, DefaultsOfAVariableBuiltWithoutAValue)
{
    EXPECT_FALSE(EnvVariable<bool>().value());
    EXPECT_EQ(EnvVariable<long long>().value(), 0);
    EXPECT_TRUE(EnvVariable<QString>().value().isEmpty());
    EXPECT_TRUE(EnvVariable<Shift>().value().uuid.isEmpty());
    EXPECT_EQ(EnvVariable<User>().value().id, 0);
}

TEST(EnvVariable, ChangeSignalsByType)
{
    struct Step
    {
        const char* what;
        // The lambdas hold the variables by reference and run in the loop below, not while the
        // table is built, so the order of the rows is the order of the assignments.
        std::function<int()> set;
        int expectedSignals;
    };

    EnvVariable<bool> flag;
    EnvVariable<QString> text(QStringLiteral("Р"));
    EnvVariable<long long> number(5);
    EnvVariable<Shift> shiftVar(shift(QStringLiteral("s1"), 10, 0));
    EnvVariable<Order> orderVar(order(QStringLiteral("o1"), 10, QStringLiteral("7")));
    EnvVariable<User> userVar(user(3, 10, QStringLiteral("Анна")));
    EnvVariable<TestSection> section(TestSection{QStringLiteral("a"), QStringLiteral("x")});

    // Rows for one variable build on each other. The shift starts as s1 at time 10; closed_at 99
    // at the same time is dropped, time 11 is stored with one signal, an empty shift replaces it
    // with another, and a second empty shift equals the stored one and stays silent. Moving or
    // removing a row changes what later rows compare against.
    const QList<Step> steps{
        {"bool: same value", [&] { return signalsOf(flag, false); }, 0},
        {"bool: toggled on", [&] { return signalsOf(flag, true); }, 1},
        {"bool: toggled off", [&] { return signalsOf(flag, false); }, 1},
        {"text: same", [&] { return signalsOf(text, QStringLiteral("Р")); }, 0},
        {"text: other case", [&] { return signalsOf(text, QStringLiteral("р")); }, 1},
        {"text: empty", [&] { return signalsOf(text, QString()); }, 1},
        {"number: same", [&] { return signalsOf(number, 5LL); }, 0},
        {"number: other", [&] { return signalsOf(number, 6LL); }, 1},
        {"shift: same uuid and time, other closed_at", [&] { return signalsOf(shiftVar, shift(QStringLiteral("s1"), 10, 99)); }, 0},
        {"shift: newer time", [&] { return signalsOf(shiftVar, shift(QStringLiteral("s1"), 11, 99)); }, 1},
        {"shift: empty over filled", [&] { return signalsOf(shiftVar, Shift()); }, 1},
        {"shift: empty over empty", [&] { return signalsOf(shiftVar, Shift()); }, 0},
        {"order: same uuid and time, other number", [&] { return signalsOf(orderVar, order(QStringLiteral("o1"), 10, QStringLiteral("8"))); }, 0},
        {"order: other uuid", [&] { return signalsOf(orderVar, order(QStringLiteral("o2"), 10)); }, 1},
        {"user: same id and time, other name", [&] { return signalsOf(userVar, user(3, 10, QStringLiteral("Борис"))); }, 0},
        {"user: newer time", [&] { return signalsOf(userVar, user(3, 12)); }, 1},
        {"user: other id", [&] { return signalsOf(userVar, user(4, 12)); }, 1},
        {"section: same view, other hidden field",
         [&] { return signalsOf(section, TestSection{QStringLiteral("a"), QStringLiteral("y")}); }, 0},
        {"section: other view", [&] { return signalsOf(section, TestSection{QStringLiteral("b"), QStringLiteral("y")}); }, 1},
    };
    for (const Step& step : steps)
        EXPECT_EQ(step.set(), step.expectedSignals) << step.what;

    // An equal value keeps the stored one whole, fields outside the rule included.
    EXPECT_EQ(shiftVar.value().uuid, QString());
    // The stored order is o2, which was built without a number.
    EXPECT_EQ(orderVar.value().number, QString());
    EXPECT_EQ(userVar.value().id, 4);
    // The "y" came in with view "b"; the earlier row with "y" under the unchanged view "a" was
    // dropped and left "x" in place.
    EXPECT_EQ(section.value().hidden, QStringLiteral("y"));
    // A new variable is needed because orderVar has since been overwritten by o2 and can no longer
    // show that number "8" was refused under an equal uuid and time.
    EnvVariable<Order> kept(order(QStringLiteral("o1"), 10, QStringLiteral("7")));
    kept.setValue(order(QStringLiteral("o1"), 10, QStringLiteral("8")));
    EXPECT_EQ(kept.value().number, QStringLiteral("7"));
}

TEST(EnvVariable, LockedTextIsFrozenAndLockingIsSilent)
{
    LockEnvVariable<QString> domain;
    EXPECT_EQ(signalsOf(domain, QStringLiteral("acme")), 1);
    // This differs from EnvVariable<QString>, where setting an equal text gives no signal.
    EXPECT_EQ(signalsOf(domain, QStringLiteral("acme")), 1) << "an unlocked text announces every value";

    // Created after the two assignments, so a count of zero speaks for lock() alone.
    SignalLog changed(&domain, &PrivateEnvVariable::changed);
    domain.lock();
    EXPECT_TRUE(domain.isLocked());
    EXPECT_EQ(changed.count(), 0);

    // Once locked, setValue() is ignored without an error, so both the missing signal and the old
    // text are checked.
    EXPECT_EQ(signalsOf(domain, QStringLiteral("other")), 0);
    EXPECT_EQ(domain.value(), QStringLiteral("acme"));
}

TEST(EnvVariable, ConstTextKeepsItsValue)
{
    ConstEnvVariable<QString> channel(QStringLiteral("stable"));
    EXPECT_EQ(channel.value(), QStringLiteral("stable"));
}
