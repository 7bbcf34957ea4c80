#pragma once

#include <QString>
#include <QStringList>

namespace Kkt {

// A journal row of a receipt's sale whose outcome on the register is not
// known: its run ended without an answer the register gave
// (AnswerCode::NoAnswer, as a row an earlier run left open is ended, or
// AnswerCode::OutcomeUnknown). Its sale may or may not be on the register, so
// it is never sent again as it stands: a person checks the register and says
// what it shows (TaskDispatcher::settleUnknownSale), as for a flagged sale;
// when the receipt has its fiscal record already there is nothing to check.
class UnknownSale
{
public:
    // The journal's names of a receipt's sale tasks (BaseSellTask::name()).
    static const QStringList& taskNames();
    // A row of one of them, not completed, ended with one of those codes.
    static bool is(const QString& taskName, bool completed, int errorCode);
};

} // namespace Kkt
