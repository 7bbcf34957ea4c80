#pragma once

#include "devices/kkt/tasks/itask.h"

namespace Kkt {

// Asks the register what it holds as its last fiscal document and whether a
// document is open on it now, without making or changing one. The fiscal
// register service asks it whenever the outcome of a fiscal task is unknown
// (a lost or spoiled answer, a kill, a closed connection) before it decides
// whether the register made the document, never got the task, or cannot tell.
//
// Every driver answers it with the object of Kkt::LastDocument::toJson(),
// error code 0 when the register answered (whatever it holds), the driver's
// error otherwise; a driver never opens, cancels or closes a document for it,
// but for a document its own terminal left open: Mitsu's, asked first after
// the terminal started about a task of ours in doubt (or after its own task
// left one open), and RR-Electro's, while a receipt of its own may be open
// (from its start, and after a document whose outcome is unknown), cancel
// that document first, unless the question only tells.
class LastDocumentTask : public ITask
{
public:
    LastDocumentTask() : ITask(LastDocumentQuery, false) {}
    QString name() const override { return QStringLiteral("LastDocument"); }

    // No task of this terminal is in doubt: a document open on the register
    // is another's (a register shared with another terminal) and is only told.
    bool tellOnly = false;
    // The document of this number instead of the last one, read back with
    // every requisite where the register can (IDevice::
    // readsDocumentsByNumber); a driver that cannot answers its last
    // document as ever. -1: the last document.
    qint64 number = -1;
};

} // namespace Kkt
