// The receipt tasks (sell, buy, sellReturn, buyReturn): validation of the whole task before the
// first register call, then the receipt from opening to closing.
var utils = require('rvk10_utils');
var items = require('rvk10_items');
var v = require('rvk10_validators');
var size = require('rvk10_base_receipt_size');
var steps = require('rvk10_tasks');

var IGNORE = Rvk.IGNORE_IF_EMPTY;
var DATE_TIME = /^\d{4}.\d{2}.\d{2} \d{2}.\d{2}.\d{2}$/;
var CLIENT_KEYS = ['emailOrPhone', 'name', 'vatin', 'birthDate', 'citizenship', 'identityDocumentCode',
                   'identityDocumentData', 'address'];
var PRINT_TYPES = ['text', 'barcode', 'pictureFromMemory', 'pixels'];

function round2(value) {
    return Math.round(value * 100) / 100;
}

// The checks below read the module's names into locals first: the engine looks a name of the
// module up on each use.
function validateItem(item) {
    var checks = v;
    checks.mustString(item.type, 'type');
    if (item.type === 'position')
        checks.validatePositionItem(item);
    else if (item.type === 'userAttribute')
        checks.validateUserAttributeItem(item);
    else if (item.type === 'additionalAttribute')
        checks.validateAdditionalAttributeItem(item);
    else if (PRINT_TYPES.indexOf(item.type) >= 0)
        checks.validatePrintItem(item);
}

function validatePayment(payment) {
    v.mustString(payment.type, 'type');
    if (!Object.prototype.hasOwnProperty.call(utils.PAYMENT_TYPES, payment.type) && isNaN(parseInt(payment.type, 10)))
        throw v.InvalidJsonValueError('type', payment.type);
    v.mustNumber(payment.sum, 'sum');
    if (!v.isMissing(payment.printItems))
        v.validatePrintItems(payment.printItems, 'printItems');
}

function validateAddInfo(info) {
    v.mustNumber(info.sum, 'sum');
    v.mustNumber(info.paymentMethod, 'paymentMethod');
    v.mustString(info.electronicallyId, 'electronicallyId');
    v.mustStringOrMissing(info.electronicallyAddInfo, 'electronicallyAddInfo');
}

// The taxes, the pre- and post-items and the custom parameters of a receipt or a correction.
function validateReceiptTax(tax) {
    v.mustDictValue(tax.type, 'type', utils.TAX_TYPES);
    v.mustNumber(tax.sum, 'sum');
}

function validateClosingParts(task) {
    v.mustArrayOrMissing(task.taxes, 'taxes');
    if (task.taxes !== undefined && task.taxes !== null)
        v.eachElement(task.taxes, 'taxes', validateReceiptTax);
    if (!v.isMissing(task.preItems))
        v.validatePreItems(task.preItems);
    if (!v.isMissing(task.postItems))
        v.validatePostItems(task.postItems);
    v.validateCustomParameters(task.customParameters);
}

function validateClient(client) {
    v.mustStringsOrMissing(client, CLIENT_KEYS);
}

function validateOperation(operation) {
    v.mustNumberOrMissing(operation.id, 'id');
    v.mustStringOrMissing(operation.data, 'data');
    v.mustStringOrMissing(operation.dateTime, 'dateTime');
    if (typeof operation.dateTime === 'string' && !DATE_TIME.test(operation.dateTime))
        throw v.InvalidJsonValueError('dateTime', operation.dateTime);
}

function validateCompany(company) {
    v.mustStringOrMissing(company.email, 'email');
}

var RECEIPT_FLAGS = ['ignoreNonFiscalPrintErrors', 'electronically', 'mergePositions', 'useVAT18'];
var PLACE_KEYS = ['paymentsPlace', 'paymentsAddress', 'machineNumber'];
var TAXATION_WORDS = Object.keys(utils.TAXATION_TYPES);

// The checks of a receipt, or with form.correction of a correction, whose own keys
// form.validateCorrection checks in place of checkSize.
function validateFields(task, form) {
    var correction = !!(form && form.correction);
    var checks = v, flags = RECEIPT_FLAGS, places = PLACE_KEYS;
    var i;
    checks.validateOperator(task.operator);
    if (!correction)
        checks.mustBooleanOrMissing(task.checkSize, 'checkSize');
    for (i = 0; i < flags.length; ++i)
        checks.mustBooleanOrMissing(task[flags[i]], flags[i]);
    if (correction)
        form.validateCorrection(task);
    checks.mustStringOrMissingValues(task.taxationType, 'taxationType', TAXATION_WORDS);
    for (i = 0; i < places.length; ++i)
        checks.mustStringOrMissing(task[places[i]], places[i]);
    checks.mustNumberOrMissing(task.total, 'total');
    checks.mustBooleanOrMissing(task.validateMarkingCodes, 'validateMarkingCodes');
    checks.mustBooleanOrMissing(task.internet, 'internet');
    checks.mustObjectOrMissingValidator(task.clientInfo, 'clientInfo', validateClient);
    checks.mustObjectOrMissingValidator(task.operationInfo, 'operationInfo', validateOperation);
    checks.validateIndustryInfo(task.industryInfo);
    checks.mustObjectOrMissingValidator(task.companyInfo, 'companyInfo', validateCompany);
    checks.mustObjectOrMissingValidator(task.agentInfo, 'agentInfo', checks.validateAgentInfo);
    checks.mustObjectOrMissingValidator(task.supplierInfo, 'supplierInfo', checks.validateSupplierInfo);
    if (!correction)
        checks.mustObjectOrMissingValidator(task.salesNotice, 'salesNotice', checks.validateSalesNotice);
    checks.mustArray(task.items, 'items');
    checks.eachElement(task.items, 'items', validateItem);
    checks.mustArray(task.payments, 'payments');
    checks.eachElement(task.payments, 'payments', validatePayment);
    if (!correction) {
        checks.mustArrayOrMissing(task.paymentsAddInfo, 'paymentsAddInfo');
        checks.eachElement(task.paymentsAddInfo || [], 'paymentsAddInfo', validateAddInfo);
    }
    validateClosingParts(task);
    var estimate = size.logTaskSize(task, correction);
    if (correction && estimate > size.getMaxSize())
        throw v.JsonSizeTooBig(estimate);
}

// The text of the last task whose checks passed, marked with its form. The engine validates a
// task, then executes a fresh copy of the same text: that copy passes the same checks, so its
// execution does not run them again. It only gets the one change the checks make in the task,
// the industry dates turned round. The engine also numbers a validation whose text it will
// execute next (announcement, a number after the task) and hands that execution the same
// number: then the number and the form's mark are kept instead of the text. A task script that
// declares executeTakesValidatedTask has the engine hand its execution the very object that
// passed the checks (validatedTask), whose dates are turned round already.
var validatedText = null;
var validatedAnnouncement = null;
var validatedTask = null;

function formMark(form) {
    return form && form.correction ? 'c' : 'r';
}

function taskText(task, form) {
    return formMark(form) + JSON.stringify(task);
}

function validate(task, form, announcement) {
    var announced = typeof announcement === 'number';
    var text = announced ? null : taskText(task, form);
    var invalid = v.check(task, function (t) { validateFields(t, form); });
    validatedText = invalid ? null : text;
    validatedAnnouncement = invalid || !announced ? null : formMark(form) + announcement;
    validatedTask = invalid || !announced ? null : task;
    return invalid || Rvk.ok();
}

// The industry dates of the task and its positions turned round as the checks turn them.
function turnIndustryDates(task) {
    var turn = function (list) {
        if (!Array.isArray(list))
            return;
        for (var i = 0; i < list.length; ++i) {
            var info = list[i];
            if (typeof info.date === 'string' && info.date.split('.').length === 3)
                info.date = info.date.split('.').reverse().join('.');
        }
    };
    turn(task.industryInfo);
    for (var i = 0; i < task.items.length; ++i) {
        if (task.items[i].type === 'position')
            turn(task.items[i].industryInfo);
    }
}

// The checks of a task before its execution: null when they pass (or passed for the same text
// just before), else the answer.
function checkBeforeExecution(task, form, announcement) {
    var validated = typeof announcement === 'number'
        ? validatedAnnouncement !== null && validatedAnnouncement === formMark(form) + announcement
        : validatedText !== null && validatedText === taskText(task, form);
    var checkedItself = validated && task === validatedTask;
    validatedText = null;
    validatedAnnouncement = null;
    validatedTask = null;
    if (validated) {
        if (!checkedItself)
            turnIndustryDates(task);
        return null;
    }
    return v.check(task, function (t) { validateFields(t, form); });
}

function exitWithCancelation(e) {
    if (e.error === Rvk.LIBRVK_ERROR_CHEKING_MARK_IN_PROGRESS)
        Rvk.setParam(Rvk.LIBRVK_PARAM_CLEAR_MARKING_TABLE, false);
    Rvk.cancelReceipt();
    Rvk.enableAutoCliche();
    return e;
}

// Cancels a receipt left open; keepMarks keeps the marking table of earlier marking tasks.
function cancelOpenReceipt(keepMarks) {
    if (keepMarks)
        Rvk.setParam(Rvk.LIBRVK_PARAM_CLEAR_MARKING_TABLE, false);
    if (Rvk.cancelReceipt() < 0 && !utils.isNormalCancelError(Rvk.errorCode()))
        return Rvk.error();
    return null;
}

// The index of the last position, -1 when the receipt has none.
function lastPositionIndex(list) {
    var index = list.length - 1;
    while (index >= 0 && list[index].type !== 'position')
        --index;
    return index;
}

// The sales notice of a receipt with marked positions, when it has anything to say.
function writeSalesNotice(task, composites) {
    var empty = true;
    var notice = task.salesNotice || {};
    if (!v.isMissing(notice.userAttribute)) {
        Rvk.setParam(1085, notice.userAttribute.name, IGNORE);
        Rvk.setParam(1086, notice.userAttribute.value, IGNORE);
        Rvk.utilFormTlv();
        Rvk.setParam(1084, Rvk.getParamByteArray(Rvk.LIBRVK_PARAM_TAG_VALUE));
        empty = false;
    }
    if (notice.timeZone !== undefined && notice.timeZone !== null) {
        Rvk.setParam(1011, notice.timeZone);
        empty = false;
    }
    if (!v.isMissing(task.clientInfo) && typeof task.clientInfo.vatin === 'string') {
        Rvk.setParam(1228, task.clientInfo.vatin);
        empty = false;
    }
    composites.industry.forEach(function (bytes) {
        Rvk.setParam(1261, bytes);
        empty = false;
    });
    if (!empty)
        Rvk.writeSalesNotice();
}

// Runs the elements of the receipt; answers the running total, or the failure.
function executeElements(task, state) {
    var list = task.items;
    var last = lastPositionIndex(list);
    for (var i = 0; i < list.length; ++i) {
        var item = list[i];
        var result = null;
        if (item.type === 'position') {
            result = items.registerPosition(item, state.version);
            if (result !== null && result.isError)
                return result;
            if (item.positionForm !== 'onlyPrint')
                state.total += round2(item.amount);
            if (item.imcParams)
                state.marked = true;
            continue;
        }
        if (item.type === 'text' || item.type === 'barcode' || item.type === 'pictureFromMemory') {
            var defer = item.type === 'text' && last >= 0 && i > last ? items.LIBRVK_DEFER_AFTER_POSITIONS : Rvk.LIBRVK_DEFER_NONE;
            result = items.executePrintItem(item, item.type === 'text' ? defer : undefined);
            if (result.isError && !task.ignoreNonFiscalPrintErrors)
                return result;
        } else if (item.type === 'userAttribute') {
            result = items.executeUserAttribute(item);
        } else if (item.type === 'additionalAttribute') {
            result = items.executeAdditionalAttribute(item);
        } else if (item.type === 'pixels') {
            result = items.executePixelsBuffer(item);
        }
        if (result && result.isError && item.type !== 'text' && item.type !== 'barcode' &&
                item.type !== 'pictureFromMemory')
            return result;
    }
    state.total = round2(state.total);
    return null;
}

function executePayments(task, cash) {
    var R = Rvk;
    for (var i = 0; i < task.payments.length; ++i) {
        var payment = task.payments[i];
        var type = utils.parsePaymentType(payment.type);
        if ((type === R.LIBRVK_PT_CASH) !== cash || payment.sum === 0)
            continue;
        R.setParam(R.LIBRVK_PARAM_PAYMENT_TYPE, type);
        R.setParam(R.LIBRVK_PARAM_PAYMENT_SUM, payment.sum);
        if (R.payment() < 0)
            return R.error();
        var printItems = payment.printItems || [];
        for (var j = 0; j < printItems.length; ++j) {
            if (printItems[j].type !== 'text')
                continue;
            var printed = items.executeText(printItems[j]);
            if (printed.isError && !task.ignoreNonFiscalPrintErrors)
                return printed;
        }
    }
    return null;
}

function prePostStep(task) {
    if (task.electronically !== true)
        steps.prePostStep(task);
}

// The receipt's opening: null when it is open, else the failure; state.shiftAutoOpened is set.
function openStep(state) {
    var opened = Rvk.openReceipt();
    state.shiftAutoOpened = Rvk.getParamBool(Rvk.LIBRVK_PARAM_SHIFT_AUTO_OPENED);
    return opened < 0 ? Rvk.error() : null;
}

// Total, taxes, the paid check (unless paidCheck is false) and the payments of an open receipt.
function settlementStep(task, total, paidCheck) {
    Rvk.setParam(Rvk.LIBRVK_PARAM_SUM, total);
    if (Rvk.receiptTotal() < 0)
        return Rvk.error();
    var taxes = task.taxes || [];
    for (var i = 0; i < taxes.length; ++i) {
        if (taxes[i].sum === 0)
            continue;
        Rvk.setParam(Rvk.LIBRVK_PARAM_TAX_TYPE, utils.parseTaxType(taxes[i].type));
        Rvk.setParam(Rvk.LIBRVK_PARAM_TAX_SUM, taxes[i].sum);
        if (Rvk.receiptTax() < 0)
            return Rvk.error();
    }
    if (paidCheck !== false) {
        var paid = 0;
        task.payments.forEach(function (p) { paid += round2(p.sum); });
        if (round2(paid) < round2(total))
            return Rvk.result(Rvk.LIBRVK_ERROR_NOT_FULLY_PAID);
    }
    return executePayments(task, false) || executePayments(task, true);
}

// The user parameters, the closing, and the fiscal result of the registered document.
function closeStep(task, state) {
    (task.customParameters || []).forEach(function (p) { Rvk.setUserParam(p.id, p.value); });
    // A receipt found closed only after its close failed (the question after the failure, or the
    // close's own look, which then answers LIBRVK_PARAM_DOCUMENT_CLOSED): the register holds no
    // document open, and its last one is taken for the receipt. On a register that other hosts
    // use that may be another host's sale, made after it cancelled ours: the answer says so.
    var closedAfterFailure;
    if (Rvk.closeReceipt() < 0) {
        var closeError = Rvk.error();
        if (closeError.error === Rvk.LIBRVK_ERROR_DENIED_IN_CLOSED_SHIFT)
            return exitWithCancelation(closeError);
        if (Rvk.checkDocumentClosed() < 0 || !Rvk.getParamBool(Rvk.LIBRVK_PARAM_DOCUMENT_CLOSED))
            return exitWithCancelation(closeError);
        closedAfterFailure = true;
    } else {
        closedAfterFailure = Rvk.isParamAvailable(Rvk.LIBRVK_PARAM_DOCUMENT_CLOSED) &&
            Rvk.getParamBool(Rvk.LIBRVK_PARAM_DOCUMENT_CLOSED);
    }
    // The receipt is registered: a register that cannot name the document afterwards leaves the
    // answer empty, never a failure that would have the receipt made again.
    var document = utils.getFiscalDocumentResult();
    var result = document.isError ? undefined : document.result;
    if (closedAfterFailure) {
        result = result || {};
        result.warnings = result.warnings || {};
        result.warnings.closedAfterFailure = true;
    }
    if (state.validateMarks) {
        result = result || {};
        result.validateMarks = state.validateMarks;
    }
    return Rvk.ok(result, {shiftAutoOpened: state.shiftAutoOpened});
}

var DRY_STATUSES = ['itemDryForSale', 'itemDryReturn'];

// The online check of the positions' marking codes before the receipt opens; each accepted
// code's check flags go into its position. A rejected code fails the receipt with the code's
// own error (or "invalid marking code"), the list of results beside it; null when all pass.
function validateMarkingCodes(task, state) {
    var marked = task.items.filter(function (item) {
        return item.type === 'position' && !v.isMissing(item.imcParams);
    });
    var params = marked.map(function (item) {
        var imc = item.imcParams;
        if (DRY_STATUSES.indexOf(imc.itemEstimatedStatus) >= 0) {
            if (item.quantity !== undefined && item.quantity !== null)
                imc.itemQuantity = item.quantity;
            if (item.measurementUnit !== undefined && item.measurementUnit !== null)
                imc.itemUnits = item.measurementUnit;
        }
        return imc;
    });
    // The marks module is loaded only by the receipts that need it.
    var marks = require('rvk10_marks');
    var results = marks.executeValidateMarks({waitForResult: true, timeout: 60000, params: params});
    for (var i = 0; i < marked.length; ++i) {
        var entry = results[i];
        if (!marks.serverAccepted(entry)) {
            Rvk.cancelMarkingCodeValidation();
            Rvk.clearMarkingCodeValidationResult();
            var error = entry.driverError || {};
            return error.code ? Rvk.result(error.code, error.description, {validateMarks: results})
                              : Rvk.result(Rvk.LIBRVK_ERROR_INVALID_MARKING_CODE, undefined, {validateMarks: results});
        }
        marked[i].imcParams.itemInfoCheckResult = entry.onlineValidation.itemInfoCheckResult;
        if (entry.onlineValidation.imcType)
            marked[i].imcParams.imcType = entry.onlineValidation.imcType;
    }
    state.validateMarks = results;
    return null;
}

var RECEIPT_FORM = {
    correction: false,
    setParams: function (task, version, composites) { size.setReceiptParams(task, version, composites, true); }
};

// A receipt, or a correction of the new form: form.correction, form.validateCorrection and
// form.setParams(task, version, composites) make the difference.
function runReceipt(task, form, announcement) {
    var invalid = checkBeforeExecution(task, form, announcement);
    if (invalid)
        return invalid;
    if (!form.correction && task.checkSize === true)
        return size.executeReceiptSize(task);
    var failed = cancelOpenReceipt(true);
    if (failed)
        return failed;
    var version = items.ffdVersion();
    if (version === undefined)
        return Rvk.error();
    var state = {total: 0, marked: false, version: version};
    if (task.validateMarkingCodes === true) {
        failed = validateMarkingCodes(task, state);
        if (failed)
            return exitWithCancelation(failed);
    }
    failed = steps.operatorStep(task);
    if (failed)
        return failed;
    prePostStep(task);
    var composites = size.buildComposites(task, version);
    if (composites.failure)
        return composites.failure;
    form.setParams(task, version, composites);
    failed = openStep(state) || executeElements(task, state);
    if (failed)
        return exitWithCancelation(failed);
    if (state.marked && !form.correction)
        writeSalesNotice(task, composites);
    var total = typeof task.total === 'number' ? task.total : state.total;
    failed = settlementStep(task, total) || (!form.correction && size.executeAddInfoPayments(task, false));
    if (failed)
        return exitWithCancelation(failed);
    return closeStep(task, state);
}

function executeReceipt(task, announcement) {
    return runReceipt(task, RECEIPT_FORM, announcement);
}

exports.validate = validate;
exports.validateFields = validateFields;
exports.validateClosingParts = validateClosingParts;
exports.validatePayment = validatePayment;
exports.runReceipt = runReceipt;
exports.cancelOpenReceipt = cancelOpenReceipt;
exports.exitWithCancelation = exitWithCancelation;
exports.prePostStep = prePostStep;
exports.openStep = openStep;
exports.settlementStep = settlementStep;
exports.closeStep = closeStep;
exports.executeReceipt = executeReceipt;
