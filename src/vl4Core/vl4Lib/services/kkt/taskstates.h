#pragma once

namespace Kkt {

// What the store tells of a fiscal task (TaskDispatcher), in one table: the
// state of its row in the queue of fiscal tasks and the codes of the task
// journal's rows that the service writes itself. The SQL that reads or
// writes them binds these values; a value written by an earlier run keeps its
// meaning, so none of them may change.

// The state of a task's row in "kkt_task_queue" (column "state").
namespace QueueState {
enum Value : int {
    // Written, not yet handed to the register's driver.
    Queued = 0,
    // Handed to the driver ("doc_before": the register's counter then).
    Sent = 1,
    // The register's answer is kept in the row until its outcome is stored.
    Answered = 2,
    // Its outcome is not known: a person must check the register.
    Check = 3,
    // Its outcome is stored but was found wrong: a person must check it.
    StoredCheck = 4,
};
} // namespace QueueState

// The codes of the journal rows ("kkt_task", column "error_code") that the
// service writes for what became of a task, besides the registers' own.
namespace JournalCode {
enum Value : int {
    // A person cancelled the queued task; it was never sent.
    Cancelled = -13,
    // A task waiting in the queue with no journal row yet (the task list
    // shows it with this code).
    Queued = -14,
    // A person must check the register for the task.
    NeedsCheck = -15,
    // The task never reached the register and was sent again (the new
    // execution has its own row), or another execution registered its
    // receipt or handed it to the register.
    SentAgain = -16,
    // A person checked the register for the flagged task.
    Checked = -17,
};
} // namespace JournalCode

} // namespace Kkt
