// Cash put into the drawer; answers the drawer's cash sum afterwards.
var steps = require('rvk10_tasks');

var validateTask = steps.validator(steps.cashChecks);

function execute(task) {
    return steps.cashOperation(task, function () { return Rvk.cashIncome(); });
}
