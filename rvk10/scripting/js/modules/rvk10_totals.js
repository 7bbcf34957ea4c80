// The register's counters by receipt type and payment type: the shift's totals and the
// non-nullable totals. A counter the register does not keep leaves only its key out.
var utils = require('rvk10_utils');
var steps = require('rvk10_tasks');

var RECEIPT_NAMES = Object.keys(utils.RECEIPT_TYPES);
var PAYMENT_NAMES = Object.keys(utils.PAYMENT_TYPES);
var COMMON_TOLERATED = [Rvk.LIBRVK_ERROR_NOT_SUPPORTED, Rvk.LIBRVK_ERROR_INVALID_RECEIPT_TYPE,
                        Rvk.LIBRVK_ERROR_INVALID_SCRIPT_NUMBER, Rvk.LIBRVK_ERROR_SCRIPTS_FAULT];

// Sets key to the number a query reads, unless the register does not keep it.
function putCounter(object, key, dataType, selectors, param, tolerated) {
    var value = steps.tolerantQuery(function () { return steps.queryDevice(dataType, selectors); },
                                    function () { return Rvk.getParamDouble(param); }, tolerated);
    if (value !== undefined)
        object[key] = value;
}

// The payment names: the five of the library, then the register's own payment types.
function paymentNames() {
    Rvk.readModelFlags();
    var names = PAYMENT_NAMES.map(function (name) { return [name, utils.PAYMENT_TYPES[name]]; });
    var count = Rvk.getParamInt(Rvk.LIBRVK_PARAM_CAP_PAYMENTS_COUNT);
    for (var type = Rvk.LIBRVK_PT_OTHER + 1; type < count; ++type)
        names.push(['userPaymentType-' + type, type]);
    return names;
}

function paymentSums(receiptType, dataType, names, tolerated) {
    var payments = {};
    names.forEach(function (name) {
        putCounter(payments, name[0], dataType, [[Rvk.LIBRVK_PARAM_RECEIPT_TYPE, receiptType],
                                                 [Rvk.LIBRVK_PARAM_PAYMENT_TYPE, name[1]]], Rvk.LIBRVK_PARAM_SUM, tolerated);
    });
    return payments;
}

// Runs build() and answers {key: its object}, or the first failure that is not tolerated.
function answer(key, build) {
    var object;
    try {
        object = build();
    } catch (e) {
        if (e !== null && typeof e === 'object' && e.failure)
            return e.failure;
        throw e;
    }
    Rvk.resetError();
    var result = {};
    result[key] = object;
    return Rvk.ok(result);
}

function shiftTotals() {
    var tolerated = COMMON_TOLERATED.concat([Rvk.LIBRVK_ERROR_INVALID_PAYMENT_TYPE]);
    return answer('shiftTotals', function () {
        var names = paymentNames();
        var totals = {receipts: {}, income: {}, outcome: {}, cashDrawer: {}};
        RECEIPT_NAMES.forEach(function (name) {
            var type = utils.RECEIPT_TYPES[name];
            var receipt = totals.receipts[name] = {};
            var selector = [[Rvk.LIBRVK_PARAM_RECEIPT_TYPE, type]];
            putCounter(receipt, 'count', Rvk.LIBRVK_DT_RECEIPT_COUNT, selector, Rvk.LIBRVK_PARAM_DOCUMENTS_COUNT, tolerated);
            putCounter(receipt, 'sum', Rvk.LIBRVK_DT_SHIFT_TOTALS, selector, Rvk.LIBRVK_PARAM_SUM, tolerated);
            receipt.payments = paymentSums(type, Rvk.LIBRVK_DT_PAYMENT_SUM, names, tolerated);
        });
        putCounter(totals.income, 'sum', Rvk.LIBRVK_DT_CASHIN_SUM, [], Rvk.LIBRVK_PARAM_SUM, tolerated);
        putCounter(totals.income, 'count', Rvk.LIBRVK_DT_CASHIN_COUNT, [], Rvk.LIBRVK_PARAM_DOCUMENTS_COUNT, tolerated);
        putCounter(totals.outcome, 'sum', Rvk.LIBRVK_DT_CASHOUT_SUM, [], Rvk.LIBRVK_PARAM_SUM, tolerated);
        putCounter(totals.outcome, 'count', Rvk.LIBRVK_DT_CASHOUT_COUNT, [], Rvk.LIBRVK_PARAM_DOCUMENTS_COUNT, tolerated);
        putCounter(totals.cashDrawer, 'sum', Rvk.LIBRVK_DT_CASH_SUM, [], Rvk.LIBRVK_PARAM_SUM, tolerated);
        putCounter(totals, 'shiftNumber', Rvk.LIBRVK_DT_SHIFT_STATE, [], Rvk.LIBRVK_PARAM_SHIFT_NUMBER, tolerated);
        return totals;
    });
}

function overallTotals() {
    return answer('overallTotals', function () {
        var names = paymentNames();
        var receipts = {};
        RECEIPT_NAMES.forEach(function (name) {
            var type = utils.RECEIPT_TYPES[name];
            var receipt = receipts[name] = {};
            putCounter(receipt, 'sum', Rvk.LIBRVK_DT_NON_NULLABLE_SUM, [[Rvk.LIBRVK_PARAM_RECEIPT_TYPE, type]],
                       Rvk.LIBRVK_PARAM_SUM, COMMON_TOLERATED);
            var payments = paymentSums(type, Rvk.LIBRVK_DT_NON_NULLABLE_SUM_BY_PAYMENTS, names, COMMON_TOLERATED);
            if (Object.keys(payments).length > 0)
                receipt.payments = payments;
        });
        return {receipts: receipts};
    });
}

exports.shiftTotals = shiftTotals;
exports.overallTotals = overallTotals;
