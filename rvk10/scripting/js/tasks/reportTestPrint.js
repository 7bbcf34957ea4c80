// The register's demonstration print.
var steps = require('rvk10_tasks');

function execute(task) {
    return steps.simpleReport(Rvk.LIBRVK_RT_KKT_DEMO, false, false);
}
