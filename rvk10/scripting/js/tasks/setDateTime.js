// Sets the register's clock.
var v = require('rvk10_validators');
var steps = require('rvk10_tasks');

var DATE_TIME = /^\d{4}.\d{2}.\d{2} \d{2}.\d{2}.\d{2}$/;

function checks(task) {
    v.mustString(task.dateTime, 'dateTime');
    if (!DATE_TIME.test(task.dateTime))
        throw v.InvalidJsonValueError('dateTime', task.dateTime);
}

var entries = steps.checkedEntries(checks, function (task) {
    var t = task.dateTime;
    Rvk.setParam(Rvk.LIBRVK_PARAM_DATE_TIME, new Date(Date.UTC(+t.substr(0, 4), +t.substr(5, 2) - 1, +t.substr(8, 2),
                                                                 +t.substr(11, 2), +t.substr(14, 2), +t.substr(17, 2))));
    return steps.singleCall(function () { return Rvk.writeDateTime(); });
});
var validateTask = entries.validateTask;
var execute = entries.execute;
