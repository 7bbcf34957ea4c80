// Drops the current code.
var steps = require('rvk10_tasks');

function execute(task) {
    return steps.singleCall(function () { return Rvk.declineMarkingCode(); });
}
