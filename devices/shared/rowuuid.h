#pragma once

#include <QString>

namespace KktPrintingShared {

// A new key for a row the program makes in bursts (a task journal's, a
// queue's, an outbox row): a version 7 UUID (RFC 9562), whose first 60 bits
// tell when it was made (milliseconds since 1970, then the fraction of the
// millisecond in 12 bits) and whose last 62 bits come from the program's
// random generator (seeded from the system's, whose own source takes about a
// microsecond a key on some processors). The keys one process makes sort in
// the order it made them (a key made in the same fraction of a millisecond as
// the last one, or after the clock went back, counts on from it), so that a
// row inserted into the key's index lands beside the last one instead of on a
// random page of it: a burst of rows writes a few pages of the index, not a
// page each. Written as QUuid writes it, without braces.
QString newRowUuid();

} // namespace KktPrintingShared
