// Closes the shift and answers the fiscal parameters of the closing report, with the number of
// receipts of the shift read before it closed.
var utils = require('rvk10_utils');
var steps = require('rvk10_tasks');

var validateTask = steps.validator(steps.shiftChecks);

function execute(task) {
    var failed = steps.prologue(task, steps.shiftChecks);
    if (failed)
        return failed;
    steps.shiftPrePostStep(task);
    Rvk.setParam(Rvk.LIBRVK_PARAM_FN_DATA_TYPE, Rvk.LIBRVK_FNDT_SHIFT);
    if (Rvk.fnQueryData() < 0)
        return Rvk.error();
    var receiptsCount = Rvk.getParamInt(Rvk.LIBRVK_PARAM_RECEIPT_NUMBER);
    Rvk.setParam(Rvk.LIBRVK_PARAM_REPORT_ELECTRONICALLY, task.electronically, Rvk.IGNORE_IF_EMPTY);
    Rvk.setParam(Rvk.LIBRVK_PARAM_REPORT_TYPE, Rvk.LIBRVK_RT_CLOSE_SHIFT);
    steps.attributeStep(task);
    if (Rvk.report() < 0) {
        failed = steps.closedShiftOrRescue(Rvk.error());
        if (failed)
            return failed;
    }
    var document = utils.getFiscalDocumentResult();
    if (!document.isError && document.result && document.result.fiscalParams)
        document.result.fiscalParams.receiptsCount = receiptsCount;
    return document;
}
