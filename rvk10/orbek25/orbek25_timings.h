#pragma once

namespace Rvk10::FiscalPrinter::Orbek {

// The time-outs and pauses of the protocol 2.x link, in milliseconds, with the protocol's
// values as defaults. Tests shorten them; nothing else changes them.
struct Orbek25Timings {
    // A query given no time-out waits this long for its answer.
    int defaultAnswerMs = 5000;
    // Each byte of a frame after its start byte must come within this time.
    int frameByteMs = 5000;
    // The pause between closing and reopening the port when the link is re-established.
    int reconnectPauseMs = 5000;
    // The pause before a command is added again after the register reported its queue busy,
    // and before an abort is repeated.
    int busyPauseMs = 500;
    // The reader thread: its pause between passes, its read window, and how often it asks
    // for the tunnel's waiting task again.
    int pollPauseMs = 10;
    int pollWindowMs = 5;
    int asyncRequestMs = 30000;
    // Each tunnel packet that arrives during a command lengthens its read time-out this much.
    int tunnelExtraMs = 50;
    // A query ends in "no answer" once this many of its time-outs have passed since it
    // started (pauses for reconnecting not counted), whatever the register keeps sending:
    // a register that only ever reports its queue busy cannot keep a command for ever.
    int overallTimeouts = 10;
    // The device: the pause before a command the register refused as busy is sent again,
    // and how often at most (then the busy error reaches the caller).
    int busyRepeatPauseMs = 1000;
    int busyRepeats = 60;
    // A report wait: its pause between mode polls, the time-out of each poll, and a cap on
    // the wait's own time-out (0: the time-out the report gives).
    int reportPollPauseMs = 500;
    int reportPollMs = 7000;
    int reportWaitCapMs = 0;
    // A report wait ends with the link's failure once the register has not answered a poll for
    // this long (a register gone silent, not one still printing).
    int reportSilenceMs = 30000;
    // The pause before a fiscal storage document is read again after the storage interrupted it.
    int fnRetryPauseMs = 200;
    // A firmware update: the pause after the reboot, how long the register may take to answer
    // again, and the pause between its probes.
    int rebootPauseMs = 5000;
    int rebootWaitMs = 420000;
    int rebootPollPauseMs = 5000;
    // The pause after the register's port speed was changed, before it is asked for its mode.
    int baudChangePauseMs = 1000;
};

}
