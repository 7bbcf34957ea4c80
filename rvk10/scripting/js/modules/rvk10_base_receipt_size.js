// The size of a receipt before it is registered: an estimate from the task alone (logged for
// receipts, a limit for corrections), and the check that replays the receipt on the register in
// virtual mode and answers the size the register reports.
var utils = require('rvk10_utils');
var items = require('rvk10_items');
var v = require('rvk10_validators');

var IGNORE = Rvk.IGNORE_IF_EMPTY;
var MAX_SIZE = 32768;
var VIRTUAL = 1;

function getMaxSize() {
    return MAX_SIZE;
}

function getStrSize(value) {
    return typeof value === 'string' ? value.length + 4 : 0;
}

function getByteSize(value) {
    return typeof value === 'string' ? 5 : 0;
}

// The bounds of steppedSize for a scale: 256, 4^8, ... 12^8 divided by it, worked out once
// for the scales of the estimate.
function stepBounds(scale) {
    var bounds = [];
    for (var step = 1; step <= 6; ++step)
        bounds.push(Math.pow(2 * step, 8) / scale);
    return bounds;
}

var BOUNDS_BY_100 = stepBounds(100);
var BOUNDS_BY_1 = stepBounds(1);

// 4 header bytes and one value byte for each step the number stays below.
function steppedSize(x, header, scale) {
    if (typeof x !== 'number')
        return 0;
    var bounds = scale === 100 ? BOUNDS_BY_100 : scale === 1 ? BOUNDS_BY_1 : stepBounds(scale);
    for (var i = 0; i < 6; ++i) {
        if (x < bounds[i])
            return header + i + 1;
    }
    return header;
}

// steppedSize(value, 4, 100), the estimate's most frequent size, without a call in between.
function getNumSize(value) {
    if (typeof value !== 'number')
        return 0;
    var bounds = BOUNDS_BY_100;
    for (var i = 0; i < 6; ++i) {
        if (value < bounds[i])
            return 5 + i;
    }
    return 4;
}

function getFloatNumSize(value) {
    return typeof value === 'number' ? steppedSize(value / 1000000, 7, 1) : 0;
}

function getArrOfStrSize(list) {
    if (!Array.isArray(list))
        return 0;
    var size = 0;
    for (var i = 0; i < list.length; ++i)
        size += getStrSize(list[i]);
    return size > 0 ? size + 4 : 0;
}

function sumOf(object, keys, rule) {
    var size = 0;
    if (object !== null && typeof object === 'object') {
        for (var i = 0; i < keys.length; ++i)
            size += rule(object[keys[i]]);
    }
    return size;
}

// The key lists of the estimate, made once.
var TRANSFER_TEXTS = ['name', 'address', 'vatin'];
var SUPPLIER_TEXTS = ['name', 'vatin'];
var CLIENT_TEXTS = ['emailOrPhone', 'vatin', 'name', 'birthDate', 'citizenship', 'identityDocumentCode',
                    'identityDocumentData', 'address'];
var OPERATOR_TEXTS = ['name', 'vatin'];
var COMPANY_TEXTS = ['email'];

function agentSize(info) {
    if (info === null || typeof info !== 'object')
        return 0;
    var size = 4 + (info.agents !== undefined && info.agents !== null ? 5 : 0);
    var receive = info.receivePaymentsOperator || {};
    var paying = info.payingAgent || {};
    var transfer = info.moneyTransferOperator || {};
    size += getArrOfStrSize(receive.phones);
    size += getArrOfStrSize(paying.phones) + getStrSize(paying.operation);
    size += getArrOfStrSize(transfer.phones) + sumOf(transfer, TRANSFER_TEXTS, getStrSize);
    return size;
}

function supplierSize(info) {
    if (info === null || typeof info !== 'object')
        return 0;
    return sumOf(info, SUPPLIER_TEXTS, getStrSize) + getArrOfStrSize(info.phones);
}

// The tax part of a correction position: its vat object, checked on the way.
function correctionTaxSize(item) {
    if (v.isMissing(item.vat))
        return 0;
    v.mustObject(item.vat, 'vat');
    v.within('vat', function () { v.mustString(item.vat.type, 'type'); });
    return 6 + 5;
}

function positionSize(item, forCorrection) {
    // Run for every position of every receipt: the absent fields cost no call.
    var value = item.name;
    var size = 4 + (typeof value === 'string' ? value.length + 4 : 0);
    if (typeof (value = item.price) === 'number')
        size += getNumSize(value);
    if (typeof (value = item.amount) === 'number')
        size += getNumSize(value);
    if (typeof (value = item.infoDiscountAmount) === 'number')
        size += getNumSize(value);
    if (typeof (value = item.department) === 'number')
        size += getNumSize(value);
    if (typeof (value = item.quantity) === 'number')
        size += getFloatNumSize(value);
    if (typeof item.paymentMethod === 'string')
        size += 5;
    if (typeof item.paymentObject === 'string')
        size += 5;
    var tax = item.tax;
    if (forCorrection)
        size += correctionTaxSize(item);
    else if (tax !== null && typeof tax === 'object')
        size += (typeof tax.type === 'string' ? 5 : 0) + (typeof tax.sum === 'number' ? getNumSize(tax.sum) : 0);
    if (item.agentInfo != null)
        size += agentSize(item.agentInfo);
    if (item.supplierInfo != null)
        size += supplierSize(item.supplierInfo);
    if (item.imcParams !== null && typeof item.imcParams === 'object')
        size += forCorrection ? 4 + 32 + 5 + getFloatNumSize(item.imcParams.imcModeProcessing) + 5 : 4 + 32 + 24;
    return size;
}

// The length of a tag's value kept in the register, with its header; 4 when it cannot be read.
function registerTagSize(tag) {
    var text = utils.tagText(tag);
    return text === undefined ? 4 : text.length + 4;
}

// The raw estimate of a receipt (or, forCorrection, a correction) task in bytes.
function getTaskSize(task, forCorrection) {
    var size = 118;
    if (task.electronically !== true)
        size += 5;
    size += getByteSize(task.taxationType);
    size += sumOf(task.clientInfo, CLIENT_TEXTS, getStrSize);
    var list = Array.isArray(task.items) ? task.items : [];
    if (list.length > 0)
        size += 4;
    for (var index = 0; index < list.length; ++index) {
        var item = list[index];
        if (item.type === 'userAttribute')
            size += 4 + getStrSize(item.name) + getStrSize(item.value);
        else if (item.type === 'position') {
            try {
                size += positionSize(item, forCorrection);
            } catch (e) {
                throw v.prefixed('items[' + index + ']', e);
            }
        }
    }
    size += sumOf(task.operator, OPERATOR_TEXTS, getStrSize);
    size += sumOf(task.companyInfo, COMPANY_TEXTS, getStrSize);
    if (Array.isArray(task.payments)) {
        size += 20;
        for (var k = 0; k < task.payments.length; ++k)
            size += getNumSize(task.payments[k].sum) - 4;
    }
    size += registerTagSize(1009) + registerTagSize(1187);
    return size;
}

// The estimate with an allowance of 20 % for its inaccuracy, rounded half up.
function getCorrectedTaskSize(size) {
    return Math.round(size * 5 / 4);
}

// The corrected estimate, written to the log.
function logTaskSize(task, forCorrection) {
    var size = getCorrectedTaskSize(getTaskSize(task, forCorrection));
    Rvk.logWrite('FiscalPrinter', Rvk.LIBRVK_LOG_INFO, 'Размер js задания + Δ ~' + size);
    return size;
}

// The buyer, operation and industry composite values of a receipt on format 1.2 and later:
// {buyer, operation, industry}, or {failure} when one of them cannot be formed.
function buildComposites(task, ffdVersion) {
    var composites = {industry: []};
    if (ffdVersion < Rvk.LIBRVK_FFD_1_2)
        return composites;
    var client = task.clientInfo;
    if (!v.isMissing(client)) {
        [[1227, 'name'], [1228, 'vatin'], [1243, 'birthDate'], [1244, 'citizenship'], [1245, 'identityDocumentCode'],
         [1246, 'identityDocumentData'], [1254, 'address']].forEach(function (t) {
            Rvk.setParam(t[0], client[t[1]], IGNORE);
        });
        Rvk.utilFormTlv();
        composites.buyer = Rvk.getParamByteArray(Rvk.LIBRVK_PARAM_TAG_VALUE);
    }
    var operation = task.operationInfo;
    if (!v.isMissing(operation)) {
        var at = operation.dateTime;
        if (typeof at === 'string') {
            Rvk.setParam(1273, new Date(Date.UTC(+at.substr(0, 4), +at.substr(5, 2) - 1, +at.substr(8, 2),
                                                 +at.substr(11, 2), +at.substr(14, 2), +at.substr(17, 2))));
        }
        if (operation.id !== undefined && operation.id !== null)
            Rvk.setParam(1271, operation.id);
        Rvk.setParam(1272, operation.data, IGNORE);
        if (Rvk.utilFormTlv() < 0)
            return {failure: Rvk.error()};
        composites.operation = Rvk.getParamByteArray(Rvk.LIBRVK_PARAM_TAG_VALUE);
    }
    var industry = items.industryBytes(task.industryInfo);
    if (industry === null)
        return {failure: Rvk.error()};
    composites.industry = industry;
    return composites;
}

// The buyer's tags (separate before format 1.2, else the buyer value), the operation and the
// industry values.
function setBuyerParams(task, ffdVersion, composites) {
    if (!v.isMissing(task.clientInfo)) {
        Rvk.setParam(1008, task.clientInfo.emailOrPhone, IGNORE);
        if (ffdVersion < Rvk.LIBRVK_FFD_1_2) {
            Rvk.setParam(1227, task.clientInfo.name, IGNORE);
            Rvk.setParam(1228, task.clientInfo.vatin, IGNORE);
        } else if (composites.buyer !== undefined) {
            Rvk.setParam(1256, composites.buyer, IGNORE);
        }
    }
    if (composites.operation !== undefined)
        Rvk.setParam(1270, composites.operation, IGNORE);
    composites.industry.forEach(function (bytes) { Rvk.setParam(1261, bytes); });
}

function setPlaceParams(task) {
    Rvk.setParam(1009, task.paymentsAddress, IGNORE);
    Rvk.setParam(1187, task.paymentsPlace, IGNORE);
    Rvk.setParam(1036, task.machineNumber, IGNORE);
}

// The agent sign (before format 1.2) and the agent's operator tags of a whole receipt.
function setAgentParams(task, ffdVersion) {
    var agent = task.agentInfo;
    if (v.isMissing(agent))
        return;
    if (ffdVersion < Rvk.LIBRVK_FFD_1_2 && agent.agents !== undefined && agent.agents !== null) {
        var sign = items.agentSign(agent.agents);
        if (sign > 0)
            Rvk.setParam(1057, sign);
    }
    items.setAgentOperators(agent);
}

// The receipt's own parameters before its opening; withInternet false leaves tag 1125 out.
function setReceiptParams(task, ffdVersion, composites, withInternet) {
    Rvk.setParam(Rvk.LIBRVK_PARAM_RECEIPT_TYPE, utils.RECEIPT_TYPES[task.type]);
    Rvk.setParam(Rvk.LIBRVK_PARAM_USE_VAT18, task.useVAT18, IGNORE);
    Rvk.setParam(Rvk.LIBRVK_PARAM_RECEIPT_ELECTRONICALLY, task.electronically, IGNORE);
    Rvk.setParam(Rvk.LIBRVK_PARAM_MERGE_POSITIONS, task.mergePositions, IGNORE);
    if (task.taxationType)
        Rvk.setParam(1055, utils.TAXATION_TYPES[task.taxationType], IGNORE);
    if (withInternet)
        Rvk.setParam(1125, task.internet, IGNORE);
    setBuyerParams(task, ffdVersion, composites);
    if (!v.isMissing(task.companyInfo))
        Rvk.setParam(1117, task.companyInfo.email, IGNORE);
    setPlaceParams(task);
    setAgentParams(task, ffdVersion);
    var supplier = task.supplierInfo;
    if (!v.isMissing(supplier)) {
        if (ffdVersion >= Rvk.LIBRVK_FFD_1_2)
            items.setPrintable(1226, supplier.vatin, supplier.supplierVatinPrint);
        items.setPhones(1171, supplier.phones);
    }
}

// The additional payment information, in virtual mode for the size check.
function executeAddInfoPayments(task, virtual) {
    var addInfo = task.paymentsAddInfo || [];
    for (var k = 0; k < addInfo.length; ++k) {
        Rvk.setParam(Rvk.LIBRVK_PARAM_PAYMENT_TYPE, Rvk.LIBRVK_PT_ADD_INFO);
        Rvk.setParam(Rvk.LIBRVK_PARAM_PAYMENT_SUM, addInfo[k].sum);
        Rvk.setParam(Rvk.LIBRVK_PARAM_ELECTRONICALLY_PAYMENT_METHOD, addInfo[k].paymentMethod);
        Rvk.setParam(Rvk.LIBRVK_PARAM_ELECTRONICALLY_ID, addInfo[k].electronicallyId);
        Rvk.setParam(Rvk.LIBRVK_PARAM_ELECTRONICALLY_ADD_INFO, addInfo[k].electronicallyAddInfo, IGNORE);
        if (virtual)
            Rvk.setParam(Rvk.LIBRVK_PARAM_MODE, VIRTUAL);
        if (Rvk.payment() < 0)
            return Rvk.error();
    }
    return null;
}

// The receipt size check on a validated task: the receipt's opening, positions and additional
// payment information in virtual mode, nothing printed, stored or left open.
function executeReceiptSize(task) {
    var version = items.ffdVersion();
    if (version === undefined)
        return Rvk.error();
    if (!v.isMissing(task.operator)) {
        Rvk.setParam(1021, task.operator.name);
        Rvk.setParam(1203, task.operator.vatin, IGNORE);
        Rvk.setParam(Rvk.LIBRVK_PARAM_MODE, VIRTUAL);
        if (Rvk.operatorLogin() < 0)
            return Rvk.error();
    }
    var composites = buildComposites(task, version);
    if (composites.failure)
        return composites.failure;
    setReceiptParams(task, version, composites, false);
    Rvk.setParam(Rvk.LIBRVK_PARAM_MODE, VIRTUAL);
    if (Rvk.openReceipt() < 0)
        return Rvk.error();
    for (var i = 0; i < task.items.length; ++i) {
        if (task.items[i].type !== 'position')
            continue;
        var failed = items.setPositionParams(task.items[i], version);
        if (failed)
            return failed;
        Rvk.setParam(Rvk.LIBRVK_PARAM_MODE, VIRTUAL);
        if (Rvk.registration() < 0)
            return Rvk.error();
    }
    var refused = executeAddInfoPayments(task, true);
    if (refused)
        return refused;
    return Rvk.ok({receiptSize: Rvk.getParamInt(Rvk.LIBRVK_PARAM_RECEIPT_SIZE),
                   receiptPercentageSize: Rvk.getParamInt(Rvk.LIBRVK_PARAM_RECEIPT_PERCENTAGE_SIZE)});
}

exports.getMaxSize = getMaxSize;
exports.getStrSize = getStrSize;
exports.getByteSize = getByteSize;
exports.getNumSize = getNumSize;
exports.getFloatNumSize = getFloatNumSize;
exports.getArrOfStrSize = getArrOfStrSize;
exports.getTaskSize = getTaskSize;
exports.getCorrectedTaskSize = getCorrectedTaskSize;
exports.logTaskSize = logTaskSize;
exports.buildComposites = buildComposites;
exports.setReceiptParams = setReceiptParams;
exports.setBuyerParams = setBuyerParams;
exports.setPlaceParams = setPlaceParams;
exports.setAgentParams = setAgentParams;
exports.executeAddInfoPayments = executeAddInfoPayments;
exports.executeReceiptSize = executeReceiptSize;
