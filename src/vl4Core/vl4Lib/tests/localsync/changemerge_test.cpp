// The rule that decides what of another terminal's change set a store takes
// and what it sends again (ChangeMerge), case by case: the stored row with its
// field versions, the received change set, and what must come of it.

#include "services/syncdb/shared/changemerge.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The clock handed to the rule, so results do not depend on the real time. It is later than the
// row times of 100 to 300, so a change set sent again gets the time 1000. Rows at 5000 play a
// terminal whose clock ran ahead.
constexpr qint64 Now = 1000;

// QJsonObject keeps its keys sorted, so expected strings must list theirs alphabetically, without
// spaces: "status" before "updated_at" before "uuid". An empty object comes out as "{}", not as an
// empty string.
QString text(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A stored receipt item at `updatedAt`.
QJsonObject item(const QJsonObject& fields, qint64 updatedAt)
{
    // The full record that a change is weighed against. Its keys matter as well as its values:
    // "colour" is not among them, so a received colour is dropped. The updated_by of 3 reappears
    // in the expected resends, although the received change sets carry none.
    QJsonObject row{{"uuid", "item-1"},  {"status", "pending"}, {"comment", QJsonValue()},
                    {"quantity", 2},     {"deleted_at", 0},      {"updated_at", updatedAt},
                    {"updated_by", 3}};
    // A field given by the case replaces the default of the same key, so {"deleted_at", 300} turns
    // the row into a deleted one.
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// A note of a change made on this terminal: the origin stays empty and the outbox id is filled in.
// The value is needed to settle a tie within one second.
FieldVersion own(qint64 version, const QJsonValue& value)
{
    return FieldVersion{version, QString(), value, QStringLiteral("outbox-1"), false};
}

FieldVersion from(const char* sender, qint64 version, const QJsonValue& value = QJsonValue())
{
    // A note of a change taken from another terminal: it has an origin and no outbox id. Where the
    // value is left null, the merge cases rely on the row's own value. With "extra hot" stored at
    // 200 and a null noted, a received "extra hot" of 200 changes nothing, whereas against the
    // null it would have won.
    return FieldVersion{version, QString::fromLatin1(sender), value, {}, false};
}

// Versions noted by the last writer of a row stored at `rowTime`.
RowVersions versions(qint64 base, qint64 rowTime, const QHash<QString, FieldVersion>& fields)
{
    // A field without a note counts as of the base. The notes hold only while rowTime equals the
    // time of the stored row. With notes of 210 and a row at 300, a status of 250 is left out,
    // although it is newer than the base of 100, because the whole row's time decides then.
    RowVersions result;
    result.base = base;
    result.rowTime = rowTime;
    result.fields = fields;
    return result;
}

// A change set carries only the fields that changed, plus the key and the time. What is absent
// says nothing about the other terminal's value, so it must not be read as null.
QJsonObject change(const QJsonObject& fields, qint64 updatedAt)
{
    QJsonObject row = fields;
    row.insert("uuid", "item-1");
    row.insert("updated_at", updatedAt);
    return row;
}

} // namespace

// Runs each case through one call of merge and checks everything it decides: the fields written,
// the row's time, the change set sent again and the fields kept. The cases share no state, so one
// can be added anywhere in the list.
TEST(ChangeMergeTest, WhatIsTakenAndWhatIsSentAgain)
{
    struct Case
    {
        const char* what;
        // Left as {} for a row the store does not have. The change set is then taken whole, with
        // its own time.
        ChangeMerge::Stored stored;
        QJsonObject received;
        const char* write;  // the fields written, as compact JSON
        qint64 updatedAt;   // the row's time written (0: nothing written)
        const char* resend; // the change set sent again ("": none)
        // Received fields that were not taken, because the stored value is newer, equal or wins
        // the tie. They are listed in alphabetical order.
        QStringList kept;
    };
    const QJsonObject commentB{{"comment", "extra hot"}};
    const QJsonObject statusA{{"status", "ready"}};
    // In the first case the status has no note, so its version is the base, 100, and the received
    // 200 is newer: it is taken. But 200 is older than the row's 210, so a store that goes by the
    // row's time would leave it out. The row is therefore written at the greater of the clock and
    // its own time, here 1000, and the status goes out again with that time. In the second case
    // 210 is newer than the row's 200, so the row simply takes 210.
    const QList<Case> cases{
        // Terminal A set the status at 200, terminal B the comment at 210,
        // before either had the other's.
        {"crossing, the older change comes to the newer row: taken, written as now and sent again",
         {item(commentB, 210), 210, versions(100, 210, {{"comment", own(210, "extra hot")}})},
         change(statusA, 200), R"({"status":"ready"})", Now, R"({"status":"ready","updated_at":1000,"updated_by":3,"uuid":"item-1"})", {}},
        {"crossing, the newer change comes to the older row: taken as it is",
         {item(statusA, 200), 200, versions(100, 200, {{"status", own(200, "ready")}})},
         change(commentB, 210), R"({"comment":"extra hot"})", 210, "", {}},
        {"an older change set with one field newer than stored and one older: the newer field alone",
         {item({{"comment", "extra hot"}}, 300), 300, versions(100, 300, {{"comment", from("kt-b", 300)}})},
         change({{"status", "ready"}, {"comment", "no onions"}}, 200), R"({"status":"ready"})", Now,
         R"({"status":"ready","updated_at":1000,"updated_by":3,"uuid":"item-1"})", {"comment"}},
        {"a row whose time is ahead of the clock: sent again with the row's time, not past it",
         {item(commentB, 5000), 5000, versions(100, 5000, {{"comment", own(5000, "extra hot")}})},
         change(statusA, 200), R"({"status":"ready"})", 5000,
         R"({"status":"ready","updated_at":5000,"updated_by":3,"uuid":"item-1"})", {}},
        {"the same field in the same second: the greater value holds (taken)",
         {item(commentB, 200), 200, versions(100, 200, {{"comment", from("kt-b", 200)}})},
         change({{"comment", "no onions"}}, 200), R"({"comment":"no onions"})", 200, "", {}},
        {"the same field in the same second: the greater value holds (kept)",
         {item({{"comment", "no onions"}}, 200), 200, versions(100, 200, {{"comment", own(200, "no onions")}})},
         change(commentB, 200), "", 0, "", {"comment"}},
        {"the same value in the same second: nothing",
         {item(commentB, 200), 200, versions(100, 200, {{"comment", from("kt-b", 200)}})}, change(commentB, 200), "",
         0, "", {"comment"}},
        {"a change set newer than the row whose values are held already (a merged row sent again): the row takes "
         "its time",
         {item({{"status", "ready"}, {"comment", "extra hot"}}, 210), 210,
          versions(100, 210, {{"status", own(200, "ready")}, {"comment", from("kt-b", 210, "extra hot")}})},
         change(statusA, 900), "", 900, "", {}},
        {"an echo of this terminal's own change: nothing",
         {item(statusA, 200), 200, versions(100, 200, {{"status", own(200, "ready")}})}, change(statusA, 200), "", 0,
         "", {"status"}},
        {"a row not stored: taken whole, every field of its time",
         {}, change({{"status", "ready"}, {"receipt_uuid", "r-1"}}, 200), R"({"receipt_uuid":"r-1","status":"ready"})",
         200, "", {}},
        {"a deleted row takes a comment that crossed the deletion, and stays deleted",
         {item({{"deleted_at", 300}}, 300), 300, versions(100, 300, {{"deleted_at", own(300, 300)}})},
         change(commentB, 250), R"({"comment":"extra hot"})", Now,
         R"({"comment":"extra hot","updated_at":1000,"updated_by":3,"uuid":"item-1"})", {}},
        {"a deletion that crossed a comment is taken",
         {item(commentB, 300), 300, versions(100, 300, {{"comment", own(300, "extra hot")}})},
         change({{"deleted_at", 250}}, 250), R"({"deleted_at":250})", Now,
         R"({"deleted_at":250,"updated_at":1000,"updated_by":3,"uuid":"item-1"})", {}},
        {"a null of the same second loses to a value",
         {item(commentB, 200), 200, versions(100, 200, {{"comment", own(200, "extra hot")}})},
         change({{"comment", QJsonValue()}}, 200), "", 0, "", {"comment"}},
        {"a newer null replaces a value",
         {item(commentB, 200), 200, versions(100, 200, {{"comment", own(200, "extra hot")}})},
         change({{"comment", QJsonValue()}}, 201), R"({"comment":null})", 201, "", {}},
        {"a row without notes: the row-level rule (older left out)",
         {item(commentB, 210), 210, {}}, change(statusA, 200), "", 0, "", {"status"}},
        {"a row without notes: the row-level rule (newer taken)",
         {item(commentB, 210), 210, {}}, change(statusA, 220), R"({"status":"ready"})", 220, "", {}},
        {"notes of another time (the cloud's pull wrote the row since): the row-level rule",
         {item(commentB, 300), 300, versions(100, 210, {{"comment", own(210, "extra hot")}})}, change(statusA, 250), "", 0,
         "", {"status"}},
        {"a key the record does not have is no field", {item({}, 200), 200, versions(100, 200, {})},
         change({{"colour", "red"}}, 300), "", 0, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty last member gives no separate times for fields, so each one counts as of the
        // change set's updated_at. Change sets with mixed times come from collapse.
        ChangeMerge::Change received{c.received, c.received.value("updated_at").toInteger(), QStringLiteral("kt-a"), {}};
        const ChangeMerge::Decision decision = ChangeMerge::merge(c.stored, received, Now);
        EXPECT_EQ(text(decision.write).toStdString(), c.write[0] ? std::string(c.write) : std::string("{}"));
        // This is not the same as a non-empty write: a merged row that comes back at 900 with
        // values already held writes no field, yet moves the row's time to 900.
        EXPECT_EQ(decision.writes, c.updatedAt != 0);
        if (decision.writes) {
            // The time means something only when the row is written, so it is not compared
            // otherwise.
            EXPECT_EQ(decision.updatedAt, c.updatedAt);
        }
        EXPECT_EQ(text(decision.resend).toStdString(), c.resend[0] ? std::string(c.resend) : std::string("{}"));
        QStringList kept = decision.kept;
        // The order in which merge reports kept fields is not part of the rule, so it is evened
        // out before comparing.
        kept.sort();
        EXPECT_EQ(kept, c.kept);
        // Every field taken is noted with the change set's sender and time,
        // or the time it is sent again with (as those who take it note it).
        for (auto it = decision.write.constBegin(); it != decision.write.constEnd() && c.stored.exists(); ++it) {
            // In the first case the status is noted at 1000, not at the 200 it arrived with,
            // because the other terminals will note the resend at 1000. A row that was not stored
            // is passed over here.
            EXPECT_EQ(decision.noted.value(it.key()).version,
                      decision.resend.contains(it.key()) ? decision.updatedAt : received.updatedAt)
                << it.key().toStdString();
            // The origin stays the sender's even when this terminal sends the field out again.
            EXPECT_EQ(decision.noted.value(it.key()).origin, QStringLiteral("kt-a"));
        }
    }
}

TEST(ChangeMergeTest, TheRuleEndsAlikeWhateverOrderTwoCrossingChangesComeIn)
{
    // Both terminals start from the row at 100; A sets the status at 200, B
    // the comment at 210; each then takes the other's change (and what the
    // other sent again, if anything), and both end with both fields.
    struct Terminal
    {
        QJsonObject row;
        qint64 updatedAt;
        RowVersions versions;
    };
    // Plays the part of a store: it merges a change set, carries the decision into the terminal's
    // row and notes, and returns what would go out again. The next call then starts from what this
    // one left behind.
    const auto apply = [](Terminal& t, const QJsonObject& change, const char* sender) {
        const ChangeMerge::Decision d = ChangeMerge::merge({t.row, t.updatedAt, t.versions},
                                                           {change, change.value("updated_at").toInteger(), sender, {}}, Now);
        for (auto it = d.write.constBegin(); it != d.write.constEnd(); ++it)
            t.row.insert(it.key(), it.value());
        for (auto it = d.noted.constBegin(); it != d.noted.constEnd(); ++it)
            t.versions.fields.insert(it.key(), it.value());
        // The row's time and the time of its notes must move together. If rowTime stayed behind,
        // the next merge would take the notes for those of another time and fall back to weighing
        // the whole row.
        if (d.writes) {
            t.updatedAt = d.updatedAt;
            t.versions.rowTime = d.updatedAt;
        }
        return d.resend;
    };
    Terminal a{item({{"status", "ready"}}, 200), 200, versions(100, 200, {{"status", own(200, "ready")}})};
    Terminal b{item({{"comment", "extra hot"}}, 210), 210, versions(100, 210, {{"comment", own(210, "extra hot")}})};
    // Both change sets are built before either is applied, which makes them cross: neither
    // terminal knew of the other's change when it sent its own.
    const QJsonObject fromA = change({{"status", "ready"}}, 200);
    const QJsonObject fromB = change({{"comment", "extra hot"}}, 210);
    // A's row is at 200 and the comment of 210 is newer, so A moves to 210 and owes nobody
    // anything. B's row is at 210 and the status of 200 is older, so B moves to 1000 and sends the
    // status again.
    const QJsonObject againFromA = apply(a, fromB, "kt-b");
    const QJsonObject againFromB = apply(b, fromA, "kt-a");
    EXPECT_TRUE(againFromA.isEmpty()) << "A took a newer change";
    ASSERT_FALSE(againFromB.isEmpty()) << "B took an older change: it goes out again";
    // B's change set sent again reaches A, which holds its values already:
    // A takes its time, and nothing more goes anywhere (two change sets and
    // one sent again in all).
    EXPECT_TRUE(apply(a, againFromB, "kt-b").isEmpty());
    for (const char* field : {"status", "comment"})
        EXPECT_EQ(a.row.value(field), b.row.value(field)) << field;
    EXPECT_EQ(a.updatedAt, b.updatedAt) << "the rows end alike, their time included";
    EXPECT_EQ(a.updatedAt, Now);
    // And so do the fields' versions: a later change of either is weighed alike.
    for (const char* field : {"status", "comment"})
        EXPECT_EQ(a.versions.versionOf(field, a.updatedAt), b.versions.versionOf(field, b.updatedAt)) << field;
    EXPECT_EQ(a.row.value("status").toString(), QStringLiteral("ready"));
    EXPECT_EQ(a.row.value("comment").toString(), QStringLiteral("extra hot"));
}

// Covers the other entry to the rule: a change made on this terminal, settled against the notes
// alone. No stored row is passed, so ties are decided by the noted values. The expected resends
// lack updated_by, as the change itself has none.
TEST(ChangeMergeTest, AnOwnChangeIsSettledByTheSameRuleAndSentAgainWhenOlderThanTheRow)
{
    struct Case
    {
        const char* what;
        // Empty for a new row, which has no notes to weigh the change against and gets a base
        // instead.
        RowVersions before;
        QJsonObject change;
        const char* restore; // the values of that second that hold, written back ("": none)
        qint64 resendAt;     // 0: not sent again
        const char* resend;
    };
    // "ready" is greater than "preparing", so terminals that hold "ready" of second 200 would
    // refuse a "preparing" of the same second. An own later change to "preparing" must therefore
    // go out with a later time, here 1000. If the row is at 5000, that time is enough for a field
    // whose noted version is older, but a status already "ready" at 5000 would win the tie again,
    // so 5001 is used.
    const QList<Case> cases{
        {"a new row: its base, nothing sent again", {}, change({{"status", "pending"}}, 200), "", 0, ""},
        {"a later second than any noted", versions(100, 150, {{"status", from("kt-b", 150, "ready")}}),
         change({{"status", "preparing"}}, 200), "", 0, ""},
        {"another terminal's greater value of this second, taken first: it holds here as there",
         versions(100, 200, {{"comment", from("kt-b", 200, "no onions")}}), change({{"comment", "extra hot"}}, 200),
         R"({"comment":"no onions"})", 0, ""},
        {"another terminal's smaller value of this second: the own one holds",
         versions(100, 200, {{"comment", from("kt-b", 200, "extra hot")}}), change({{"comment", "no onions"}}, 200), "",
         0, ""},
        {"this terminal's own earlier and greater value of the second: the later change holds, sent again",
         versions(100, 200, {{"status", own(200, "ready")}}), change({{"status", "preparing"}}, 200), "", Now,
         R"({"status":"preparing","updated_at":1000,"uuid":"item-1"})"},
        {"this terminal's own earlier and smaller value of the second gives way",
         versions(100, 200, {{"status", own(200, "preparing")}}), change({{"status", "ready"}}, 200), "", 0, ""},
        {"another terminal's change of another field in this second",
         versions(100, 200, {{"comment", from("kt-b", 200, "no onions")}}), change({{"status", "ready"}}, 200), "", 0,
         ""},
        {"older than a row ahead of the clock: with the row's time",
         versions(100, 5000, {{"comment", from("kt-b", 5000, "x")}}), change({{"status", "ready"}}, 200), "", 5000,
         R"({"status":"ready","updated_at":5000,"uuid":"item-1"})"},
        {"older than a row ahead of the clock whose field would win the tie of that second: one past it",
         versions(100, 5000, {{"status", own(5000, "ready")}}), change({{"status", "preparing"}}, 200), "", 5001,
         R"({"status":"preparing","updated_at":5001,"uuid":"item-1"})"},
        {"older than the row as the others hold it: every field of it",
         versions(100, 300, {{"comment", from("kt-b", 300, "x")}}), change({{"status", "ready"}, {"quantity", 3}}, 250),
         "", Now, R"({"quantity":3,"status":"ready","updated_at":1000,"uuid":"item-1"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChangeMerge::Own own = ChangeMerge::own(c.before, c.change, QStringLiteral("outbox-2"), Now);
        EXPECT_EQ(text(own.restore).toStdString(), c.restore[0] ? std::string(c.restore) : std::string("{}"));
        EXPECT_EQ(own.resendAt, c.resendAt);
        EXPECT_EQ(text(own.resend).toStdString(), c.resend[0] ? std::string(c.resend) : std::string("{}"));
        // A base is set only for a row without notes. For a known row the existing base must stay,
        // since it stands for the fields that have no note.
        EXPECT_EQ(own.base.has_value(), c.before.isEmpty());
        for (auto it = c.change.constBegin(); it != c.change.constEnd(); ++it) {
            // The change also holds uuid and updated_at, which are not fields and get no note. A
            // new row is covered by its base, so its fields are not checked one by one.
            if (!ChangeMerge::isField(it.key()) || c.before.isEmpty())
                continue;
            if (own.restore.contains(it.key())) {
                EXPECT_FALSE(own.noted.contains(it.key())) << "the value that holds keeps its note";
                continue;
            }
            const FieldVersion noted = own.noted.value(it.key());
            EXPECT_TRUE(noted.origin.isEmpty());
            EXPECT_EQ(noted.value, it.value());
            EXPECT_EQ(noted.outbox, QStringLiteral("outbox-2"));
            // The note carries the time the other terminals will see: that of the resend if there
            // is one, otherwise that of the change itself.
            EXPECT_EQ(noted.version, own.resend.contains(it.key()) ? c.resendAt : c.change.value("updated_at").toInteger());
        }
    }
    // With the clock still in that second: one second later, no further.
    EXPECT_EQ(ChangeMerge::own(versions(100, 200, {{"status", own(200, "ready")}}), change({{"status", "preparing"}}, 200),
                               QStringLiteral("outbox-3"), 200)
                  .resendAt,
              201);
}

// Terminals that meet the same two values in a different order must pick the same winner, so the
// order has to be strict and cover values of different types.
TEST(ChangeMergeTest, OneTieBreakOrdersEveryKindOfValue)
{
    // Null is lowest, then booleans, numbers, strings, arrays and objects. Numbers compare by
    // value: 2.5 comes before 10, which would be the other way round as text.
    const QList<QJsonValue> ascending{QJsonValue(), false, true, -1, 0, 2.5, 10, "", "a", "b", "ba",
                                      QJsonArray{1}, QJsonObject{{"a", 1}}};
    for (qsizetype i = 0; i < ascending.size(); ++i) {
        for (qsizetype j = 0; j < ascending.size(); ++j) {
            // Each pair is tried both ways round, and each value against itself. An equal value
            // does not win, which is why an echo writes nothing.
            EXPECT_EQ(ChangeMerge::winsTie(ascending.at(i), ascending.at(j)), i > j) << i << " over " << j;
        }
    }
}

TEST(ChangeMergeTest, TheFormsOfOneRowInABatchKeepTheTimesOfTheirFields)
{
    const auto timeOf = [](const QJsonObject& row) { return row.value("updated_at").toInteger(); };
    const auto keyOf = [](const QJsonObject& row) { return row.value("uuid").toString(); };
    // Five forms of item-1, out of time order, surround one of item-2. They become one change per
    // row, in the order the rows first appear. The two functions tell collapse where the time and
    // the key of a row are.
    const QList<ChangeMerge::Change> collapsed = ChangeMerge::collapse(
        QJsonArray{change({{"status", "ready"}, {"comment", "a"}}, 200), change({{"comment", "b"}}, 210),
                   QJsonObject{{"uuid", "item-2"}, {"status", "pending"}, {"updated_at", 150}},
                   change({{"comment", "c"}}, 205), change({{"quantity", 4}}, 190), change({{"quantity", 5}}, 190)},
        QStringLiteral("kt-a"), timeOf, keyOf);
    ASSERT_EQ(collapsed.size(), 2);
    const ChangeMerge::Change& first = collapsed.first();
    EXPECT_EQ(text(first.row).toStdString(),
              R"({"comment":"b","quantity":5,"status":"ready","updated_at":210,"uuid":"item-1"})");
    EXPECT_EQ(first.updatedAt, 210);
    // The status keeps 200 although the collapsed row is at 210. Counted as of 210, it would
    // wrongly beat a status set elsewhere at 205.
    EXPECT_EQ(first.timeOf("status"), 200);
    EXPECT_EQ(first.timeOf("comment"), 210) << "the newest form's, not the later one's";
    EXPECT_EQ(first.timeOf("quantity"), 190) << "of one second, the value that holds";
    EXPECT_EQ(collapsed.at(1).row.value("status").toString(), QStringLiteral("pending"));

    // Against a status this terminal set at 205: the status of 200 is older,
    // the comment of 210 newer.
    const ChangeMerge::Decision decision = ChangeMerge::merge(
        {item({{"status", "preparing"}}, 205), 205, versions(100, 205, {{"status", own(205, "preparing")}})}, first, Now);
    // The quantity has no note, so its 190 is weighed against the base of 100 and taken, although
    // the row is at 205.
    EXPECT_EQ(text(decision.write).toStdString(), R"({"comment":"b","quantity":5})");
    EXPECT_EQ(decision.updatedAt, Now) << "the quantity of 190 is older than the row: sent again";
    // Only the quantity goes out again. The comment of 210 is newer than the row's 205, so others
    // take it from the original change set.
    EXPECT_EQ(text(decision.resend).toStdString(), R"({"quantity":5,"updated_at":1000,"updated_by":3,"uuid":"item-1"})");
    // The comment keeps its own time even though the row moves to 1000, because it is not part of
    // the resend.
    EXPECT_EQ(decision.noted.value("comment").version, 210);
    EXPECT_EQ(decision.noted.value("quantity").version, Now) << "the time it is sent again with";
    EXPECT_EQ(decision.kept, QStringList{"status"});
}
