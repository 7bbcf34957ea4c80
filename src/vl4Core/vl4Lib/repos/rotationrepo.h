#pragma once

#include <QFuture>

// Removes old rows from the local store, one DELETE per operation. The day
// count is written in the statement in decimal; a cut-off is "now minus that
// many days" (strftime('%s', 'now', '-N day')). The state of a fiscal task
// waiting for a person's check is bound.
//
// Rows are removed when they are deleted and old, or when they hang on a
// parent that is no longer stored. A child whose parent is missing is
// removed only once the child itself is older than the day count: rows from
// the cloud or a peer may arrive before their parent (a receipt before its
// order, an item before its receipt), and those must wait for it.
//
// Each operation runs through AsyncSQLQuery (off the GUI thread at once on the
// calling thread's connection). The operations that have a failure handler
// log "[REPO][ROTATION] op=<name> status=error msg=... desc=..." at critical
// level and finish without error, so that the rotation pass goes on;
// removeOldKegActions, removeOldKegs and removeOldTaps leave their failure in
// the future.
//
// A receipt, and its items, payments and fiscal rows, stay while any of them
// has a change in the outbox (sync or http_sync) that has not been sent, and
// while the receipt has a fiscal record held on this terminal (no outbox row)
// until a person checks the register for it: the record is named in the
// answer of its task's row in the fiscal queue (kkt_task_queue) as long as
// the row waits for that check. The order of such a receipt stays as well.
class RotationRepo
{
public:
    // Orders closed more than `days` ago in a shift closed more than `days` ago
    // (but the newest numbered order, live or deleted, which the numbering
    // needs), and deleted orders created more than `days` ago; none with a
    // receipt that has a held fiscal record.
    static QFuture<void> removeOldOrders(int days);
    // Receipts whose order is no longer stored (once older than `days`), and
    // deleted receipts created more than `days` ago.
    static QFuture<void> removeOldReceipts(int days);
    // Items whose receipt is no longer stored (once older than `days`), and
    // items deleted more than `days` ago.
    static QFuture<void> removeOldReceiptItems(int days);
    // Payments whose receipt is no longer stored, once older than `days`.
    static QFuture<void> removeOldReceiptPayments(int days);
    // Fiscal records that name a receipt no longer stored, once older than
    // `days`. Records of manual receipts (no receipt uuid) stay.
    static QFuture<void> removeOldReceiptFiscals(int days);
    // Deleted shift transactions, and those whose shift is no longer stored
    // once older than `days`.
    static QFuture<void> removeOldShiftTransactions(int days);
    // Deleted shift amounts created more than `days` ago.
    static QFuture<void> removeOldShiftAmounts(int days);
    // Manual receipts deleted more than `days` ago or created more than 7 days ago.
    static QFuture<void> removeOldReceiptManuals(int days);
    // The same rule for the items of manual receipts.
    static QFuture<void> removeOldReceiptManualItems(int days);
    // Actions of deleted kegs, of kegs no longer stored (once older than
    // `days`), and actions deleted more than `days` ago.
    static QFuture<void> removeOldKegActions(int days);
    // Every deleted keg.
    static QFuture<void> removeOldKegs();
    // Every deleted tap.
    static QFuture<void> removeOldTaps();
    // Deleted clients that no stored order names.
    static QFuture<void> removeOldClients();
};
