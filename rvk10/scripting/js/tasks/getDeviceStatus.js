// The register's state: blocking, cover, clock, fiscal mode, storage, paper, drawer and shift.
var utils = require('rvk10_utils');
var steps = require('rvk10_tasks');

function execute(task) {
    if (!steps.queryDevice(Rvk.LIBRVK_DT_STATUS))
        return Rvk.error();
    var status = {
        blocked: Rvk.getParamBool(Rvk.LIBRVK_PARAM_BLOCKED),
        coverOpened: Rvk.getParamBool(Rvk.LIBRVK_PARAM_COVER_OPENED),
        currentDateTime: utils.dateToIsoString(Rvk.getParamDateTime(Rvk.LIBRVK_PARAM_DATE_TIME)),
        fiscal: Rvk.getParamBool(Rvk.LIBRVK_PARAM_FISCAL),
        fnFiscal: Rvk.getParamBool(Rvk.LIBRVK_PARAM_FN_FISCAL),
        fnPresent: Rvk.getParamBool(Rvk.LIBRVK_PARAM_FN_PRESENT),
        paperPresent: Rvk.getParamBool(Rvk.LIBRVK_PARAM_RECEIPT_PAPER_PRESENT),
        cashDrawerOpened: Rvk.getParamBool(Rvk.LIBRVK_PARAM_CASHDRAWER_OPENED)
    };
    steps.putName(status, 'shift', steps.SHIFT_STATES, Rvk.getParamInt(Rvk.LIBRVK_PARAM_SHIFT_STATE));
    return Rvk.ok({deviceStatus: status});
}
