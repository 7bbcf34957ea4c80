// The test of the connection to the fiscal data operator.
var steps = require('rvk10_tasks');

function execute(task) {
    return steps.simpleReport(Rvk.LIBRVK_RT_OFD_TEST, false, false);
}
