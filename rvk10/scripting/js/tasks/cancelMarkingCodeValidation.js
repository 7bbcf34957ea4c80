// Aborts the current code's check.
var steps = require('rvk10_tasks');

function execute(task) {
    return steps.singleCall(function () { return Rvk.cancelMarkingCodeValidation(); });
}
