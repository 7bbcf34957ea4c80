// The state of the marking work in the fiscal storage and in the register.
var utils = require('rvk10_utils');
var steps = require('rvk10_tasks');

function named(table, param) {
    return utils.extractKeyValue(table, Rvk.getParamInt(param));
}

function execute(task) {
    steps.queryFn(Rvk.LIBRVK_FNDT_MARKING_MODE_STATUS);
    return Rvk.ok({
        fm: {
            status: named(utils.MARKING_MODE_CHECKING_STATUS, Rvk.LIBRVK_PARAM_MARKING_MODE_CHECKING_STATUS),
            checkingCount: Rvk.getParamInt(Rvk.LIBRVK_PARAM_MARK_CHECKING_COUNT),
            soldImcCount: Rvk.getParamInt(Rvk.LIBRVK_PARAM_MARK_SOLD_COUNT),
            noticeIsBegin: Rvk.getParamBool(Rvk.LIBRVK_PARAM_NOTICE_IS_BEGIN),
            noticeFreeMemory: named(utils.NOTICE_FREE_MEMORY, Rvk.LIBRVK_PARAM_NOTICE_FREE_MEMORY),
            noticeUnsentCount: Rvk.getParamInt(Rvk.LIBRVK_PARAM_NOTICE_COUNT)
        },
        ecr: {
            status: named(utils.MARK_CHECKING_STATUS_IN_CASH, Rvk.LIBRVK_PARAM_MARK_CHECKING_STATUS_IN_CASH),
            type: named(utils.MARK_CHECKING_TYPE_IN_CASH, Rvk.LIBRVK_PARAM_MARK_CHECKING_TYPE_IN_CASH),
            stage: named(utils.MARK_CHECKING_STAGE_IN_CASH, Rvk.LIBRVK_PARAM_MARK_CHECKING_STAGE_IN_CASH)
        }
    });
}
