// Opens the cash drawer.
var steps = require('rvk10_tasks');

function execute(task) {
    return steps.singleCall(function () { return Rvk.openDrawer(); });
}
