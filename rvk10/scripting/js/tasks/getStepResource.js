// The printer's overall step counter.
var steps = require('rvk10_tasks');

function execute(task) {
    if (!steps.queryDevice(Rvk.LIBRVK_DT_STEP_RESOURCE, [[Rvk.LIBRVK_PARAM_COUNTER_TYPE, Rvk.LIBRVK_CT_ROLLUP],
                                                         [Rvk.LIBRVK_PARAM_STEP_COUNTER_TYPE, Rvk.LIBRVK_SCT_OVERALL]]))
        return Rvk.error();
    return Rvk.ok({stepCounter: {rollupOverall: Rvk.getParamInt(Rvk.LIBRVK_PARAM_COUNT)}});
}
