#pragma once

#include <QJsonObject>
#include <QString>

namespace Kkt {

// Checks a task body written in a register family's own vocabulary before it
// is sent unchanged (a mass operation's task, a repetition from the journal,
// whose body may have come from the cloud or another terminal). The
// vocabulary is the family entry's (FamilyEntry::taskBodies); a family no
// maker registered takes no body:
// - JSON tasks (the first maker's and the mock register, RR-Electro): an object whose "type" is one of the task kinds
//   of devices/makers/orbek/kkt-task-bodies.tsv (the vocabulary the first
//   maker's converter writes, and so the one the task journal records) with
//   its required keys of the right kinds, a receipt also passing the
//   register's receipt checks (the sums to the kopeck: a position's sum is
//   its price times its quantity, lowered by a discount or raised by less
//   than a kopeck a unit where a discount is spread over the units);
// - text commands (Mitsu): {"xml": one well-formed element, without a
//   document type declaration, of one of the command kinds of
//   mitsu-command-kinds.tsv}, or {"batch": [such objects]} for a sequence;
// - Kassatka registers take no such bodies.
// Bodies over 64 KiB (compact JSON) are refused for every family.
class TaskBodyCheck
{
public:
    static constexpr int MaxBodyBytes = 64 * 1024;

    // The empty text when the body may be sent; otherwise the reason.
    static QString check(int family, const QJsonObject& body);
    // The body to send again of a task as the journal recorded it: text
    // commands (a Mitsu register's) are recorded as one text (quotes
    // doubled), and go again as the sequence they were; any other body goes
    // as it is.
    static QJsonObject fromJournal(int family, const QJsonObject& recorded);
};

} // namespace Kkt
