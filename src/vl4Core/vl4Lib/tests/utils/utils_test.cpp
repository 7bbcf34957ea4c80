#include "devices/shared/formathundredths.h"
#include "utils/gunzip.h"
#include "utils/percentof.h"
#include "utils/schedulechecker.h"
#include "utils/vendordeviceid.h"

#include <gtest/gtest.h>

#include <climits>

#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <zlib.h>

#include <climits>

namespace {

QByteArray gzip(const QByteArray& data)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray pseudoRandom(int size)
{
    QByteArray data(size, '\0');
    quint32 state = 12345;
    for (char& c : data) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 16);
    }
    return data;
}

} // namespace

TEST(Gunzip, InflatesTheFirstMemberAndRejectsEverythingElse)
{
    const QByteArray text = QByteArrayLiteral("{\"status\":\"ok\"}");
    const QByteArray big = pseudoRandom(100000); // several 8 KiB output passes
    const QByteArray packed = gzip(text);
    struct Case {
        const char* what;
        QByteArray input;
        QByteArray expected;
    };
    const QList<Case> cases = {
        {"valid", packed, text},
        {"larger than one output buffer", gzip(big), big},
        {"empty payload", gzip(QByteArray()), QByteArray()},
        {"trailing garbage", packed + "garbage after the member", text},
        {"two members: only the first", packed + gzip("second"), text},
        {"truncated", packed.left(packed.size() - 6), QByteArray()},
        {"truncated large", gzip(big).left(5000), QByteArray()},
        {"four bytes", packed.left(4), QByteArray()},
        {"empty", QByteArray(), QByteArray()},
        {"not gzip", QByteArrayLiteral("plain text, not compressed"), QByteArray()},
        {"zlib format, not gzip", qCompress(text).mid(4), QByteArray()},
        {"corrupt body", packed.left(12) + QByteArray(8, '\xff') + packed.mid(20), QByteArray()},
        // The size in the trailer is only a hint for the room taken up front.
        {"trailer states a huge size", gzip(big).chopped(4) + QByteArray(4, '\xff'), QByteArray()},
        {"huge size after the member", gzip(big) + QByteArray(4, '\xff'), big},
        {"zero size after the member", gzip(big) + QByteArray(4, '\0'), big},
    };
    for (const Case& c : cases) {
        const QByteArray result = gunzip(c.input);
        EXPECT_EQ(result.size(), c.expected.size()) << c.what;
        EXPECT_TRUE(result == c.expected) << c.what;
    }
}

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
    EXPECT_EQ(checker.weekDayNames.value(1), QStringLiteral("monday"));
    EXPECT_EQ(checker.weekDayNames.value(7), QStringLiteral("sunday"));

    // 2024-03-04 is a Monday.
    const auto at = [](int day, const char* time) {
        return QDateTime(QDate(2024, 3, day), QTime::fromString(QString::fromLatin1(time), QStringLiteral("hh:mm:ss")),
                         Qt::LocalTime);
    };
    const auto schedule = [](const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); };
    struct Case {
        const char* schedule;
        QDateTime moment;
        bool inside;
    };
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
    EXPECT_TRUE(checker.isNowInSchedule(QJsonObject()));
}

TEST(VendorDeviceId, IsGeneratedOnceAndKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QString first;
    {
        QSettings settings(path, QSettings::IniFormat);
        first = vendorDeviceId(settings);
        EXPECT_FALSE(QUuid::fromString(first).isNull()) << first.toStdString();
        EXPECT_EQ(vendorDeviceId(settings), first);
    }
    QSettings reopened(path, QSettings::IniFormat);
    EXPECT_EQ(vendorDeviceId(reopened), first) << "kept across runs";

    QSettings other(dir.filePath(QStringLiteral("other.ini")), QSettings::IniFormat);
    EXPECT_NE(vendorDeviceId(other), first);
    EXPECT_EQ(vendorDeviceId(), vendorDeviceId()) << "the application's own settings";
}
