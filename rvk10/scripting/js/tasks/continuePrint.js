// Continues a print that the register interrupted.
var steps = require('rvk10_tasks');

function execute(task) {
    return steps.singleCall(function () { return Rvk.continuePrint(); });
}
