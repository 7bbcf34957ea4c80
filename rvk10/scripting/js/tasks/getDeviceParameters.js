// Reads numbered settings of the register; a setting that cannot be read is told in its entry.
var v = require('rvk10_validators');
var steps = require('rvk10_tasks');

function checks(task) {
    v.mustArray(task.keys, 'keys');
    v.eachElement(task.keys, 'keys', function (key) { v.mustIdNumber(key, ''); });
}

var entries = steps.checkedEntries(checks, function (task) {
    return Rvk.ok({deviceParameters: task.keys.map(function (key) {
        Rvk.setParam(Rvk.LIBRVK_PARAM_SETTING_ID, key);
        if (Rvk.readDeviceSetting() >= 0)
            return {key: key, value: Rvk.getParamString(Rvk.LIBRVK_PARAM_SETTING_VALUE)};
        return {key: key, errorCode: Rvk.errorCode(), errorDescription: Rvk.errorDescription()};
    })});
});
var validateTask = entries.validateTask;
var execute = entries.execute;
