// A stand-in for the driver under the task scripts: the host object Rvk with its driver
// operations recorded (each with the parameters set before it) instead of run. Parameters:
// failing (operation name to error code, see failureOf), outputs (parameter id to value),
// answered (operation name to the parameter ids its call answers, for isParamAvailable after
// it; a close answers none, as one the register confirmed does), task (the task),
// validated (a task validated first),
// module and entry (what to run; without them the execute entry of the task script placed
// before this text). Answers the calls and the task's result object.
var calls = [];
var pending = [];
var lastError = 0;
var failing = __scriptParams.failing || {};
var outputs = __scriptParams.outputs || {};
var callOutputs = __scriptParams.answered || {closeReceipt: []};
var lastCall = null;
var real = Rvk;
var fake = Object.create(real);

var counts = {};

// failing[name] is an error code, or {error, after, times}: the error for `times` calls (or all)
// after the first `after` ones.
function failureOf(name) {
    var rule = failing[name];
    var n = counts[name] = (counts[name] || 0) + 1;
    if (rule !== null && typeof rule === 'object')
        return n > rule.after && (rule.times === undefined || n <= rule.after + rule.times) ? rule.error : 0;
    return rule || 0;
}

function record(name) {
    return function () {
        calls.push({call: name, params: pending});
        pending = [];
        lastCall = name;
        lastError = failureOf(name);
        return lastError ? -1 : 0;
    };
}

// Every driver operation is recorded; the result builders, parameters and errors are the fake's own.
var OWN = ['result', 'error', 'ok', 'raise', 'version', 'getSingleSetting', 'getSettings', 'setParam',
           'setNonPrintableParam', 'setUserParam', 'getParamBool', 'getParamInt', 'getParamDouble', 'getParamString',
           'getParamDateTime', 'getParamByteArray', 'isParamAvailable', 'errorCode', 'errorDescription',
           'errorRecommendation', 'resetError', 'logWrite', 'changeLabel', 'resetParams'];
Object.keys(real).forEach(function (name) {
    if (typeof real[name] === 'function' && OWN.indexOf(name) < 0)
        fake[name] = record(name);
});

function store(id, value, flags) {
    if ((flags & 1) && (value === undefined || value === null || value === '' ||
            (value instanceof Uint8Array && value.length === 0)))
        return;
    if (value === undefined || value === null)
        throw new TypeError('Неподдерживаемый тип параметра');
    pending.push([id, value instanceof Uint8Array ? Array.prototype.slice.call(value) : value]);
}

fake.setParam = store;
fake.setNonPrintableParam = store;
fake.setUserParam = function (id, value, flags) { store('user' + id, value, flags); };
fake.getParamInt = function (id) { return outputs[id] || 0; };
fake.getParamDouble = function (id) { return outputs[id] || 0; };
fake.getParamBool = function (id) { return !!outputs[id]; };
fake.getParamString = function (id) { return outputs[id] === undefined ? '' : String(outputs[id]); };
fake.getParamByteArray = function (id) { return new Uint8Array(outputs[id] || []); };
fake.isParamAvailable = function (id) {
    var own = lastCall === null ? undefined : callOutputs[lastCall];
    return own === undefined ? outputs[id] !== undefined : own.indexOf(id) >= 0;
};
fake.getParamDateTime = function (id) { return new Date(outputs[id] || 0); };
fake.errorCode = function () { return lastError; };
fake.errorDescription = function () { return lastError ? 'ошибка ' + lastError : 'Ошибок нет'; };
fake.error = function (result, events) {
    return real.result(lastError, lastError ? 'ошибка ' + lastError : 'Ошибок нет', result, events);
};
Rvk = fake;
// Pauses are recorded, not waited.
sleep = function (ms) { calls.push({call: 'sleep', params: [ms]}); };

// validated (with module): a task the module's validate entry checks first, as the engine's
// validateTask does before the execution; announced: the engine's number given to that
// validation, announcement: the one given to the entry after the task. sameTask: the
// validation checks the task object itself, which the entry then gets (as the engine hands a
// script that takes the validated task).
if (__scriptParams.sameTask)
    require(__scriptParams.module).validate(__scriptParams.task, undefined, __scriptParams.announced);
else if (__scriptParams.validated !== undefined)
    require(__scriptParams.module).validate(__scriptParams.validated, undefined, __scriptParams.announced);
var answer = __scriptParams.module
    ? require(__scriptParams.module)[__scriptParams.entry](__scriptParams.task, __scriptParams.announcement)
    : execute(__scriptParams.task);
return {calls: calls, answer: JSON.parse(JSON.stringify(answer))};
