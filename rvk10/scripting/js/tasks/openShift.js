// Opens the shift and answers the fiscal parameters of the opening report.
var utils = require('rvk10_utils');
var steps = require('rvk10_tasks');

var validateTask = steps.validator(steps.shiftChecks);

function execute(task) {
    var failed = steps.prologue(task, steps.shiftChecks);
    if (failed)
        return failed;
    steps.shiftPrePostStep(task);
    Rvk.setParam(Rvk.LIBRVK_PARAM_REPORT_ELECTRONICALLY, task.electronically, Rvk.IGNORE_IF_EMPTY);
    steps.attributeStep(task);
    if (Rvk.openShift() < 0) {
        failed = steps.closedDocumentRescue(Rvk.error());
        if (failed)
            return failed;
    }
    return utils.getFiscalDocumentResult();
}
