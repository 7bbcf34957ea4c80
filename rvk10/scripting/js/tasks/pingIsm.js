// Whether the marking server answers, and how fast; every problem is told in the answer.
var utils = require('rvk10_utils');
var v = require('rvk10_validators');
var steps = require('rvk10_tasks');

function checks(task) {
    v.mustNumberOrMissing(task.timeout, 'timeout');
}

var validateTask = steps.validator(checks);

function execute(task) {
    var invalid = v.check(task, checks);
    if (invalid)
        return invalid;
    if (Rvk.pingMarkingServer() < 0)
        return Rvk.ok({driverError: utils.driverErrorObject()});
    var timeout = task.timeout !== undefined && task.timeout !== null ? task.timeout : 60000;
    var answer = {};
    // The monotonic clock of the engine, which a step of the wall clock does not move.
    var start = performance.now();
    for (;;) {
        if (performance.now() - start >= timeout) {
            answer.driverError = utils.markTimeoutError();
            break;
        }
        if (Rvk.getMarkingServerStatus() < 0) {
            answer.driverError = utils.driverErrorObject();
            break;
        }
        answer.ready = Rvk.getParamBool(Rvk.LIBRVK_PARAM_CHECK_MARKING_SERVER_READY);
        if (answer.ready) {
            answer.time = Rvk.getParamInt(Rvk.LIBRVK_PARAM_MARKING_SERVER_RESPONSE_TIME);
            break;
        }
        sleep(300);
    }
    return Rvk.ok(answer);
}
