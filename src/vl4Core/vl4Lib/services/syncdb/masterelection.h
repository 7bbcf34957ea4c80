#pragma once

#include <QList>
#include <QString>

// Who of the terminals that see each other is the master. Every terminal runs
// the same rule over the same candidates, so they agree on exactly one:
// - an election id of 0 or more ranks before any negative id (a terminal
//   without a "user_id" is master only while no terminal with one is there);
// - among those, the lower id ranks first;
// - equal ids are decided by the device uuid (text order), then by the whole
//   sender id.
class MasterElection
{
public:
    struct Candidate
    {
        QString id;              // sender id, "<short name>-<device uuid>"
        int terminalUserId = -1; // election id
    };

    // Whether `a` ranks before `b`.
    static bool ranksBefore(const Candidate& a, const Candidate& b);
    // The winning candidate of `self` and `others`.
    static Candidate winner(const Candidate& self, const QList<Candidate>& others);
    // The device uuid of a sender id: the text after the first "-".
    static QString deviceUuidOf(const QString& senderId);
};
