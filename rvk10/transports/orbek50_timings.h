#pragma once

namespace Rvk10::FiscalPrinter::Orbek {

// The time-outs and pauses of the protocol 5.0 link and its channels, in milliseconds, with
// the protocol's values as defaults. Tests shorten them; nothing else changes them.
struct Orbek50Timings {
    // Protocol detection: the wait for the first byte of the answer to each of the three
    // probes.
    int probeMs = 1000;
    // Framing layer: a frame must be complete within this time plus one millisecond per byte
    // of its length, counted from its start byte.
    int frameByteMs = 5000;
    // Framing layer: the poll thread's pause between runs and its wait for unsolicited data.
    int pollPauseMs = 10;
    int pollWindowMs = 15;
    // Command channels: waiting for an acknowledgement, for a thread status answer, for a
    // repeated answer, and again for the answer of a command that the device still executes.
    int ackMs = 1000;
    int statusMs = 1000;
    int repeatAnswerMs = 5000;
    int stillExecutingMs = 1000;
    // Automatic model detection: the pause before the firmware versions are read again.
    int identifyPauseMs = 500;
    // A query given no time-out waits this long for its answer.
    int defaultAnswerMs = 5000;
    // Pauses before resending after a device overflow or busy report (command channels), and
    // after any such report on the transport-application, boot and raw channels.
    int overflowPauseMs = 500;
    int busyPauseMs = 100;
    int serviceResendPauseMs = 100;
    // Reconnecting: command channels close and reopen up to reconnectAttempts times with
    // reconnectPauseMs between; the raw channels once with rawReconnectPauseMs; after the
    // thread status attempts run out the port is reopened and the query pauses statusReopenMs.
    int reconnectPauseMs = 2000;
    int reconnectAttempts = 5;
    int rawReconnectPauseMs = 5000;
    int statusReopenMs = 1000;
    // Bound of the resends and repeated waits that the device's own reports can cause
    // (busy, overflow, numbering disorder, damaged frames): a device that keeps reporting
    // them ends the query with "no answer" instead of keeping it for ever.
    int maxRetries = 50;
    // Every exchange ends within its answer time plus this much: the device's "still
    // executing" reports, unsolicited frames, repeated acknowledgements and every recovery
    // step together cannot keep a query longer.
    int exchangeGraceMs = 180000;
    // Firmware: the pause after an image of an archive is flashed and between the attempts to
    // reach the restarted register; the online update's pause after flashing, its whole wait
    // for the register and the pause between its attempts.
    int firmwareRestartMs = 5000;
    int firmwareRetryMs = 2000;
    int updateRestartMs = 3000;
    int updateReconnectMs = 300000;
    int updateRetryMs = 1000;
    // The register's pause after a new port speed was written, before its status is read.
    int baudChangePauseMs = 1000;
    // After the technological initialisation of a register built into a host terminal: the
    // pause before its serial link is tried again, and how long the speeds are tried.
    int initRestartMs = 3000;
    int initReconnectMs = 120000;
    // The driver's own key update with the key server: its whole time.
    int keyServerUpdateMs = 120000;
    // The removal of the Bluetooth pairings: the pause between two polls of its progress, and
    // the longest the register may take.
    int pairingsPollPauseMs = 100;
    int pairingsWaitMs = 60000;
};

}
