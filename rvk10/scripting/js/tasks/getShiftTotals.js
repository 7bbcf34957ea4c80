// The shift's counters: receipts by type with their payments, cash in and out, the drawer.
var totals = require('rvk10_totals');

function execute(task) {
    return totals.shiftTotals();
}
