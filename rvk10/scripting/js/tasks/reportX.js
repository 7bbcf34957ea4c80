// The X report.
var steps = require('rvk10_tasks');

function checks(task) {
    steps.validateShared(task, ['operator', 'preItems', 'postItems']);
}

var validateTask = steps.validator(checks);

function execute(task) {
    var failed = steps.prologue(task, checks);
    if (failed)
        return failed;
    steps.prePostStep(task);
    return steps.simpleReport(Rvk.LIBRVK_RT_X, false, true);
}
