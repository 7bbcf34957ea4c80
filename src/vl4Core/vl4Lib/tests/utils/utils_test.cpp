/*
 * Checks a set of independent helpers against tables of input and expected output: gzip inflating,
 * percentages, money-like formatting, weekly schedules and a stored device id. The two Gunzip
 * tests share one case table, so whole-body and piecewise inflating are held to the same results,
 * and a case added there reaches both. Inputs are fixed or generated from a constant seed, which
 * makes failures repeatable. Table rows run in a loop with non-fatal checks that print the row's
 * name or input, so one bad row does not hide the next.
 */
#include "devices/shared/formathundredths.h"
#include "gzipbody.h"
#include "utils/gunzip.h"
#include "utils/gunzipstream.h"
#include "utils/percentof.h"
#include "utils/schedulechecker.h"
#include "utils/vendordeviceid.h"

#include <gtest/gtest.h>

#include <climits>

#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <climits>

namespace {

// The seed is constant, so every run gets the same bytes; the first one is 0xDC. The bytes barely
// compress, which keeps the packed form far above the 5000 bytes that one case cuts it to.
QByteArray pseudoRandom(int size)
{
    QByteArray data(size, '\0');
    quint32 state = 12345;
    for (char& c : data) {
        state = state * 1103515245u + 12345u;
        // In a generator with a power-of-two modulus the lowest bits repeat after very few steps,
        // so the byte is taken from bits 16 to 23, whose pattern does not repeat within the sizes
        // used here.
        c = char(state >> 16);
    }
    return data;
}

struct GunzipCase {
    const char* what;
    QByteArray input;
    // Empty stands both for a refused input and for a valid member without content. The stream
    // test tells them apart by the name "empty payload", so that name has to change in both
    // places.
    QByteArray expected;
};

QList<GunzipCase> gunzipCases()
{
    const QByteArray text = QByteArrayLiteral("{\"status\":\"ok\"}");
    const QByteArray big = pseudoRandom(100000); // several 8 KiB output passes
    const QByteArray packed = gzipBody(text);
    // A gzip member ends with four bytes of check sum and four of size. Cutting 6 bytes therefore
    // leaves the compressed data whole and spoils only the trailer, while left(5000) cuts into the
    // data itself. The spoiled check sum keeps the right size behind it, so only the sum can give
    // it away. Bytes appended after a member must not be taken for its size. qCompress puts a
    // 4-byte length before its zlib stream, and mid(4) drops it.
    return {
        {"valid", packed, text},
        {"larger than one output buffer", gzipBody(big), big},
        {"empty payload", gzipBody(QByteArray()), QByteArray()},
        {"trailing garbage", packed + "garbage after the member", text},
        {"two members: only the first", packed + gzipBody("second"), text},
        {"truncated", packed.left(packed.size() - 6), QByteArray()},
        {"truncated large", gzipBody(big).left(5000), QByteArray()},
        {"four bytes", packed.left(4), QByteArray()},
        {"empty", QByteArray(), QByteArray()},
        {"not gzip", QByteArrayLiteral("plain text, not compressed"), QByteArray()},
        {"zlib format, not gzip", qCompress(text).mid(4), QByteArray()},
        {"corrupt body", packed.left(12) + QByteArray(8, '\xff') + packed.mid(20), QByteArray()},
        // The size in the trailer is only a hint for the room taken up front.
        {"trailer states a huge size", gzipBody(big).chopped(4) + QByteArray(4, '\xff'), QByteArray()},
        {"huge size after the member", gzipBody(big) + QByteArray(4, '\xff'), big},
        {"zero size after the member", gzipBody(big) + QByteArray(4, '\0'), big},
        {"check sum spoiled", gzipBody(big).chopped(8) + QByteArray(4, '\x5a') + gzipBody(big).right(4), QByteArray()},
    };
}

} // namespace

TEST(Gunzip, InflatesTheFirstMemberAndRejectsEverythingElse)
{
    for (const GunzipCase& c : gunzipCases()) {
        const QByteArray result = gunzip(c.input);
        EXPECT_EQ(result.size(), c.expected.size()) << c.what;
        // The comparison is made inside EXPECT_TRUE so that a mismatch does not print 100000
        // bytes; the size check above gives the readable part of the message.
        EXPECT_TRUE(result == c.expected) << c.what;
    }
}

// Inflated piece by piece, whatever the size of the pieces asked for, a body
// gives what gunzip gives whole: the same text, or a failure where gunzip
// gives nothing (and never a text that stops early as if it had ended).
TEST(Gunzip, AStreamInflatesAsTheWholeBodyDoes)
{
    for (const GunzipCase& c : gunzipCases()) {
        // One byte at a time is the extreme case, 7 never lines up with an 8192-byte block, 8192
        // equals one, and 1 << 20 is larger than any expected text.
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(8192), qsizetype(1 << 20)}) {
            SCOPED_TRACE(piece);
            GunzipStream stream(c.input);
            QByteArray result;
            QByteArray buffer(piece, '\0');
            qsizetype got = 0;
            // A positive result is the number of bytes written to the buffer, 0 is the regular end
            // and a negative one a failure. Bytes may arrive before a failure shows, so for
            // failing cases the collected text is not compared.
            while ((got = stream.read(buffer.data(), piece)) > 0)
                result.append(buffer.constData(), got);
            const bool failed = got < 0;
            // Every case but the one of an empty payload that gives nothing is a failure.
            if (c.expected.isEmpty() && QByteArray(c.what) != "empty payload") {
                EXPECT_TRUE(failed) << c.what;
                EXPECT_EQ(stream.read(buffer.data(), piece), -1) << c.what << ": a failure stays";
            } else {
                EXPECT_FALSE(failed) << c.what;
                EXPECT_TRUE(result == c.expected) << c.what;
                EXPECT_EQ(stream.read(buffer.data(), piece), 0) << c.what << ": the end stays";
            }
        }
    }
}

// The halves go up (2.5 gives 3) and 2.45 gives 2, so the value must not be rounded to one digit
// first, which would make it 2.5 and then 3. Negative results with a fraction go away from zero:
// -2.3 gives -3, where qRound would give -2.
TEST(PercentOf, OnlyTheFirstDecimalDigitDecides)
{
    struct Case {
        int value;
        double percent;
        int expected;
    };
    const QList<Case> cases = {
        {245, 1, 2},     // 2.45
        {250, 1, 3},     // 2.5
        {16650, 1, 167}, // 166.5
        {50, 7, 4},      // just above 3.5
        {-270, 1, -3},   // -2.7
        {-230, 1, -3},   // -2.3
        {1000, 10, 100}, // whole
        {0, 50, 0},
        {199, 100, 199},
        {1, 49, 0},      // 0.49
        {1, 50, 1},      // 0.5
    };
    for (const Case& c : cases)
        EXPECT_EQ(percentOf(c.value, c.percent), c.expected) << c.value << " at " << c.percent;
}

// Small negatives need the sign handled apart, because -5 / 100 is 0 and would lose it. LLONG_MIN
// has no positive counterpart in 64 bits, so plain negation would overflow, and a double could not
// hold the digits of the largest amounts.
TEST(FormatHundredths, IsExactForEveryInteger)
{
    struct Case {
        qint64 amount;
        const char* expected;
    };
    const QList<Case> cases = {
        {12345, "123.45"},      {-5, "-0.05"},     {0, "0.00"},       {850, "8.50"},
        {-100, "-1.00"},        {7, "0.07"},       {123456789, "1234567.89"},
        {INT_MAX, "21474836.47"}, {INT_MIN, "-21474836.48"},
        {4000000000, "40000000.00"}, {LLONG_MAX, "92233720368547758.07"}, {LLONG_MIN, "-92233720368547758.08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatHundredths(c.amount), QString::fromLatin1(c.expected)) << c.amount;
}

TEST(ScheduleChecker, WindowsPerWeekday)
{
    const ScheduleChecker checker;
    // The keys follow QDate::dayOfWeek, from 1 for Monday to 7 for Sunday; the names are the keys
    // looked up in the schedule's JSON.
    EXPECT_EQ(checker.weekDayNames.value(1), QStringLiteral("monday"));
    EXPECT_EQ(checker.weekDayNames.value(7), QStringLiteral("sunday"));

    // 2024-03-04 is a Monday.
    const auto at = [](int day, const char* time) {
        return QDateTime(QDate(2024, 3, day), QTime::fromString(QString::fromLatin1(time), QStringLiteral("hh:mm:ss")),
                         Qt::LocalTime);
    };
    // Text that does not parse becomes an empty object, which the first case counts as inside.
    // Keep the literals valid JSON, or a row expecting true passes without testing its window.
    const auto schedule = [](const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); };
    struct Case {
        const char* schedule;
        QDateTime moment;
        bool inside;
    };
    // A day that is absent, empty or not an array sets no limit, but a day whose windows are all
    // malformed is closed. Both ends belong to the window: 18:00:00 is inside, 18:00:30 is not. A
    // start later than the end wraps around midnight within the same weekday's entry, so Monday
    // 01:15 fits Monday's 22:00-02:00. An unreadable start opens the window at midnight, an
    // unreadable end leaves it open until the day ends, and two unreadable ends match nothing.
    const QList<Case> cases = {
        {R"({})", at(4, "12:00:00"), true},
        {R"({"tuesday":[["09:00","10:00"]]})", at(4, "12:00:00"), true},
        {R"({"monday":[]})", at(4, "12:00:00"), true},
        {R"({"monday":"09:00-10:00"})", at(4, "12:00:00"), true},
        {R"({"monday":[["09:00","10:00"]]})", at(4, "12:00:00"), false},
        {R"({"monday":[["09:00","10:00"],["11:00","13:00"]]})", at(4, "12:00:00"), true},
        {R"({"monday":[["22:00","02:00"]]})", at(4, "23:30:00"), true},
        {R"({"monday":[["22:00","02:00"]]})", at(4, "01:15:00"), true},
        {R"({"monday":[["22:00","02:00"]]})", at(4, "12:00:00"), false},
        {R"({"monday":[["09:00","18:00"]]})", at(4, "17:59:59"), true},
        {R"({"monday":[["09:00","18:00"]]})", at(4, "18:00:00"), true},
        {R"({"monday":[["09:00","18:00"]]})", at(4, "18:00:30"), false},
        {R"({"monday":[["09:00","18:00"]]})", at(4, "09:00:00"), true},
        {R"({"monday":[["bad","10:00"]]})", at(4, "00:00:00"), true},
        {R"({"monday":[["bad","10:00"]]})", at(4, "10:30:00"), false},
        {R"({"monday":[["20:00","bad"]]})", at(4, "23:59:59"), true},
        {R"({"monday":[["20:00","bad"]]})", at(4, "19:00:00"), false},
        {R"({"monday":[["bad","worse"]]})", at(4, "00:00:00"), false},
        {R"({"monday":[[9,"10:00"]]})", at(4, "09:30:00"), true},
        {R"({"monday":[["09:00"],"x",["09:00","10:00","ignored"]]})", at(4, "09:30:00"), true},
        {R"({"monday":[["09:00"]]})", at(4, "09:30:00"), false},
        {R"({"sunday":[["09:00","10:00"]]})", at(10, "12:00:00"), false},
        {R"({"monday":[["9:00","10:00"]]})", at(4, "09:30:00"), true}, // "9:00" is not "hh:mm": from midnight
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checker.isInSchedule(schedule(c.schedule), c.moment), c.inside)
            << c.schedule << " at " << c.moment.toString(Qt::ISODate).toStdString();
    }
    // An empty schedule sets no limit, so the result does not depend on the clock at the time of
    // the run.
    EXPECT_TRUE(checker.isNowInSchedule(QJsonObject()));
}

TEST(VendorDeviceId, IsGeneratedOnceAndKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QString first;
    {
        // The inner scope destroys this object, and QSettings writes pending changes out on
        // destruction, so the later object on the same path finds the id in the file.
        QSettings settings(path, QSettings::IniFormat);
        first = vendorDeviceId(settings);
        EXPECT_FALSE(QUuid::fromString(first).isNull()) << first.toStdString();
        EXPECT_EQ(vendorDeviceId(settings), first);
    }
    QSettings reopened(path, QSettings::IniFormat);
    EXPECT_EQ(vendorDeviceId(reopened), first) << "kept across runs";

    // A store that has no id yet gets one of its own, different from that of the first store.
    QSettings other(dir.filePath(QStringLiteral("other.ini")), QSettings::IniFormat);
    EXPECT_NE(vendorDeviceId(other), first);
    EXPECT_EQ(vendorDeviceId(), vendorDeviceId()) << "the application's own settings";
}
