// The common steps of the shift, cash and report tasks: cancelling a receipt left open, the
// cashier login, the pre- and post-items, the additional attribute of a report, the rescue of
// a document closed in spite of an error, and the validation of the shared keys.
var utils = require('rvk10_utils');
var items = require('rvk10_items');
var v = require('rvk10_validators');

var IGNORE = Rvk.IGNORE_IF_EMPTY;

// null when no receipt is left open, else the answer.
function cancelStep() {
    if (Rvk.cancelReceipt() < 0 && !utils.isNormalCancelError(Rvk.errorCode()))
        return Rvk.error();
    return null;
}

function operatorStep(task) {
    if (v.isMissing(task.operator))
        return null;
    Rvk.setParam(1021, task.operator.name);
    Rvk.setParam(1203, task.operator.vatin, IGNORE);
    return Rvk.operatorLogin() < 0 ? Rvk.error() : null;
}

function prePostStep(task) {
    if (!v.isMissing(task.preItems))
        items.executePreItems(task.preItems);
    if (!v.isMissing(task.postItems))
        items.executePostItems(task.postItems);
}

// The additional attribute of a report: its name and data.
function additionalAttributeStep(task) {
    var attribute = task.additionalAttribute;
    if (!v.isMissing(attribute)) {
        Rvk.setParam(Rvk.LIBRVK_PARAM_ADDITIONAL_ATTRIBUTE, attribute.name, IGNORE);
        var bytes = items.base64Bytes(attribute.value);
        Rvk.setParam(Rvk.LIBRVK_PARAM_ADDITIONAL_DATA, bytes !== undefined ? bytes : attribute.value, IGNORE);
    }
}

function attributeStep(task) {
    additionalAttributeStep(task);
    if (task.address !== undefined && task.address !== null)
        Rvk.setParam(1009, task.address);
    if (task.paymentAddress !== undefined && task.paymentAddress !== null)
        Rvk.setParam(1187, task.paymentAddress);
}

// After a failed fiscal operation: null when the document was closed all the same, else the
// remembered error (with the automatic cliche switched on again).
function closedDocumentRescue(failure) {
    if (Rvk.checkDocumentClosed() >= 0 && Rvk.getParamBool(Rvk.LIBRVK_PARAM_DOCUMENT_CLOSED))
        return null;
    Rvk.enableAutoCliche();
    return failure;
}

// After a failed shift report: a closed shift is the answer (with the automatic cliche on
// again); otherwise the closed-document rescue. null when the document was closed all the same.
function closedShiftOrRescue(failure) {
    if (failure.error === Rvk.LIBRVK_ERROR_DENIED_IN_CLOSED_SHIFT) {
        Rvk.enableAutoCliche();
        return failure;
    }
    return closedDocumentRescue(failure);
}

function validateShared(task, keys) {
    keys.forEach(function (key) {
        if (key === 'operator')
            v.validateOperator(task.operator);
        else if (key === 'electronically')
            v.mustBooleanOrMissing(task.electronically, 'electronically');
        else if (key === 'preItems' && !v.isMissing(task.preItems))
            v.validatePreItems(task.preItems);
        else if (key === 'postItems' && !v.isMissing(task.postItems))
            v.validatePostItems(task.postItems);
        else if (key === 'additionalAttribute')
            v.mustObjectOrMissingValidator(task.additionalAttribute, 'additionalAttribute',
                                           v.validateAdditionalAttributeReport);
        else if (key === 'address' || key === 'paymentAddress')
            v.mustStringOrMissing(task[key], key);
    });
}

var SHIFT_KEYS = ['operator', 'electronically', 'preItems', 'postItems', 'additionalAttribute', 'address',
                  'paymentAddress'];

function shiftChecks(task) {
    validateShared(task, SHIFT_KEYS);
}

function cashChecks(task) {
    v.mustNumber(task.cashSum, 'cashSum');
    validateShared(task, ['electronically', 'operator', 'preItems', 'postItems']);
}

// The validateTask entry of a task whose keys checks() validates.
function validator(checks) {
    return function (task) {
        return v.check(task, checks) || Rvk.ok();
    };
}

// The two entries of a task script: checks, then run() on a task that passed them.
function checkedEntries(checks, run) {
    return {
        validateTask: validator(checks),
        execute: function (task) { return v.check(task, checks) || run(task); }
    };
}

// The checks, the cancel step and the operator step: null when all pass, else the answer.
function prologue(task, checks) {
    return v.check(task, checks) || cancelStep() || operatorStep(task);
}

// The pre- and post-items of a shift report, unless it is not printed: electronically on a
// register that can skip printing reports.
function shiftPrePostStep(task) {
    Rvk.readModelFlags();
    var canSkipPrinting = Rvk.getParamBool(Rvk.LIBRVK_PARAM_CAP_DISABLE_PRINT_REPORTS);
    if (!(task.electronically === true && canSkipPrinting))
        prePostStep(task);
}

// A report of the given type: with or without the cancel step first, and with or without the
// automatic cliche switched on again when it fails.
function simpleReport(reportType, cancelFirst, clicheOnFailure) {
    if (cancelFirst) {
        var failed = cancelStep();
        if (failed)
            return failed;
    }
    Rvk.setParam(Rvk.LIBRVK_PARAM_REPORT_TYPE, reportType);
    if (Rvk.report() < 0) {
        var failure = Rvk.error();
        if (clicheOnFailure)
            Rvk.enableAutoCliche();
        return failure;
    }
    return Rvk.ok();
}

// One driver call whose failure is the answer.
function singleCall(call) {
    return call() < 0 ? Rvk.error() : Rvk.ok();
}

exports.cancelStep = cancelStep;
exports.operatorStep = operatorStep;
exports.prePostStep = prePostStep;
exports.attributeStep = attributeStep;
exports.additionalAttributeStep = additionalAttributeStep;
exports.closedDocumentRescue = closedDocumentRescue;
exports.closedShiftOrRescue = closedShiftOrRescue;
exports.validateShared = validateShared;
exports.shiftChecks = shiftChecks;
exports.cashChecks = cashChecks;
exports.validator = validator;
exports.checkedEntries = checkedEntries;
exports.prologue = prologue;
exports.shiftPrePostStep = shiftPrePostStep;
exports.simpleReport = simpleReport;
exports.singleCall = singleCall;

// Cash in or out: the operation, then the drawer's cash sum.
function cashOperation(task, operation) {
    var failed = prologue(task, cashChecks);
    if (failed)
        return failed;
    prePostStep(task);
    Rvk.setParam(Rvk.LIBRVK_PARAM_SUM, task.cashSum);
    Rvk.setParam(Rvk.LIBRVK_PARAM_DOCUMENT_ELECTRONICALLY, task.electronically, IGNORE);
    var done = operation();
    var shiftAutoOpened = Rvk.getParamBool(Rvk.LIBRVK_PARAM_SHIFT_AUTO_OPENED);
    if (done < 0) {
        var failure = Rvk.error();
        Rvk.enableAutoCliche();
        return failure;
    }
    Rvk.setParam(Rvk.LIBRVK_PARAM_DATA_TYPE, Rvk.LIBRVK_DT_CASH_SUM);
    if (Rvk.queryData() < 0)
        return Rvk.error();
    return Rvk.ok({counters: {cashSum: Rvk.getParamDouble(Rvk.LIBRVK_PARAM_SUM)}}, {shiftAutoOpened: shiftAutoOpened});
}

exports.cashOperation = cashOperation;

var SHIFT_STATES = {};
SHIFT_STATES[Rvk.LIBRVK_SS_CLOSED] = 'closed';
SHIFT_STATES[Rvk.LIBRVK_SS_OPENED] = 'opened';
SHIFT_STATES[Rvk.LIBRVK_SS_EXPIRED] = 'expired';

var FFD_NAMES = {};
FFD_NAMES[Rvk.LIBRVK_FFD_1_0] = '1.0';
FFD_NAMES[Rvk.LIBRVK_FFD_1_0_5] = '1.05';
FFD_NAMES[Rvk.LIBRVK_FFD_1_1] = '1.1';
FFD_NAMES[Rvk.LIBRVK_FFD_1_2] = '1.2';

// Register data of a type, with the selector parameters given as [id, value] pairs: true when
// the query succeeded.
function queryDevice(dataType, selectors) {
    Rvk.setParam(Rvk.LIBRVK_PARAM_DATA_TYPE, dataType);
    (selectors || []).forEach(function (s) { Rvk.setParam(s[0], s[1]); });
    return Rvk.queryData() >= 0;
}

// Sets key of the object to the text of a table's value, leaving it out for unknown values.
function putName(object, key, table, value) {
    if (Object.prototype.hasOwnProperty.call(table, value))
        object[key] = table[value];
}

exports.SHIFT_STATES = SHIFT_STATES;
exports.FFD_NAMES = FFD_NAMES;
exports.queryDevice = queryDevice;
exports.putName = putName;

// The fiscal storage's warnings, read after its information query.
function fnWarnings() {
    return {
        criticalError: Rvk.getParamBool(Rvk.LIBRVK_PARAM_FN_CRITICAL_ERROR),
        memoryOverflow: Rvk.getParamBool(Rvk.LIBRVK_PARAM_FN_MEMORY_OVERFLOW),
        needReplacement: Rvk.getParamBool(Rvk.LIBRVK_PARAM_FN_NEED_REPLACEMENT),
        ofdTimeout: Rvk.getParamBool(Rvk.LIBRVK_PARAM_FN_OFD_TIMEOUT),
        resourceExhausted: Rvk.getParamBool(Rvk.LIBRVK_PARAM_FN_RESOURCE_EXHAUSTED)
    };
}

// Fiscal-storage data of a type: true when the query succeeded.
function queryFn(dataType) {
    Rvk.setParam(Rvk.LIBRVK_PARAM_FN_DATA_TYPE, dataType);
    return Rvk.fnQueryData() >= 0;
}

exports.fnWarnings = fnWarnings;
exports.queryFn = queryFn;

// The exchange status with the data operator ("ofd") or the marking system ("ism").
function exchangeStatus(statusType, errorsType, system) {
    if (!queryFn(statusType))
        return Rvk.error();
    var status = {notSentCount: Rvk.getParamInt(Rvk.LIBRVK_PARAM_DOCUMENTS_COUNT)};
    var first = utils.dateToIsoString(Rvk.getParamDateTime(Rvk.LIBRVK_PARAM_DATE_TIME));
    var number = Rvk.getParamInt(Rvk.LIBRVK_PARAM_DOCUMENT_NUMBER);
    if (system === 'ism') {
        status.notSentFirstNoticeDateTime = first;
        status.notSentFirstNoticeNumber = number;
    } else {
        status.notSentFirstDocDateTime = first;
        status.notSentFirstDocNumber = number;
        status.lastSuccessKeysUpdate = utils.dateToIsoString(Rvk.getParamDateTime(Rvk.LIBRVK_PARAM_LAST_SUCCESSFUL_OKP));
    }
    if (!queryFn(errorsType))
        return Rvk.error();
    var errors = utils.exchangeErrors(system);
    var warnings = {};
    if (Rvk.isParamAvailable(Rvk.LIBRVK_PARAM_DATA_FOR_SEND_IS_EMPTY))
        warnings.dataForSendIsEmpty = Rvk.getParamBool(Rvk.LIBRVK_PARAM_DATA_FOR_SEND_IS_EMPTY);
    return Rvk.ok({errors: errors, status: status, warnings: warnings});
}

// A number read by a query that may fail: undefined when it failed with one of the tolerated
// codes, else the failure thrown as {failure}.
function tolerantQuery(query, read, tolerated) {
    if (query())
        return read();
    if (tolerated.indexOf(Rvk.errorCode()) < 0)
        throw {failure: Rvk.error()};
    return undefined;
}

exports.exchangeStatus = exchangeStatus;
exports.tolerantQuery = tolerantQuery;
