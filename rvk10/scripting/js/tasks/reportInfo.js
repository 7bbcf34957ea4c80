// The register's information report.
var steps = require('rvk10_tasks');

function execute(task) {
    return steps.simpleReport(Rvk.LIBRVK_RT_KKT_INFO, false, false);
}
