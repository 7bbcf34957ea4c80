// Prints the report of the exchange with the data operator and answers its fiscal parameters.
var utils = require('rvk10_utils');
var steps = require('rvk10_tasks');

var KEYS = ['operator', 'preItems', 'postItems', 'additionalAttribute', 'address', 'paymentAddress'];

function checks(task) {
    steps.validateShared(task, KEYS);
}

var validateTask = steps.validator(checks);

function execute(task) {
    var failed = steps.prologue(task, checks);
    if (failed)
        return failed;
    if (!steps.queryFn(Rvk.LIBRVK_FNDT_OFD_EXCHANGE_STATUS) || !steps.queryFn(Rvk.LIBRVK_FNDT_ERRORS))
        return Rvk.error();
    steps.prePostStep(task);
    Rvk.setParam(Rvk.LIBRVK_PARAM_REPORT_TYPE, Rvk.LIBRVK_RT_OFD_EXCHANGE_STATUS);
    steps.attributeStep(task);
    if (Rvk.report() < 0)
        return Rvk.error();
    Rvk.setParam(Rvk.LIBRVK_PARAM_DATA_TYPE, Rvk.LIBRVK_DT_CASH_SUM);
    if (Rvk.queryData() < 0) {
        failed = steps.closedShiftOrRescue(Rvk.error());
        if (failed)
            return failed;
    }
    return utils.getFiscalDocumentResult();
}
