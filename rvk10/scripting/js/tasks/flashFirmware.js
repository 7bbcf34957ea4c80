// Loads new firmware into the register from a file.
var v = require('rvk10_validators');
var steps = require('rvk10_tasks');

function checks(task) {
    v.mustString(task.firmwareFile, 'firmwareFile');
}

var entries = steps.checkedEntries(checks, function (task) {
    Rvk.setParam(Rvk.LIBRVK_PARAM_FILENAME, task.firmwareFile);
    return steps.singleCall(function () { return Rvk.flashFirmware(); });
});
var validateTask = entries.validateTask;
var execute = entries.execute;
