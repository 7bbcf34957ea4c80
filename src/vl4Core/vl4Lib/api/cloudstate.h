#pragma once

#include <QString>

// What the cloud icon stands for, in words: the failed cloud requests in a row
// (a request that succeeds, a sign-in or a successful online check ends the
// row), since when they fail, since when the terminal is offline, and the
// text of the latest failure.
struct CloudState {
    int errorsInRow = 0;
    qint64 failingSince = 0; // Unix seconds of the first failure of the row; 0 without one
    qint64 offlineSince = 0; // Unix seconds the terminal went offline; 0 while online
    QString lastError;       // empty before any failure

    bool operator==(const CloudState&) const = default;
};
