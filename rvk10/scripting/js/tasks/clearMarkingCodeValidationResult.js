// Empties the driver's table of kept codes.
var steps = require('rvk10_tasks');

function execute(task) {
    return steps.singleCall(function () { return Rvk.clearMarkingCodeValidationResult(); });
}
