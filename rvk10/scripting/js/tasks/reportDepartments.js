// The report of the departments.
var steps = require('rvk10_tasks');

function execute(task) {
    return steps.simpleReport(Rvk.LIBRVK_RT_DEPARTMENTS, true, true);
}
