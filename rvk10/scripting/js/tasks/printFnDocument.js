// Prints a document of the fiscal storage by its number.
var v = require('rvk10_validators');
var steps = require('rvk10_tasks');

function checks(task) {
    v.mustNumber(task.fiscalDocumentNumber, 'fiscalDocumentNumber');
}

var validateTask = steps.validator(checks);

function execute(task) {
    var failed = v.check(task, checks) || steps.cancelStep();
    if (failed)
        return failed;
    Rvk.setParam(Rvk.LIBRVK_PARAM_REPORT_TYPE, Rvk.LIBRVK_RT_FN_DOC_BY_NUMBER);
    Rvk.setParam(Rvk.LIBRVK_PARAM_DOCUMENT_NUMBER, task.fiscalDocumentNumber);
    return steps.singleCall(function () { return Rvk.report(); });
}
