#pragma once

#include "hostprocess.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

// Two terminals, each a process with its own store and the real clock, change
// different fields of one receipt item before either has the other's change:
// one sets its kitchen status, the other changes its comment, a second or
// more later. The changes cross either within the debounce (each terminal
// holds its change back for the product's 1.5 s before it sends it) or while
// the terminals cannot reach each other (the master's link cut, or the broker
// down), the link coming back afterwards. Each round waits until
// nothing more moves and then looks at the outcome: both changes on both
// stores, the two rows alike, and the messages the crossing caused bounded.
//
// The transports: WebSocket peers, each terminal in a network namespace of
// its own joined to the other's by a bridge (so that one link can be cut),
// and a mosquitto broker on 127.0.0.1.

// How the two changes of a round are kept from each other.
enum class CrossingPath { Debounce, Cut };

struct CrossingCase
{
    const char* name;
    bool mqtt;
    CrossingPath path;
};

// The case's name, for the test's name and for gtest's listing (so that
// CTest's test names stay the same from one build to the next).
void PrintTo(const CrossingCase& crossing, std::ostream* out);
std::string crossingCaseName(const ::testing::TestParamInfo<CrossingCase>& info);

// The cases every crossing test runs: each transport, within the debounce and
// across a cut link (the broker down).
inline constexpr CrossingCase CrossingCases[] = {
    {"websocket_debounce", false, CrossingPath::Debounce},
    {"websocket_cut", false, CrossingPath::Cut},
    {"mqtt_debounce", true, CrossingPath::Debounce},
    {"mqtt_broker_down", true, CrossingPath::Cut},
};

// The messages of a crossing, each terminal's from the start of the round.
// A form is a record of the item as a batch carries it.
struct CrossingCounts
{
    // Forms of the item the terminal made (its own change, a row it merged).
    int made[2] = {0, 0};
    // Forms of the item the other terminal had sent before, on the master
    // (what it hands on to the cloud, were it to go back to the other).
    int relayed[2] = {0, 0};
    // Batches carrying the item, each counted once, and every send of them
    // (a batch sent again under its id included).
    int batches[2] = {0, 0};
    int sends[2] = {0, 0};
    // The most batches one form of the item went in, and the forms that went
    // in more than one.
    int mostBatchesOfAForm[2] = {0, 0};
    QStringList repeated[2];
    // Of the batches the other terminal sent in the round (whatever they
    // carried), those the terminal has written (its "applied" reports), and
    // those it wrote more than once.
    int sentToIt[2] = {0, 0};
    int received[2] = {0, 0};
    QStringList writtenTwice[2];

    QString describe() const;
};

class CrossingTest : public ::testing::TestWithParam<CrossingCase>
{
protected:
    // What a terminal sends of the item in a crossing, at most, whatever the
    // rule that merges the changes: its own change, and a merged row (as a
    // change newer than both, for a peer of an earlier version and the
    // cloud, which keep the newer row whole). A third form of its own would
    // be a change going back and forth.
    static constexpr int MaxMadeForms = 2;
    // The master also hands on to the cloud what it takes from the other
    // terminal (that terminal's change and its merged row); its outbox carries
    // that to any third terminal, never back to the one whose data it is. A
    // form counted here is one the master made itself that the other had
    // made the same before (one field sent again by both in one second).
    static constexpr int MaxRelayedForms = 2;
    // Each form goes in one batch (sent again under that batch's id until it
    // is answered): in a second one it goes to a terminal that holds it.
    // After a cut the outbox sends what the other terminal has not
    // acknowledged when the link is back, and again from the position the
    // other tells when it hears this terminal anew, where that position is
    // behind the mark (a batch of announced rows tells the receiver no row
    // ids, so its position stays before them until the next batch read from
    // the outbox): a form made during the cut may go in those two batches
    // (the receiver writes it once).
    static constexpr int MaxBatchesOfAForm = 1;
    static constexpr int MaxBatchesOfAFormAcrossACut = 2;

    explicit CrossingTest(QString brokerPassword) : m_password(std::move(brokerPassword)) {}

    void SetUp() override;
    void TearDown() override;

    // Turns the event loop until the condition holds (read every ten
    // milliseconds or so, so that a condition that reads the stores does not
    // keep a processor busy); false after the safety time.
    static bool pollUntil(const std::function<bool()>& condition, int timeoutMs);

    bool mqtt() const { return GetParam().mqtt; }
    bool overCut() const { return GetParam().path == CrossingPath::Cut; }

    // The terminals' uuids (0: the master).
    virtual QString uuidOf(int n) const { return QStringLiteral("CROSS-%1").arg(n + 1); }
    // Arguments of terminal n beyond the transport's and the test's own.
    virtual QStringList moreArguments(int n) const
    {
        Q_UNUSED(n);
        return {};
    }
    // The environment terminal n starts with (the broker's password in it).
    QProcessEnvironment terminalEnvironment() const;
    // Starts terminal 0 (the master) and terminal 1, and waits until each
    // has taken a status change of the other (of `meetItems`' two items).
    void startTerminals(const QStringList& meetItems);

    HostProcess& at(int n) { return *m_hosts[n]; }
    const HostProcess& at(int n) const { return *m_hosts[n]; }
    QString senderIdOf(int n) const;

    struct Round
    {
        int first;           // the terminal that changes first (0: the master)
        bool statusFirst;    // its change: the status (the other's: the comment), or the other way
    };
    // The rounds each case runs: both orders (the status first, the comment
    // first), each made first on the master and on the other terminal.
    static const QList<Round>& rounds();


    // The whole case: the terminals start and meet over the first two of
    // `items`, the rounds run on the others (a comment of its own in each),
    // and at the end every item of the rounds still holds both changes on
    // both stores (nothing that came later undid one) and both terminals
    // quit by themselves.
    void crossEveryRound(QStringList items);

    // The cloud's part, for a venue synced with the cloud as well: what
    // moves there for the item, for the readings that must agree (and
    // whether nothing more will: every change of it the cloud took has gone
    // back to both terminals), from the start of the round on; and the check
    // of what it holds and took once the round has settled.
    virtual QString cloudMotion(const QString& item, bool* still)
    {
        Q_UNUSED(item);
        *still = true;
        return {};
    }
    virtual void beginRound() {}
    // Around the two changes of a round: before the first terminal's, and
    // after the second terminal's (before the link comes back).
    virtual void changesBegin(int first) { Q_UNUSED(first); }
    virtual void changesMade(int first, const QString& item)
    {
        Q_UNUSED(first);
        Q_UNUSED(item);
    }
    virtual void checkCloud(const QString& item, const QString& comment)
    {
        Q_UNUSED(item);
        Q_UNUSED(comment);
    }
    // The forms of the item a terminal may make in a round (MaxMadeForms).
    virtual int maxMadeForms() const { return MaxMadeForms; }
    // What the crossing left outside the terminals (the cloud's record), for
    // a failure's message.
    virtual QString cloudTranscript() const { return {}; }

    // The network namespace terminal n runs in (WebSocket), 0 for MQTT.
    qint64 spaceOf(int n) const { return m_spaces[n]; }

    QTemporaryDir dir;
    std::unique_ptr<NetNamespace> space;
    std::unique_ptr<MosquittoBroker> broker;

private:
    // Runs the round on one of `items` (taken from the front; over the
    // debounce another one when the changes did not cross in time) with
    // `comment`, waits until it has settled and checks the outcome.
    void cross(const Round& round, QStringList& items, const QString& comment);
    // One run of the status or comment flow on terminal n; true when it reported success.
    bool change(int n, bool status, const QString& item, const QString& comment);
    // The terminals cannot reach each other, and each has noticed: the
    // master's link is down, or the broker is.
    void cut();
    void restore();
    // Waits until nothing of the item moves any more: every row of each
    // outbox that travels has been acknowledged by the other terminal
    // (but the master's hand-overs of the other's own rows, which the mark
    // passes over without sending them), the cloud has nothing more for it,
    // and two readings one after the other agree. False when that did not
    // come within the safety time.
    bool settle(const QString& item, QString* motion);
    QString motionOf(const QString& item, bool* still);
    // The rows of terminal n's outbox after `afterId` that it made: on the
    // master, those that are not the same change as a row of the other
    // terminal's outbox.
    int ownRowsAfter(int n, qint64 afterId) const;
    CrossingCounts countsSince(const QString& item, const int* from) const;
    // The item as terminal n holds it: status|comment.
    QString itemOn(int n, const QString& item) const;

    QString m_password;
    QList<QPair<QString, QString>> m_crossed; // item, comment
    std::unique_ptr<HostProcess> m_hosts[2];
    qint64 m_spaces[2] = {0, 0};
};
