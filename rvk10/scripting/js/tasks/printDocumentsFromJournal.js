// Prints documents of the driver's documents journal, by document or by shift numbers.
var v = require('rvk10_validators');
var steps = require('rvk10_tasks');

function checks(task) {
    v.mustStringValues(task.filter, 'filter', ['fiscalDocumentNumber', 'shiftNumber']);
    v.mustNumber(task.from, 'from');
    v.mustNumber(task.to, 'to');
}

var validateTask = steps.validator(checks);

function execute(task) {
    var failed = v.check(task, checks) || steps.cancelStep();
    if (failed)
        return failed;
    if (task.filter === 'fiscalDocumentNumber') {
        Rvk.setParam(Rvk.LIBRVK_PARAM_REPORT_TYPE, Rvk.LIBRVK_RT_JOURNAL_DOCUMENT_BY_NUMBERS);
        Rvk.setParam(Rvk.LIBRVK_PARAM_DOCUMENT_NUMBER, task.from);
        Rvk.setParam(Rvk.LIBRVK_PARAM_DOCUMENT_NUMBER_END, task.to);
    } else {
        Rvk.setParam(Rvk.LIBRVK_PARAM_REPORT_TYPE, Rvk.LIBRVK_RT_JOURNAL_DOCUMENT_BY_SHIFTS);
        Rvk.setParam(Rvk.LIBRVK_PARAM_SHIFT_NUMBER, task.from);
        Rvk.setParam(Rvk.LIBRVK_PARAM_SHIFT_NUMBER_END, task.to);
    }
    return steps.singleCall(function () { return Rvk.report(); });
}
