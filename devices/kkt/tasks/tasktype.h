#pragma once

namespace Kkt {

// The task type codes; a driver selects the task class by this code alone.
// Codes 9 to 13 are reserved for the steps of marking-code validation.
enum TaskType : int {
    OpenShift = 0,
    CloseShift = 1,
    CashIn = 2,
    CashOut = 3,
    XReport = 4,
    SyncDataTime = 5,
    OpenCashDraw = 6,
    Print = 7,
    Sell = 8,
    MarkingCheck = 10,  // validate one marking code, then decline it
    MarkingAccept = 11, // validate and accept each code of a list
    Custom = 14,
    LastDocumentQuery = 15, // what the register holds as its last fiscal document (LastDocumentTask)
};

} // namespace Kkt
