// The non-nullable totals of every receipt type, with their payments.
var totals = require('rvk10_totals');

function execute(task) {
    return totals.overallTotals();
}
