#include "services/syncdb/masterelection.h"

QString MasterElection::deviceUuidOf(const QString& senderId)
{
    const qsizetype dash = senderId.indexOf(QLatin1Char('-'));
    return dash < 0 ? senderId : senderId.mid(dash + 1);
}

bool MasterElection::ranksBefore(const Candidate& a, const Candidate& b)
{
    const bool aHasId = a.terminalUserId >= 0;
    const bool bHasId = b.terminalUserId >= 0;
    if (aHasId != bHasId)
        return aHasId;
    if (aHasId && a.terminalUserId != b.terminalUserId)
        return a.terminalUserId < b.terminalUserId;
    const int byUuid = QString::compare(deviceUuidOf(a.id), deviceUuidOf(b.id), Qt::CaseSensitive);
    if (byUuid != 0)
        return byUuid < 0;
    return QString::compare(a.id, b.id, Qt::CaseSensitive) < 0;
}

MasterElection::Candidate MasterElection::winner(const Candidate& self, const QList<Candidate>& others)
{
    Candidate best = self;
    for (const Candidate& other : others) {
        if (ranksBefore(other, best))
            best = other;
    }
    return best;
}
