// The check of marking codes: one code at a time (begin, status, accept, decline, cancel) and
// lists of codes checked by the fiscal storage only or online, each code ending accepted,
// declined or cancelled, with the answers read from the register's output parameters.
var utils = require('rvk10_utils');
var items = require('rvk10_items');
var v = require('rvk10_validators');

var IGNORE = Rvk.IGNORE_IF_EMPTY;
var DEFAULT_TIMEOUT = 60000;
var POLL_PAUSE = 300;

function present(value) {
    return value !== undefined && value !== null;
}

function getItemInfoCheckResult(value) {
    return {
        imcCheckFlag: (value & 1) !== 0,
        imcCheckResult: (value & 2) !== 0,
        imcStatusInfo: (value & 4) !== 0,
        imcEstimatedStatusCorrect: (value & 8) !== 0,
        ecrStandAloneFlag: (value & 16) !== 0
    };
}

function getOfflineValidation(error, result) {
    return {
        fmCheck: (result & 1) !== 0,
        fmCheckResult: (result & 2) !== 0,
        fmCheckErrorReason: utils.extractKeyValue(utils.MARKING_FN_CHECK_ERROR_REASON, error)
    };
}

function getMarkOperatorResponse(value) {
    return {responseStatus: (value & 2) !== 0, itemStatusCheck: (value & 8) !== 0};
}

function getOnlineValidation() {
    var online = {
        itemInfoCheckResult: getItemInfoCheckResult(
            Rvk.getParamInt(Rvk.LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT))
    };
    var listed = Rvk.getParamString(Rvk.LIBRVK_PARAM_TLV_LIST).split(';');
    var has = function (tag) { return listed.indexOf(String(tag)) >= 0; };
    if (has(2005))
        online.markOperatorResponse = getMarkOperatorResponse(Rvk.getParamInt(2005));
    if (has(2109))
        online.markOperatorItemStatus = utils.extractKeyValue(utils.MARKING_OPERATOR_ITEM_STATUS, Rvk.getParamInt(2109));
    if (has(2105))
        online.markOperatorResponseResult = utils.extractKeyValue(utils.MARKING_OPERATOR_RESPONSE_RESULT,
                                                                  Rvk.getParamInt(2105));
    if (has(2100))
        online.imcType = utils.extractKeyValue(utils.MARKING_CODE_TYPES_1_2, Rvk.getParamInt(2100));
    if (has(2101))
        online.imcBarcode = Rvk.getParamString(2101);
    if (has(2102))
        online.imcModeProcessing = Rvk.getParamInt(2102);
    return online;
}

function offlineOutputs() {
    return getOfflineValidation(Rvk.getParamInt(Rvk.LIBRVK_PARAM_MARKING_CODE_OFFLINE_VALIDATION_ERROR),
                                Rvk.getParamInt(Rvk.LIBRVK_PARAM_MARKING_CODE_VALIDATION_RESULT));
}

function onlineError() {
    return utils.driverErrorObject(Rvk.getParamInt(Rvk.LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR));
}

// The code itself: its bytes when it is Base64, else its text.
function setCode(p) {
    var bytes = items.base64Bytes(p.imc);
    Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_CODE, bytes !== undefined && bytes.length > 0 ? bytes : p.imc);
}

// The parameters of one code of a list check; an empty planned status or mode is left to the
// register, which reports it as missing.
function setListCodeParams(p, wait, notSend) {
    if (present(p.imcType))
        Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_CODE_TYPE, utils.parseMarkingCodeTypeFfd_1_2(p.imcType), IGNORE);
    Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_CODE_STATUS, utils.parseMarkingEstimatedStatus(p.itemEstimatedStatus), IGNORE);
    Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_PROCESSING_MODE, p.imcModeProcessing, IGNORE);
    setCode(p);
    Rvk.setParam(Rvk.LIBRVK_PARAM_QUANTITY, p.itemQuantity, IGNORE);
    Rvk.setParam(Rvk.LIBRVK_PARAM_MEASUREMENT_UNIT, utils.parseItemUnits(p.itemUnits), IGNORE);
    Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY, p.itemFractionalAmount, IGNORE);
    Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT, wait);
    if (notSend)
        Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_NOT_SEND_TO_SERVER, true);
}

function executeBeginMarkingCodeValidation(task) {
    var p = task.params;
    if (present(p.imcType))
        Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_CODE_TYPE, utils.parseMarkingCodeTypeFfd_1_2(p.imcType), IGNORE);
    setCode(p);
    Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_CODE_STATUS, utils.parseMarkingEstimatedStatus(p.itemEstimatedStatus), IGNORE);
    Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_PROCESSING_MODE, p.imcModeProcessing);
    [[Rvk.LIBRVK_PARAM_QUANTITY, p.itemQuantity], [Rvk.LIBRVK_PARAM_MEASUREMENT_UNIT, utils.parseItemUnits(p.itemUnits)],
     [Rvk.LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY, p.itemFractionalAmount],
     [Rvk.LIBRVK_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT, p.waitForResult],
     [Rvk.LIBRVK_PARAM_MARKING_NOT_SEND_TO_SERVER, p.notSendToServer],
     [Rvk.LIBRVK_PARAM_MARKING_NOT_FORM_REQUEST, p.notFormRequest]].forEach(function (pair) {
        if (present(pair[1]))
            Rvk.setParam(pair[0], pair[1]);
    });
    if (Rvk.beginMarkingCodeValidation() < 0)
        return Rvk.error();
    return Rvk.ok({offlineValidation: offlineOutputs()});
}

function executeGetMarkingCodeValidationStatus() {
    if (Rvk.getMarkingCodeValidationStatus() < 0)
        return Rvk.ok({driverError: utils.driverErrorObject()});
    var answer = {ready: Rvk.getParamBool(Rvk.LIBRVK_PARAM_MARKING_CODE_VALIDATION_READY)};
    if (answer.ready) {
        var code = Rvk.getParamInt(Rvk.LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR);
        answer.driverError = utils.driverErrorObject(
            code, Rvk.getParamString(Rvk.LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR_DESCRIPTION));
        answer.sentImcRequest = Rvk.getParamBool(Rvk.LIBRVK_PARAM_IS_REQUEST_SENT);
        if (code === 0)
            answer.onlineValidation = getOnlineValidation();
    }
    return Rvk.ok(answer);
}

// Waits until the current code's check is ready: true, or false with item.driverError set.
// The time-out runs on performance.now(), the engine's monotonic clock: a step of the wall
// clock (Date.now) neither ends it at once nor stretches it.
function waitReady(item, timeout, readOnline) {
    var start = performance.now();
    for (;;) {
        if (Rvk.getMarkingCodeValidationStatus() < 0) {
            item.driverError = utils.driverErrorObject();
            return false;
        }
        if (Rvk.getParamBool(Rvk.LIBRVK_PARAM_MARKING_CODE_VALIDATION_READY))
            break;
        if (performance.now() - start >= timeout) {
            item.driverError = utils.markTimeoutError();
            return false;
        }
        sleep(POLL_PAUSE);
    }
    if (readOnline) {
        item.onlineValidation = getOnlineValidation();
        item.driverError = onlineError();
    }
    item.sentImcRequest = Rvk.getParamBool(Rvk.LIBRVK_PARAM_IS_REQUEST_SENT);
    return true;
}

function failedDriverCall(item) {
    item.driverError = utils.driverErrorObject();
    Rvk.cancelMarkingCodeValidation();
}

function accept(item) {
    if (Rvk.acceptMarkingCode() < 0)
        failedDriverCall(item);
    else
        item.itemInfoCheckResult = getItemInfoCheckResult(
            Rvk.getParamInt(Rvk.LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT));
}

// The server passed the code: its check flags hold all but the stand-alone mode.
function serverAccepted(item) {
    var flags = item.onlineValidation && item.onlineValidation.itemInfoCheckResult;
    return !!flags && flags.imcCheckFlag && flags.imcCheckResult && flags.imcStatusInfo &&
        flags.imcEstimatedStatusCorrect;
}

// One answer item per code of task.params, in order; every code ends accepted, declined or
// cancelled.
function executeValidateMarks(task) {
    var timeout = present(task.timeout) ? task.timeout : DEFAULT_TIMEOUT;
    var wait = present(task.waitForResult) ? task.waitForResult : true;
    var answers = [];
    (task.params || []).forEach(function (p) {
        var item = {};
        answers.push(item);
        setListCodeParams(p, wait, false);
        if (Rvk.beginMarkingCodeValidation() < 0)
            return failedDriverCall(item);
        item.offlineValidation = offlineOutputs();
        if (!waitReady(item, timeout, wait))
            return Rvk.cancelMarkingCodeValidation();
        if (!wait) {
            if (Rvk.getMarkingCodeValidationStatus() < 0)
                failedDriverCall(item);
            accept(item);
        } else if (serverAccepted(item)) {
            accept(item);
        } else if (Rvk.declineMarkingCode() < 0) {
            failedDriverCall(item);
        }
    });
    return answers;
}

// The codes checked by the fiscal storage only and kept.
function executeAddMarksToBuffer(task) {
    var answers = [];
    (task.params || []).forEach(function (p) {
        var item = {};
        answers.push(item);
        setListCodeParams(p, false, true);
        if (Rvk.beginMarkingCodeValidation() < 0)
            return failedDriverCall(item);
        item.driverError = utils.driverErrorObject();
        item.offlineValidation = offlineOutputs();
        if (!waitReady(item, DEFAULT_TIMEOUT, false))
            return Rvk.cancelMarkingCodeValidation();
        item.driverError = onlineError();
        accept(item);
    });
    return Rvk.ok(answers);
}

var CODE_TYPES = utils.MARKING_CODE_TYPES_1_2;
var STATUSES = utils.MARKING_ESTIMATED_STATUS;

function validateBeginTask(task) {
    v.mustObjectValidator(task.params, 'params', function (p) {
        v.mustString(p.imc, 'imc');
        v.mustDictValueOrMissing(p.imcType, 'imcType', CODE_TYPES);
        v.mustDictValue(p.itemEstimatedStatus, 'itemEstimatedStatus', STATUSES);
        v.mustNumber(p.imcModeProcessing, 'imcModeProcessing');
        v.mustNumberOrMissing(p.itemQuantity, 'itemQuantity');
        v.mustDictValueOrMissing(p.itemUnits, 'itemUnits', utils.ITEM_UNITS);
        v.mustStringOrMissing(p.itemFractionalAmount, 'itemFractionalAmount');
        ['waitForResult', 'notSendToServer', 'notFormRequest'].forEach(function (key) {
            v.mustBooleanOrMissing(p[key], key);
        });
    });
}

// The codes of a list task; a code without its planned status is refused here rather than
// left to fail the whole task at the register.
function validateListTask(task) {
    v.mustArray(task.params, 'params');
    v.eachElement(task.params, 'params', function (p) {
        v.mustObject(p, '');
        v.mustString(p.imc, 'imc');
        v.mustDictValueOrMissing(p.imcType, 'imcType', CODE_TYPES);
        v.mustStringOrMissing(p.itemFractionalAmount, 'itemFractionalAmount');
        v.mustDictValue(p.itemEstimatedStatus, 'itemEstimatedStatus', STATUSES);
        v.mustNumberOrMissing(p.imcModeProcessing, 'imcModeProcessing');
        v.mustNumberOrMissing(p.itemQuantity, 'itemQuantity');
        v.mustDictValueOrMissing(p.itemUnits, 'itemUnits', utils.ITEM_UNITS);
    });
}

function validateValidateMarksTask(task) {
    v.mustNumberOrMissing(task.timeout, 'timeout');
    v.mustBooleanOrMissing(task.waitForResult, 'waitForResult');
    validateListTask(task);
}

exports.getOfflineValidation = getOfflineValidation;
exports.getOnlineValidation = getOnlineValidation;
exports.getMarkOperatorResponse = getMarkOperatorResponse;
exports.getItemInfoCheckResult = getItemInfoCheckResult;
exports.executeBeginMarkingCodeValidation = executeBeginMarkingCodeValidation;
exports.executeGetMarkingCodeValidationStatus = executeGetMarkingCodeValidationStatus;
exports.executeValidateMarks = executeValidateMarks;
exports.executeAddMarksToBuffer = executeAddMarksToBuffer;
exports.validateBeginTask = validateBeginTask;
exports.validateListTask = validateListTask;
exports.validateValidateMarksTask = validateValidateMarksTask;
exports.serverAccepted = serverAccepted;
