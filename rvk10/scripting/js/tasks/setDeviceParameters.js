// Writes numbered settings of the register, each failure told in its entry, then makes them
// take effect.
var v = require('rvk10_validators');
var steps = require('rvk10_tasks');

function checks(task) {
    v.mustArray(task.deviceParameters, 'deviceParameters');
    v.eachElement(task.deviceParameters, 'deviceParameters', function (p) {
        v.mustIdNumber(p.key, 'key');
        v.mustTypes(p.value, 'value', ['number', 'string', 'boolean']);
    });
}

var entries = steps.checkedEntries(checks, function (task) {
    var answers = task.deviceParameters.map(function (p) {
        var entry = {key: p.key, value: p.value};
        Rvk.setParam(Rvk.LIBRVK_PARAM_SETTING_ID, p.key);
        Rvk.setParam(Rvk.LIBRVK_PARAM_SETTING_VALUE, p.value);
        if (Rvk.writeDeviceSetting() < 0) {
            entry.errorCode = Rvk.errorCode();
            entry.errorDescription = Rvk.errorDescription();
        }
        return entry;
    });
    if (Rvk.commitSettings() < 0)
        return Rvk.error();
    return Rvk.ok({deviceParameters: answers});
});
var validateTask = entries.validateTask;
var execute = entries.execute;
