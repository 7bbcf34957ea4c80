// A copy of the last document.
var steps = require('rvk10_tasks');

function execute(task) {
    return steps.simpleReport(Rvk.LIBRVK_RT_LAST_DOCUMENT, false, false);
}
