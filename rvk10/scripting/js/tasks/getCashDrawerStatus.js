// The drawer's cash sum and whether the drawer is open.
var steps = require('rvk10_tasks');

function execute(task) {
    if (!steps.queryDevice(Rvk.LIBRVK_DT_CASH_SUM))
        return Rvk.error();
    var cashSum = Rvk.getParamDouble(Rvk.LIBRVK_PARAM_SUM);
    if (!steps.queryDevice(Rvk.LIBRVK_DT_SHORT_STATUS))
        return Rvk.error();
    return Rvk.ok({counters: {cashSum: cashSum},
                   cashDrawerStatus: {cashDrawerOpened: Rvk.getParamBool(Rvk.LIBRVK_PARAM_CASHDRAWER_OPENED)}});
}
