// How long the checks of marking codes take: in the storage, sending, the server exchange, in all.
var steps = require('rvk10_tasks');

function execute(task) {
    steps.queryFn(Rvk.LIBRVK_FNDT_CHECK_MARK_TIME);
    return Rvk.ok({
        fmCheckTime: Rvk.getParamInt(Rvk.LIBRVK_PARAM_FN_CHECK_MARK_TIME),
        sendingTime: Rvk.getParamInt(Rvk.LIBRVK_PARAM_SENDING_MARK_TIME),
        serverExchangeTime: Rvk.getParamInt(Rvk.LIBRVK_PARAM_MARKING_SERVER_EXCHANGE_TIME),
        fullTime: Rvk.getParamInt(Rvk.LIBRVK_PARAM_FULL_SENDING_MARK_TIME)
    });
}
