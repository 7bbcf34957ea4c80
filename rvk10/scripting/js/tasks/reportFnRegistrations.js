// The report of the fiscal storage's registrations.
var steps = require('rvk10_tasks');

function execute(task) {
    return steps.simpleReport(Rvk.LIBRVK_RT_FN_REGISTRATIONS, true, true);
}
