// Feeds the paper by a line.
var steps = require('rvk10_tasks');

function execute(task) {
    return steps.singleCall(function () { return Rvk.lineFeed(); });
}
