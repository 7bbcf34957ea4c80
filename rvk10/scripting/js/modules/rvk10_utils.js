// Shared vocabulary of the JSON task scripts: the maps between the words of a task and the
// driver's values, the parsers of words or numbers, and the read-outs several answers share.

var FFD_VERSIONS = {'1.05': Rvk.LIBRVK_FFD_1_0_5, '1.1': Rvk.LIBRVK_FFD_1_1, '1.2': Rvk.LIBRVK_FFD_1_2};

var TAXATION_TYPES = {
    osn: Rvk.LIBRVK_TT_OSN, usnIncome: Rvk.LIBRVK_TT_USN_INCOME,
    usnIncomeOutcome: Rvk.LIBRVK_TT_USN_INCOME_OUTCOME, esn: Rvk.LIBRVK_TT_ESN, patent: Rvk.LIBRVK_TT_PATENT
};

var AGENT_TYPES = {
    bankPayingAgent: Rvk.LIBRVK_AT_BANK_PAYING_AGENT, bankPayingSubagent: Rvk.LIBRVK_AT_BANK_PAYING_SUBAGENT,
    payingAgent: Rvk.LIBRVK_AT_PAYING_AGENT, payingSubagent: Rvk.LIBRVK_AT_PAYING_SUBAGENT,
    attorney: Rvk.LIBRVK_AT_ATTORNEY, commissionAgent: Rvk.LIBRVK_AT_COMMISSION_AGENT,
    another: Rvk.LIBRVK_AT_ANOTHER
};

var TAX_TYPES = {
    none: Rvk.LIBRVK_TAX_NO,
    vat0: Rvk.LIBRVK_TAX_VAT0, '0': Rvk.LIBRVK_TAX_VAT0,
    vat10: Rvk.LIBRVK_TAX_VAT10, '10': Rvk.LIBRVK_TAX_VAT10,
    vat110: Rvk.LIBRVK_TAX_VAT110, '110': Rvk.LIBRVK_TAX_VAT110,
    vat18: Rvk.LIBRVK_TAX_VAT18, '18': Rvk.LIBRVK_TAX_VAT18,
    vat118: Rvk.LIBRVK_TAX_VAT118, '118': Rvk.LIBRVK_TAX_VAT118,
    vat20: Rvk.LIBRVK_TAX_VAT20, '20': Rvk.LIBRVK_TAX_VAT20,
    vat120: Rvk.LIBRVK_TAX_VAT120, '120': Rvk.LIBRVK_TAX_VAT120,
    vat5: Rvk.LIBRVK_TAX_VAT5, '5': Rvk.LIBRVK_TAX_VAT5,
    vat105: Rvk.LIBRVK_TAX_VAT105, '105': Rvk.LIBRVK_TAX_VAT105,
    vat7: Rvk.LIBRVK_TAX_VAT7, '7': Rvk.LIBRVK_TAX_VAT7,
    vat107: Rvk.LIBRVK_TAX_VAT107, '107': Rvk.LIBRVK_TAX_VAT107,
    vat22: Rvk.LIBRVK_TAX_VAT22, '22': Rvk.LIBRVK_TAX_VAT22,
    vat122: Rvk.LIBRVK_TAX_VAT122, '122': Rvk.LIBRVK_TAX_VAT122
};

var CORRECTION_TYPES = {
    sellCorrection: Rvk.LIBRVK_RT_SELL_CORRECTION, sellReturnCorrection: Rvk.LIBRVK_RT_SELL_RETURN_CORRECTION,
    buyCorrection: Rvk.LIBRVK_RT_BUY_CORRECTION, buyReturnCorrection: Rvk.LIBRVK_RT_BUY_RETURN_CORRECTION
};

var RECEIPT_TYPES = {
    sell: Rvk.LIBRVK_RT_SELL, sellReturn: Rvk.LIBRVK_RT_SELL_RETURN,
    buy: Rvk.LIBRVK_RT_BUY, buyReturn: Rvk.LIBRVK_RT_BUY_RETURN
};

var PAYMENT_TYPES = {
    cash: Rvk.LIBRVK_PT_CASH, electronically: Rvk.LIBRVK_PT_ELECTRONICALLY, prepaid: Rvk.LIBRVK_PT_PREPAID,
    credit: Rvk.LIBRVK_PT_CREDIT, other: Rvk.LIBRVK_PT_OTHER
};

var PAYMENT_METHODS = {
    fullPrepayment: 1, prepayment: 2, advance: 3, fullPayment: 4, partialPayment: 5, credit: 6, creditPayment: 7
};

var PAYMENT_OBJECTS = {
    commodity: 1, excise: 2, job: 3, service: 4, gamblingBet: 5, gamblingPrize: 6, lottery: 7, lotteryPrize: 8,
    intellectualActivity: 9, payment: 10, agentCommission: 11, composite: 12, pay: 12, another: 13,
    proprietaryLaw: 14, nonOperatingIncome: 15, insuranceContributions: 16, otherContributions: 16,
    merchantTax: 17, resortFee: 18, touristTax: 18, deposit: 19, consumption: 20,
    soleProprietorCPIContributions: 21, cpiContributions: 22, soleProprietorCMIContributions: 23,
    cmiContributions: 24, csiContributions: 25, casinoPayment: 26, fundsIssuance: 27,
    exciseWithoutMarking: 30, exciseWithMarking: 31, commodityWithoutMarking: 32, commodityWithMarking: 33
};

var MARKING_CODE_TYPES = {other: Rvk.LIBRVK_MCT_OTHER, egais20: Rvk.LIBRVK_MCT_EGAIS_20, egais30: Rvk.LIBRVK_MCT_EGAIS_30};

var MARKING_CODE_TYPES_1_2 = {
    auto: Rvk.LIBRVK_MCT12_AUTO, imcUnrecognized: Rvk.LIBRVK_MCT12_UNKNOWN, imcShort: Rvk.LIBRVK_MCT12_SHORT,
    imcFmVerifyCode88: Rvk.LIBRVK_MCT12_88_CHECK, imcVerifyCode44: Rvk.LIBRVK_MCT12_44_NO_CHECK,
    imcFmVerifyCode44: Rvk.LIBRVK_MCT12_44_CHECK, imcVerifyCode4: Rvk.LIBRVK_MCT12_4_NO_CHECK
};

var MARKING_ESTIMATED_STATUS = {
    itemPieceSold: Rvk.LIBRVK_MES_PIECE_SOLD, itemDryForSale: Rvk.LIBRVK_MES_DRY_FOR_SALE,
    itemPieceReturn: Rvk.LIBRVK_MES_PIECE_RETURN, itemDryReturn: Rvk.LIBRVK_MES_DRY_RETURN,
    itemPieceForSale: Rvk.LIBRVK_MES_PIECE_FOR_SALE, itemDrySold: Rvk.LIBRVK_MES_DRY_SOLD,
    itemStatusUnchanged: Rvk.LIBRVK_MES_UNCHANGED
};

var ITEM_UNITS = {
    piece: Rvk.LIBRVK_IU_PIECE, gram: Rvk.LIBRVK_IU_GRAM, kilogram: Rvk.LIBRVK_IU_KILOGRAM, ton: Rvk.LIBRVK_IU_TON,
    centimeter: Rvk.LIBRVK_IU_CENTIMETER, decimeter: Rvk.LIBRVK_IU_DECIMETER, meter: Rvk.LIBRVK_IU_METER,
    squareCentimeter: Rvk.LIBRVK_IU_SQUARE_CENTIMETER, squareDecimeter: Rvk.LIBRVK_IU_SQUARE_DECIMETER,
    squareMeter: Rvk.LIBRVK_IU_SQUARE_METER, milliliter: Rvk.LIBRVK_IU_MILLILITER, liter: Rvk.LIBRVK_IU_LITER,
    cubicMeter: Rvk.LIBRVK_IU_CUBIC_METER, kilowattHour: Rvk.LIBRVK_IU_KILOWATT_HOUR, gkal: Rvk.LIBRVK_IU_GKAL,
    day: Rvk.LIBRVK_IU_DAY, hour: Rvk.LIBRVK_IU_HOUR, minute: Rvk.LIBRVK_IU_MINUTE, second: Rvk.LIBRVK_IU_SECOND,
    kilobyte: Rvk.LIBRVK_IU_KILOBYTE, megabyte: Rvk.LIBRVK_IU_MEGABYTE, gigabyte: Rvk.LIBRVK_IU_GIGABYTE,
    terabyte: Rvk.LIBRVK_IU_TERABYTE, otherUnits: Rvk.LIBRVK_IU_OTHER
};

var MARKING_OPERATOR_ITEM_STATUS = {
    itemEstimatedStatusCorrect: Rvk.LIBRVK_OIS_ESTIMATED_STATUS_CORRECT,
    itemEstimatedStatusIncorrect: Rvk.LIBRVK_OIS_ESTIMATED_STATUS_INCORRECT,
    itemSaleStopped: Rvk.LIBRVK_OIS_SALE_STOPPED
};

var MARKING_FN_CHECK_ERROR_REASON = {
    checked: Rvk.LIBRVK_CER_CHECKED, typeIncorrect: Rvk.LIBRVK_CER_TYPE_INCORRECT, noKeys: Rvk.LIBRVK_CER_NO_KEYS,
    noGS1: Rvk.LIBRVK_CER_NO_GS1, other: Rvk.LIBRVK_CER_OTHER
};

var MARKING_OPERATOR_RESPONSE_RESULT = {
    correct: Rvk.LIBRVK_ORR_CORRECT, incorrect: Rvk.LIBRVK_ORR_INCORRECT, unrecognized: Rvk.LIBRVK_ORR_UNRECOGNIZED
};

var MARKING_MODE_CHECKING_STATUS = {
    blocked: Rvk.LIBRVK_MCS_BLOCK, noImcForCheck: Rvk.LIBRVK_MCS_NO_MARK_FOR_CHECK,
    receivedImc: Rvk.LIBRVK_MCS_MARK_RECEIVE_B1, requestedImcStatus: Rvk.LIBRVK_MCS_MARK_STATE_QUERY_B5,
    receivedImcStatus: Rvk.LIBRVK_MCS_MARK_STATE_ANSWER_B6
};

var NOTICE_FREE_MEMORY = {
    less50: Rvk.LIBRVK_NFM_LESS_50_PERCENT, '50to80': Rvk.LIBRVK_NFM_FROM_50_TO_80_PERCENT,
    '80to90': Rvk.LIBRVK_NFM_FROM_80_TO_90_PERCENT, more90: Rvk.LIBRVK_NFM_MORE_90_PERCENT,
    outOfMemory: Rvk.LIBRVK_NFM_OUT_OF_MEMORY
};

var MARK_CHECKING_STATUS_IN_CASH = {
    notExecuted: Rvk.LIBRVK_MCS_NOT_EXECUTED, executed: Rvk.LIBRVK_MCS_EXECUTED, completed: Rvk.LIBRVK_MCS_IS_OVER,
    recievedResult: Rvk.LIBRVK_MCS_RESULT_IS_RECIEVED
};

var MARK_CHECKING_TYPE_IN_CASH = {
    modeStandAlone: Rvk.LIBRVK_MCT_AUTONOMOUS, waitForResult: Rvk.LIBRVK_MCT_WAIT_FOR_RESULT,
    notWaitForResult: Rvk.LIBRVK_MCT_RESULT_NOT_WAIT, notSendToServer: Rvk.LIBRVK_MCT_QUERY_NOT_SEND,
    notFormRequest: Rvk.LIBRVK_MCT_QUERY_NOT_FORM
};

var MARK_CHECKING_STAGE_IN_CASH = {
    waitForTask: Rvk.LIBRVK_MCST_WAITING_FOR_TASK, openConnection: Rvk.LIBRVK_MCST_OPENING_CONNECTION,
    send: Rvk.LIBRVK_MCST_SENDING, waitForResult: Rvk.LIBRVK_MCST_WAITING_FOR_RESULT,
    getResult: Rvk.LIBRVK_MCST_GETTING_RESULT, decodeResult: Rvk.LIBRVK_MCST_DECODE_RESULT,
    completed: Rvk.LIBRVK_MCST_TASK_IS_OVER, waitForRepeat: Rvk.LIBRVK_MCST_WAITING_FOR_REPEAT
};

var REGISTRATION_POSITION_FORM = {
    electronicAndPrint: Rvk.LIBRVK_RPF_ELECTRONIC_AND_PRINT, onlyElectronic: Rvk.LIBRVK_RPF_ONLY_ELECTRONIC,
    onlyPrint: Rvk.LIBRVK_RPF_ONLY_PRINT
};

function pad2(n) {
    return (n < 10 ? '0' : '') + n;
}

// The register's wall-clock time (carried in the UTC fields) labelled with the offset the host's
// zone has at that wall-clock time (daylight saving as on that date, not as now).
function dateToIsoString(date) {
    var local = new Date(date.getUTCFullYear(), date.getUTCMonth(), date.getUTCDate(), date.getUTCHours(),
                         date.getUTCMinutes(), date.getUTCSeconds());
    var offset = -local.getTimezoneOffset();
    if (isNaN(offset))
        offset = -new Date().getTimezoneOffset();
    var sign = offset < 0 ? '-' : '+';
    offset = Math.abs(offset);
    return date.getUTCFullYear() + '-' + pad2(date.getUTCMonth() + 1) + '-' + pad2(date.getUTCDate()) + 'T' +
        pad2(date.getUTCHours()) + ':' + pad2(date.getUTCMinutes()) + ':' + pad2(date.getUTCSeconds()) +
        sign + pad2(Math.floor(offset / 60)) + ':' + pad2(offset % 60);
}

var NORMAL_CANCEL_ERRORS = [
    Rvk.LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT, Rvk.LIBRVK_ERROR_INVALID_MODE, Rvk.LIBRVK_ERROR_MODE_BLOCKED,
    Rvk.LIBRVK_ERROR_SHIFT_EXPIRED, Rvk.LIBRVK_ERROR_OPEN_SHIFT_REPORT_INTERRUPTED,
    Rvk.LIBRVK_ERROR_CLOSE_FN_REPORT_INTERRUPTED, Rvk.LIBRVK_ERROR_BLOCKED_BY_REPORT_INTERRUPTION,
    Rvk.LIBRVK_ERROR_OFD_EXCHANGE_REPORT_INTERRUPTED, Rvk.LIBRVK_ERROR_CLOSE_RECEIPT_INTERRUPTED,
    Rvk.LIBRVK_ERROR_REGISTRATION_REPORT_INTERRUPTED, Rvk.LIBRVK_ERROR_REPORT_INTERRUPTED
];

function isNormalCancelError(code) {
    return NORMAL_CANCEL_ERRORS.indexOf(code) >= 0;
}

var hasOwn = Object.prototype.hasOwnProperty;

// A word of the dictionary, or the number that the leading digits of the text read as.
function parseFrom(dict, value) {
    if (value == null)
        return undefined;
    var key = typeof value === 'string' ? value : String(value);
    if (hasOwn.call(dict, key))
        return dict[key];
    var number = parseInt(key, 10);
    return isNaN(number) ? undefined : number;
}

function makeDotPath(path, newSection) {
    return typeof newSection === 'string' && newSection.length > 0 ? path + '.' + newSection : path;
}

function extractKeyValue(dict, value) {
    for (var key in dict) {
        if (Object.prototype.hasOwnProperty.call(dict, key) && dict[key] === value)
            return key;
    }
    return '';
}

// The engine's own trim strips the very characters of \s (white space and line terminators),
// without trying the pattern at every position of the text.
function trim(text) {
    return String(text).trim();
}

function queryFn(type, selectors) {
    var R = Rvk;
    R.setParam(R.LIBRVK_PARAM_FN_DATA_TYPE, type);
    for (var id in selectors || {})
        R.setParam(Number(id), selectors[id]);
    return R.fnQueryData() >= 0;
}

function tagText(tag) {
    var R = Rvk;
    return queryFn(R.LIBRVK_FNDT_TAG_VALUE, makeSelector(R.LIBRVK_PARAM_TAG_NUMBER, tag))
        ? R.getParamString(R.LIBRVK_PARAM_TAG_VALUE) : undefined;
}

function makeSelector(id, value) {
    var selector = {};
    selector[id] = value;
    return selector;
}

// The document keys of the last receipt or document, the storage number, the registration
// number, the shift and the tax service's site; a failed query only leaves its keys out.
function getFiscalParams(forReceipt) {
    var params = {};
    if (queryFn(forReceipt ? Rvk.LIBRVK_FNDT_LAST_RECEIPT : Rvk.LIBRVK_FNDT_LAST_DOCUMENT)) {
        if (forReceipt)
            params.total = Rvk.getParamDouble(Rvk.LIBRVK_PARAM_RECEIPT_SUM);
        params.fiscalDocumentNumber = Rvk.getParamInt(Rvk.LIBRVK_PARAM_DOCUMENT_NUMBER);
        params.fiscalDocumentDateTime = dateToIsoString(Rvk.getParamDateTime(Rvk.LIBRVK_PARAM_DATE_TIME));
        params.fiscalDocumentSign = Rvk.getParamString(Rvk.LIBRVK_PARAM_FISCAL_SIGN);
    }
    if (queryFn(Rvk.LIBRVK_FNDT_FN_INFO))
        params.fnNumber = Rvk.getParamString(Rvk.LIBRVK_PARAM_SERIAL_NUMBER);
    var registration = tagText(1037);
    if (registration !== undefined)
        params.registrationNumber = trim(registration);
    if (queryFn(Rvk.LIBRVK_FNDT_SHIFT)) {
        params.shiftNumber = Rvk.getParamInt(Rvk.LIBRVK_PARAM_SHIFT_NUMBER);
        if (forReceipt)
            params.fiscalReceiptNumber = Rvk.getParamInt(Rvk.LIBRVK_PARAM_RECEIPT_NUMBER);
    }
    var site = tagText(1060);
    if (site !== undefined)
        params.fnsUrl = site;
    return params;
}

function getWarnings() {
    var warnings = {};
    Rvk.setParam(Rvk.LIBRVK_PARAM_DATA_TYPE, Rvk.LIBRVK_DT_STATUS);
    if (Rvk.queryData() >= 0 && !Rvk.getParamBool(Rvk.LIBRVK_PARAM_FISCAL))
        warnings.nonFiscal = true;
    if (Rvk.checkDocumentClosed() >= 0 && !Rvk.getParamBool(Rvk.LIBRVK_PARAM_DOCUMENT_PRINTED))
        warnings.notPrinted = true;
    return warnings;
}

function errorPart(code, text) {
    return {code: Rvk.getParamInt(code), description: Rvk.getParamString(text)};
}

// The exchange error object read after its query, with the data operator's ("ofd") or the
// marking system's ("ism") error.
function exchangeErrors(system) {
    var errors = {
        fnCommandCode: Rvk.getParamInt(Rvk.LIBRVK_PARAM_COMMAND_CODE),
        documentNumber: Rvk.getParamInt(Rvk.LIBRVK_PARAM_DOCUMENT_NUMBER),
        fn: errorPart(Rvk.LIBRVK_PARAM_FN_ERROR, Rvk.LIBRVK_PARAM_FN_ERROR_TEXT),
        network: errorPart(Rvk.LIBRVK_PARAM_NETWORK_ERROR, Rvk.LIBRVK_PARAM_NETWORK_ERROR_TEXT)
    };
    errors[system] = system === 'ism' ? errorPart(Rvk.LIBRVK_PARAM_ISM_ERROR, Rvk.LIBRVK_PARAM_ISM_ERROR_TEXT)
                                      : errorPart(Rvk.LIBRVK_PARAM_OFD_ERROR, Rvk.LIBRVK_PARAM_OFD_ERROR_TEXT);
    errors.lastSuccessConnectionDateTime = dateToIsoString(Rvk.getParamDateTime(Rvk.LIBRVK_PARAM_DATE_TIME));
    return errors;
}

function getOfdExchangeErrors() {
    return queryFn(Rvk.LIBRVK_FNDT_ERRORS) ? exchangeErrors('ofd') : {};
}

// The fiscal result of the last document, or of the document with the given number.
function getFiscalDocumentResult(number, recovery) {
    var R = Rvk;
    var warnings = {};
    if (recovery !== undefined)
        warnings.recovered = recovery;
    R.setParam(R.LIBRVK_PARAM_DATA_TYPE, R.LIBRVK_DT_STATUS);
    var nonFiscal = R.queryData() >= 0 && !R.getParamBool(R.LIBRVK_PARAM_FISCAL);
    if (nonFiscal)
        warnings.nonFiscal = true;
    if (!queryFn(R.LIBRVK_FNDT_LAST_DOCUMENT))
        return nonFiscal ? R.ok({fiscalParams: {}, warnings: warnings}) : R.error();
    var last = R.getParamInt(R.LIBRVK_PARAM_DOCUMENT_NUMBER);
    if (number === undefined || number < 0 || number === last)
        number = last;
    else if (last < number)
        return R.result(R.LIBRVK_ERROR_FN_NO_MORE_DATA);
    var params = {fiscalDocumentNumber: number};
    if (queryFn(R.LIBRVK_FNDT_FN_INFO))
        params.fnNumber = R.getParamString(R.LIBRVK_PARAM_SERIAL_NUMBER);
    var registration = tagText(1037);
    if (registration !== undefined)
        params.registrationNumber = trim(registration);
    var site = tagText(1060);
    if (site !== undefined)
        params.fnsUrl = site;
    var kind = 'other';
    if (queryFn(R.LIBRVK_FNDT_DOCUMENT_BY_NUMBER, makeSelector(R.LIBRVK_PARAM_DOCUMENT_NUMBER, number))) {
        params.fiscalDocumentNumber = R.getParamInt(R.LIBRVK_PARAM_DOCUMENT_NUMBER);
        params.fiscalDocumentDateTime = dateToIsoString(R.getParamDateTime(R.LIBRVK_PARAM_DATE_TIME));
        params.fiscalDocumentSign = R.getParamString(R.LIBRVK_PARAM_FISCAL_SIGN);
        var type = R.getParamInt(R.LIBRVK_PARAM_FN_DOCUMENT_TYPE);
        if (type === R.LIBRVK_FN_DOC_RECEIPT || type === R.LIBRVK_FN_DOC_BSO ||
                type === R.LIBRVK_FN_DOC_CORRECTION || type === R.LIBRVK_FN_DOC_BSO_CORRECTION) {
            kind = 'receipt';
            params.total = R.getParamDouble(1020);
        } else if (type === R.LIBRVK_FN_DOC_CLOSE_SHIFT) {
            kind = 'closeShift';
        } else if (type === R.LIBRVK_FN_DOC_EXCHANGE_STATUS) {
            kind = 'exchangeStatus';
        }
    }
    var answer = {fiscalParams: params, warnings: warnings};
    if (number === last) {
        if (R.checkDocumentClosed() >= 0 && !R.getParamBool(R.LIBRVK_PARAM_DOCUMENT_PRINTED))
            warnings.notPrinted = true;
        if (queryFn(R.LIBRVK_FNDT_SHIFT)) {
            params.shiftNumber = R.getParamInt(R.LIBRVK_PARAM_SHIFT_NUMBER);
            if (kind === 'receipt')
                params.fiscalReceiptNumber = R.getParamInt(R.LIBRVK_PARAM_RECEIPT_NUMBER);
            if (kind === 'closeShift')
                params.receiptsCount = R.getParamInt(R.LIBRVK_PARAM_RECEIPT_NUMBER);
        }
        if (kind === 'exchangeStatus' && queryFn(R.LIBRVK_FNDT_OFD_EXCHANGE_STATUS)) {
            answer.status = {
                notSentCount: R.getParamInt(R.LIBRVK_PARAM_DOCUMENTS_COUNT),
                notSentFirstDocDateTime: dateToIsoString(R.getParamDateTime(R.LIBRVK_PARAM_DATE_TIME)),
                notSentFirstDocNumber: R.getParamInt(R.LIBRVK_PARAM_DOCUMENT_NUMBER)
            };
            answer.errors = getOfdExchangeErrors();
        }
    } else {
        params.shiftNumber = 0;
        if (kind === 'receipt')
            params.fiscalReceiptNumber = 0;
        if (kind === 'closeShift')
            params.receiptsCount = 0;
        if (kind === 'exchangeStatus')
            answer.status = {notSentCount: 0, notSentFirstDocNumber: 0,
                             notSentFirstDocDateTime: dateToIsoString(new Date(0))};
        readDocumentTags(number, params, answer.status || {});
        if (kind === 'exchangeStatus')
            answer.errors = getOfdExchangeErrors();
    }
    if (kind === 'exchangeStatus') {
        [['fnTotals', getFnTotals], ['fnQuantityCounters', getFnQuantityCounters],
         ['fnUnsentDocsCounters', getFnUnsentDocsCounters]].forEach(function (counter) {
            var value = counter[1]();
            if (value !== null)
                params[counter[0]] = value;
        });
    }
    return R.ok(answer);
}

// The read identifier of records just begun.
function recordsId() {
    return Rvk.getParamString(Rvk.LIBRVK_PARAM_RECORDS_ID);
}

// Calls each(record) for every record of a read begun before, then ends the read.
function eachRecord(id, each) {
    for (;;) {
        Rvk.setParam(Rvk.LIBRVK_PARAM_RECORDS_ID, id);
        if (Rvk.readNextRecord() !== 0)
            break;
        each();
    }
    Rvk.setParam(Rvk.LIBRVK_PARAM_RECORDS_ID, id);
    Rvk.endReadRecords();
}

var DOCUMENT_TAG_KEYS = {1038: 'shiftNumber', 1042: 'fiscalReceiptNumber', 1118: 'receiptsCount'};

// The shift, receipt and exchange values of an older document, from its stored tags: up to three
// attempts, the next one after a pause when the storage was busy.
function readDocumentTags(number, params, status) {
    for (var attempt = 0; attempt < 3; ++attempt) {
        Rvk.setParam(Rvk.LIBRVK_PARAM_RECORDS_TYPE, Rvk.LIBRVK_RT_FN_DOCUMENT_TLVS);
        Rvk.setParam(Rvk.LIBRVK_PARAM_DOCUMENT_NUMBER, number);
        if (Rvk.beginReadRecords() < 0) {
            if (Rvk.errorCode() === Rvk.LIBRVK_ERROR_FN_QUERY_INTERRUPTED)
                sleep(300);
            continue;
        }
        eachRecord(recordsId(), function () {
            var tag = Rvk.getParamInt(Rvk.LIBRVK_PARAM_TAG_NUMBER);
            if (Object.prototype.hasOwnProperty.call(DOCUMENT_TAG_KEYS, tag))
                params[DOCUMENT_TAG_KEYS[tag]] = Rvk.getParamInt(Rvk.LIBRVK_PARAM_TAG_VALUE);
            else if (tag === 1097)
                status.notSentCount = Rvk.getParamInt(Rvk.LIBRVK_PARAM_TAG_VALUE) + 1;
            else if (tag === 1116)
                status.notSentFirstDocNumber = Rvk.getParamInt(Rvk.LIBRVK_PARAM_TAG_VALUE);
            else if (tag === 1098)
                status.notSentFirstDocDateTime = dateToIsoString(Rvk.getParamDateTime(Rvk.LIBRVK_PARAM_TAG_VALUE));
        });
        return;
    }
}

// Whether the register's format is 1.1 or later; the counters below exist only there.
function countersKept() {
    return queryFn(Rvk.LIBRVK_FNDT_FFD_VERSIONS) &&
        Rvk.getParamInt(Rvk.LIBRVK_PARAM_DEVICE_FFD_VERSION) >= Rvk.LIBRVK_FFD_1_1;
}

var TOTALS_KEYS = [['receipts', Rvk.LIBRVK_PARAM_RECEIPTS_COUNT, true], ['corrections', Rvk.LIBRVK_PARAM_CORRECTIONS_COUNT, true],
                   ['receiptsSum', Rvk.LIBRVK_PARAM_RECEIPTS_SUM], ['correctionsSum', Rvk.LIBRVK_PARAM_CORRECTIONS_SUM],
                   ['cashSum', Rvk.LIBRVK_PARAM_PAYMENTS_SUM_CASH], ['noncashSum', Rvk.LIBRVK_PARAM_PAYMENTS_SUM_ELECTRONICALLY],
                   ['prepaidSum', Rvk.LIBRVK_PARAM_PAYMENTS_SUM_PREPAID], ['creditSum', Rvk.LIBRVK_PARAM_PAYMENTS_SUM_CREDIT],
                   ['barterSum', Rvk.LIBRVK_PARAM_PAYMENTS_SUM_OTHER], ['vat20Sum', Rvk.LIBRVK_PARAM_TAXES_SUM_VAT20],
                   ['vat10Sum', Rvk.LIBRVK_PARAM_TAXES_SUM_VAT10], ['vat120Sum', Rvk.LIBRVK_PARAM_TAXES_SUM_VAT120],
                   ['vat110Sum', Rvk.LIBRVK_PARAM_TAXES_SUM_VAT110], ['vat0Sum', Rvk.LIBRVK_PARAM_TAXES_SUM_VAT0],
                   ['vatNoSum', Rvk.LIBRVK_PARAM_TAXES_SUM_NO]];

function receiptTypeName(type) {
    return extractKeyValue(RECEIPT_TYPES, type);
}

// The storage's totals by receipt type: of the shift when it is open, else the non-nullable ones.
function getFnTotals() {
    if (!countersKept())
        return null;
    Rvk.setParam(Rvk.LIBRVK_PARAM_DATA_TYPE, Rvk.LIBRVK_DT_SHIFT_STATE);
    if (Rvk.queryData() < 0)
        return Rvk.error();
    var opened = Rvk.getParamInt(Rvk.LIBRVK_PARAM_SHIFT_STATE) === Rvk.LIBRVK_SS_OPENED;
    var totals = {};
    Object.keys(RECEIPT_TYPES).forEach(function (name) {
        Rvk.setParam(Rvk.LIBRVK_PARAM_RECEIPT_TYPE, RECEIPT_TYPES[name]);
        queryFn(Rvk.LIBRVK_FNDT_TOTALS, makeSelector(Rvk.LIBRVK_PARAM_FN_COUNTERS_TYPE,
                                                     opened ? Rvk.LIBRVK_FNCT_SHIFT : Rvk.LIBRVK_FNCT_NON_NULLABLE));
        var counters = totals[name] = {};
        TOTALS_KEYS.forEach(function (key) {
            counters[key[0]] = key[2] ? Rvk.getParamInt(key[1]) : Rvk.getParamDouble(key[1]);
        });
    });
    return totals;
}

// Counters read as records, one per receipt type; null below format 1.1.
function recordCounters(recordsType, read) {
    if (!countersKept())
        return null;
    Rvk.setParam(Rvk.LIBRVK_PARAM_RECORDS_TYPE, recordsType);
    if (recordsType === Rvk.LIBRVK_RT_FN_QUANTITY_COUNTERS)
        Rvk.setParam(Rvk.LIBRVK_PARAM_FN_COUNTERS_TYPE, Rvk.LIBRVK_FNCT_NON_NULLABLE);
    if (Rvk.beginReadRecords() < 0)
        return Rvk.error();
    var counters = {countAll: Rvk.getParamInt(Rvk.LIBRVK_PARAM_RECEIPTS_COUNT)};
    if (recordsType === Rvk.LIBRVK_RT_FN_QUANTITY_COUNTERS)
        counters.shiftNumber = Rvk.getParamInt(Rvk.LIBRVK_PARAM_SHIFT_NUMBER);
    eachRecord(recordsId(), function () {
        var name = receiptTypeName(Rvk.getParamInt(Rvk.LIBRVK_PARAM_RECEIPT_TYPE));
        if (name !== '')
            counters[name] = read();
    });
    return counters;
}

function getFnQuantityCounters() {
    return recordCounters(Rvk.LIBRVK_RT_FN_QUANTITY_COUNTERS, function () {
        return {count: Rvk.getParamInt(Rvk.LIBRVK_PARAM_RECEIPTS_COUNT),
                corrections: Rvk.getParamInt(Rvk.LIBRVK_PARAM_CORRECTIONS_COUNT)};
    });
}

function getFnUnsentDocsCounters() {
    return recordCounters(Rvk.LIBRVK_RT_FN_UNSENT_DOCS_COUNTERS, function () {
        return {count: Rvk.getParamInt(Rvk.LIBRVK_PARAM_RECEIPTS_COUNT),
                sum: Rvk.getParamDouble(Rvk.LIBRVK_PARAM_RECEIPTS_SUM)};
    });
}

var MARKING_ERROR_NAMES = {};
[[Rvk.LIBRVK_ERROR_MARKING_CODE_VALIDATION_IN_PROGRESS, 'imcCheckIsRun'], [Rvk.LIBRVK_ERROR_OFD_EXCHANGE, 'serverNoConnect'],
 [Rvk.LIBRVK_ERROR_MARKING_CODE_VALIDATION_CANCELED, 'imcCheckBreak'], [Rvk.LIBRVK_ERROR_INVALID_STATE, 'imcCheckWrongState'],
 [Rvk.LIBRVK_ERROR_MARK_CHECK_TIMEOUT_EXPIRED, 'responseTimeout'],
 [Rvk.LIBRVK_ERROR_NO_MARKING_CODE_IN_TABLE, 'noImcInTable']].forEach(function (pair) {
    MARKING_ERROR_NAMES[pair[0]] = pair[1];
});

// The marking error object: the given code and description, else the driver's last error, with
// the marking errors' names.
function driverErrorObject(code, description) {
    var object = {};
    if (code !== undefined && code !== null) {
        object.code = code;
        if (description !== undefined && description !== null)
            object.description = description;
    } else {
        object.code = Rvk.errorCode();
        object.description = Rvk.errorDescription();
    }
    if (Object.prototype.hasOwnProperty.call(MARKING_ERROR_NAMES, object.code))
        object.error = MARKING_ERROR_NAMES[object.code];
    return object;
}

// The marking error object of a server that did not answer in time.
function markTimeoutError() {
    return driverErrorObject(Rvk.LIBRVK_ERROR_MARK_CHECK_TIMEOUT_EXPIRED, 'Превышен таймаут ожидания ответа от сервера');
}

exports.FFD_VERSIONS = FFD_VERSIONS;
exports.TAXATION_TYPES = TAXATION_TYPES;
exports.AGENT_TYPES = AGENT_TYPES;
exports.TAX_TYPES = TAX_TYPES;
exports.CORRECTION_TYPES = CORRECTION_TYPES;
exports.RECEIPT_TYPES = RECEIPT_TYPES;
exports.PAYMENT_TYPES = PAYMENT_TYPES;
exports.PAYMENT_METHODS = PAYMENT_METHODS;
exports.PAYMENT_OBJECTS = PAYMENT_OBJECTS;
exports.MARKING_CODE_TYPES = MARKING_CODE_TYPES;
exports.MARKING_CODE_TYPES_1_2 = MARKING_CODE_TYPES_1_2;
exports.MARKING_ESTIMATED_STATUS = MARKING_ESTIMATED_STATUS;
exports.ITEM_UNITS = ITEM_UNITS;
exports.MARKING_OPERATOR_ITEM_STATUS = MARKING_OPERATOR_ITEM_STATUS;
exports.MARKING_FN_CHECK_ERROR_REASON = MARKING_FN_CHECK_ERROR_REASON;
exports.MARKING_OPERATOR_RESPONSE_RESULT = MARKING_OPERATOR_RESPONSE_RESULT;
exports.MARKING_MODE_CHECKING_STATUS = MARKING_MODE_CHECKING_STATUS;
exports.NOTICE_FREE_MEMORY = NOTICE_FREE_MEMORY;
exports.MARK_CHECKING_STATUS_IN_CASH = MARK_CHECKING_STATUS_IN_CASH;
exports.MARK_CHECKING_TYPE_IN_CASH = MARK_CHECKING_TYPE_IN_CASH;
exports.MARK_CHECKING_STAGE_IN_CASH = MARK_CHECKING_STAGE_IN_CASH;
exports.REGISTRATION_POSITION_FORM = REGISTRATION_POSITION_FORM;
exports.dateToIsoString = dateToIsoString;
exports.isNormalCancelError = isNormalCancelError;
exports.getFiscalParams = getFiscalParams;
exports.getWarnings = getWarnings;
exports.getOfdExchangeErrors = getOfdExchangeErrors;
exports.exchangeErrors = exchangeErrors;
exports.getFiscalDocumentResult = getFiscalDocumentResult;
exports.getFnTotals = getFnTotals;
exports.getFnQuantityCounters = getFnQuantityCounters;
exports.getFnUnsentDocsCounters = getFnUnsentDocsCounters;
exports.eachRecord = eachRecord;
exports.makeDotPath = makeDotPath;
exports.extractKeyValue = extractKeyValue;
exports.tagText = tagText;
exports.driverErrorObject = driverErrorObject;
exports.markTimeoutError = markTimeoutError;
exports.parseTaxType = function (v) { return parseFrom(TAX_TYPES, v); };
exports.parsePaymentType = function (v) { return parseFrom(PAYMENT_TYPES, v); };
exports.parsePaymentMethod = function (v) { return parseFrom(PAYMENT_METHODS, v); };
exports.parsePaymentObject = function (v) { return parseFrom(PAYMENT_OBJECTS, v); };
exports.parseMarkingCodeType = function (v) { return parseFrom(MARKING_CODE_TYPES, v); };
exports.parseMarkingCodeTypeFfd_1_2 = function (v) { return parseFrom(MARKING_CODE_TYPES_1_2, v); };
exports.parseMarkingEstimatedStatus = function (v) { return parseFrom(MARKING_ESTIMATED_STATUS, v); };
exports.parseItemUnits = function (v) { return parseFrom(ITEM_UNITS, v); };
