// The shift: its number, when it expires, its state and, for a closed shift, its documents.
var utils = require('rvk10_utils');
var steps = require('rvk10_tasks');

function execute(task) {
    if (!steps.queryDevice(Rvk.LIBRVK_DT_SHIFT_STATE))
        return Rvk.error();
    var state = Rvk.getParamInt(Rvk.LIBRVK_PARAM_SHIFT_STATE);
    var status = {
        number: Rvk.getParamInt(Rvk.LIBRVK_PARAM_SHIFT_NUMBER),
        expiredTime: utils.dateToIsoString(Rvk.getParamDateTime(Rvk.LIBRVK_PARAM_DATE_TIME))
    };
    steps.putName(status, 'state', steps.SHIFT_STATES, state);
    if (state === Rvk.LIBRVK_SS_CLOSED) {
        Rvk.setParam(Rvk.LIBRVK_PARAM_FN_DATA_TYPE, Rvk.LIBRVK_FNDT_DOCUMENTS_COUNT_IN_SHIFT);
        if (Rvk.fnQueryData() >= 0)
            status.documentsCount = Rvk.getParamInt(Rvk.LIBRVK_PARAM_DOCUMENTS_COUNT);
    }
    return Rvk.ok({shiftStatus: status});
}
