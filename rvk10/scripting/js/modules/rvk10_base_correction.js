// The correction receipts: the new form (format 1.1 and later, or a task with items) is the
// receipt flow with the correction basis added; the old form (sale and purchase corrections
// below format 1.1 without items) is a total, taxes and payments only.
var utils = require('rvk10_utils');
var items = require('rvk10_items');
var v = require('rvk10_validators');
var receipt = require('rvk10_base_receipt');
var size = require('rvk10_base_receipt_size');
var steps = require('rvk10_tasks');

var IGNORE = Rvk.IGNORE_IF_EMPTY;
var DATE = /^\d{4}.\d{2}.\d{2}$/;
var CORRECTION_KINDS = {self: 0, instruction: 1};

function validateBasis(task) {
    v.mustStringOrMissingValues(task.correctionType, 'correctionType', Object.keys(CORRECTION_KINDS));
    v.mustStringsOrMissing(task, ['correctionBaseName', 'correctionBaseNumber', 'correctionBaseDate']);
    if (typeof task.correctionBaseDate === 'string' && !DATE.test(task.correctionBaseDate))
        throw v.InvalidJsonValueError('correctionBaseDate', task.correctionBaseDate);
}

// The correction basis value (tags 1177, 1178, 1179); the forming call's result is ignored.
function basisBytes(task) {
    Rvk.setParam(1177, task.correctionBaseName, IGNORE);
    var date = task.correctionBaseDate;
    if (typeof date === 'string' && date !== '')
        Rvk.setParam(1178, new Date(Date.UTC(+date.substr(0, 4), +date.substr(5, 2) - 1, +date.substr(8, 2))));
    Rvk.setParam(1179, task.correctionBaseNumber, IGNORE);
    Rvk.utilFormTlv();
    return Rvk.getParamByteArray(Rvk.LIBRVK_PARAM_TAG_VALUE);
}

function setKindAndBasis(task, basis) {
    if (Object.prototype.hasOwnProperty.call(CORRECTION_KINDS, task.correctionType))
        Rvk.setParam(1173, CORRECTION_KINDS[task.correctionType]);
    Rvk.setParam(1174, basis, IGNORE);
}

var NEW_FORM = {
    correction: true,
    validateCorrection: validateBasis,
    setParams: function (task, version, composites) {
        var basis = basisBytes(task);
        Rvk.setParam(Rvk.LIBRVK_PARAM_RECEIPT_TYPE, utils.CORRECTION_TYPES[task.type]);
        Rvk.setParam(Rvk.LIBRVK_PARAM_RECEIPT_ELECTRONICALLY, task.electronically, IGNORE);
        Rvk.setParam(Rvk.LIBRVK_PARAM_MERGE_POSITIONS, task.mergePositions, IGNORE);
        setKindAndBasis(task, basis);
        if (task.taxationType)
            Rvk.setParam(1055, utils.TAXATION_TYPES[task.taxationType], IGNORE);
        Rvk.setParam(1125, task.internet, IGNORE);
        size.setBuyerParams(task, version, composites);
        size.setPlaceParams(task);
        size.setAgentParams(task, version);
        if (!v.isMissing(task.supplierInfo))
            items.setPhones(1171, task.supplierInfo.phones);
    }
};

function validateNewCorrection(task, announcement) {
    return receipt.validate(task, NEW_FORM, announcement);
}

function executeNewCorrection(task, announcement) {
    return receipt.runReceipt(task, NEW_FORM, announcement);
}

function validateOldFields(task) {
    v.validateOperator(task.operator);
    validateBasis(task);
    v.mustStringOrMissing(task.machineNumber, 'machineNumber');
    v.mustBooleanOrMissing(task.electronically, 'electronically');
    v.mustBooleanOrMissing(task.mergePositions, 'mergePositions');
    v.mustStringOrMissingValues(task.taxationType, 'taxationType', Object.keys(utils.TAXATION_TYPES));
    v.mustArray(task.payments, 'payments');
    v.eachElement(task.payments, 'payments', receipt.validatePayment);
    receipt.validateClosingParts(task);
}

function validateOldCorrection(task) {
    return v.check(task, validateOldFields) || Rvk.ok();
}

function executeOldCorrection(task) {
    var failed = v.check(task, validateOldFields) || receipt.cancelOpenReceipt(false) || steps.operatorStep(task);
    if (failed)
        return failed;
    receipt.prePostStep(task);
    var basis = basisBytes(task);
    Rvk.setParam(Rvk.LIBRVK_PARAM_RECEIPT_TYPE, utils.CORRECTION_TYPES[task.type]);
    Rvk.setParam(1036, task.machineNumber, IGNORE);
    Rvk.setParam(Rvk.LIBRVK_PARAM_USE_VAT18, task.useVAT18, IGNORE);
    Rvk.setParam(Rvk.LIBRVK_PARAM_RECEIPT_ELECTRONICALLY, task.electronically, IGNORE);
    Rvk.setParam(Rvk.LIBRVK_PARAM_MERGE_POSITIONS, task.mergePositions, IGNORE);
    if (task.taxationType)
        Rvk.setParam(1055, utils.TAXATION_TYPES[task.taxationType], IGNORE);
    setKindAndBasis(task, basis);
    if (task.clientInfo !== null && typeof task.clientInfo === 'object') {
        Rvk.setParam(1008, task.clientInfo.emailOrPhone, IGNORE);
        Rvk.setParam(1227, task.clientInfo.name, IGNORE);
        Rvk.setParam(1228, task.clientInfo.vatin, IGNORE);
    }
    var state = {};
    var total = 0;
    task.payments.forEach(function (p) { total += p.sum; });
    failed = receipt.openStep(state) || receipt.settlementStep(task, total, false);
    if (failed)
        return receipt.exitWithCancelation(failed);
    return receipt.closeStep(task, state);
}

// The entry of a correction task script: sale and purchase corrections below format 1.1
// without items take the old form, return corrections there are refused.
function correctionEntry(oldForm, newForm, returnCorrection) {
    // announcement: the engine's number of the task (see the receipt's validate).
    return function (task, announcement) {
        var version = items.ffdVersion();
        if (version === undefined)
            return Rvk.error();
        if (version < Rvk.LIBRVK_FFD_1_1) {
            if (returnCorrection)
                return Rvk.result(Rvk.LIBRVK_ERROR_INVALID_RECEIPT_TYPE);
            if (task === null || typeof task !== 'object' || v.isMissing(task.items))
                return oldForm(task);
        }
        return newForm(task, announcement);
    };
}

exports.validateNewCorrection = validateNewCorrection;
exports.executeNewCorrection = executeNewCorrection;
exports.validateOldCorrection = validateOldCorrection;
exports.executeOldCorrection = executeOldCorrection;
exports.correctionEntry = correctionEntry;
