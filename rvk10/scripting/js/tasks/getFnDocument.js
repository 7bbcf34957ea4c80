// One document of the fiscal storage with all its tags (or, where the storage keeps no tag
// data for it, the short form of its main values), optionally with the raw tag data.
var utils = require('rvk10_utils');
var v = require('rvk10_validators');
var steps = require('rvk10_tasks');

var RECEIPT_LIKE = [Rvk.LIBRVK_FN_DOC_RECEIPT, Rvk.LIBRVK_FN_DOC_CORRECTION, Rvk.LIBRVK_FN_DOC_BSO,
                    Rvk.LIBRVK_FN_DOC_BSO_CORRECTION];
var DOCUMENT_NAMES = {};
[[Rvk.LIBRVK_FN_DOC_REGISTRATION, 'registration'], [Rvk.LIBRVK_FN_DOC_REREGISTRATION, 'changeRegistrationParameters'],
 [Rvk.LIBRVK_FN_DOC_CLOSE_FN, 'closeArchive'], [Rvk.LIBRVK_FN_DOC_EXCHANGE_STATUS, 'ofdExchangeStatus'],
 [Rvk.LIBRVK_FN_DOC_OPEN_SHIFT, 'openShift'], [Rvk.LIBRVK_FN_DOC_CLOSE_SHIFT, 'closeShift'],
 [Rvk.LIBRVK_FN_DOC_RECEIPT, 'receipt'], [Rvk.LIBRVK_FN_DOC_CORRECTION, 'receiptCorrection'],
 [Rvk.LIBRVK_FN_DOC_BSO, 'bso'], [Rvk.LIBRVK_FN_DOC_BSO_CORRECTION, 'bsoCorrection']].forEach(function (pair) {
    DOCUMENT_NAMES[pair[0]] = pair[1];
});

function checks(task) {
    v.mustNumber(task.fiscalDocumentNumber, 'fiscalDocumentNumber');
    v.mustBooleanOrMissing(task.withRawData, 'withRawData');
}

var validateTask = steps.validator(checks);

function hex(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; ++i)
        text += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16).toUpperCase();
    return text;
}

function trimmed(id) {
    return Rvk.getParamString(id).replace(/^\s+|\s+$/g, '');
}

// The value of the current record by its tag type; undefined for a type without a value.
function recordValue(type, bytes) {
    var T = Rvk;
    if ([T.LIBRVK_TAG_TYPE_BITS, T.LIBRVK_TAG_TYPE_BYTE, T.LIBRVK_TAG_TYPE_UINT_16, T.LIBRVK_TAG_TYPE_UINT_32].indexOf(type) >= 0)
        return Rvk.getParamInt(Rvk.LIBRVK_PARAM_TAG_VALUE);
    if (type === T.LIBRVK_TAG_TYPE_VLN || type === T.LIBRVK_TAG_TYPE_FVLN)
        return Rvk.getParamDouble(Rvk.LIBRVK_PARAM_TAG_VALUE);
    if (type === T.LIBRVK_TAG_TYPE_BOOL)
        return Rvk.getParamBool(Rvk.LIBRVK_PARAM_TAG_VALUE);
    if (type === T.LIBRVK_TAG_TYPE_ARRAY)
        return hex(bytes);
    if (type === T.LIBRVK_TAG_TYPE_STRING)
        return trimmed(Rvk.LIBRVK_PARAM_TAG_VALUE);
    if (type === T.LIBRVK_TAG_TYPE_UNIX_TIME)
        return utils.dateToIsoString(Rvk.getParamDateTime(Rvk.LIBRVK_PARAM_TAG_VALUE));
    if (type === T.LIBRVK_TAG_TYPE_STLV) {
        Rvk.setParam(Rvk.LIBRVK_PARAM_RECORDS_TYPE, Rvk.LIBRVK_RT_PARSE_COMPLEX_ATTR);
        Rvk.setParam(Rvk.LIBRVK_PARAM_TAG_VALUE, new Uint8Array(bytes));
        var nested = {};
        if (Rvk.beginReadRecords() >= 0)
            readRecords(Rvk.getParamString(Rvk.LIBRVK_PARAM_RECORDS_ID), nested, null);
        return nested;
    }
    return undefined;
}

// Reads the records of a read into object (repeatable tags as lists); raw, when given, gets
// each record's tag, length and value.
function readRecords(id, object, raw) {
    utils.eachRecord(id, function () {
        var tag = Rvk.getParamInt(Rvk.LIBRVK_PARAM_TAG_NUMBER);
        var type = Rvk.getParamInt(Rvk.LIBRVK_PARAM_TAG_TYPE);
        var repeatable = Rvk.getParamBool(Rvk.LIBRVK_PARAM_TAG_IS_REPEATABLE);
        var bytes = Array.prototype.slice.call(Rvk.getParamByteArray(Rvk.LIBRVK_PARAM_TAG_VALUE));
        if (raw) {
            raw.push(tag & 0xFF, (tag >> 8) & 0xFF, bytes.length & 0xFF, (bytes.length >> 8) & 0xFF);
            Array.prototype.push.apply(raw, bytes);
        }
        var value = recordValue(type, bytes);
        if (value === undefined)
            return;
        if (repeatable)
            (object[tag] = object[tag] || []).push(value);
        else
            object[tag] = value;
    });
}

// The short form's tags: null when a query failed.
function shortForm(number) {
    if (!steps.queryFn(Rvk.LIBRVK_FNDT_FFD_VERSIONS))
        return null;
    var ffd11 = Rvk.getParamInt(Rvk.LIBRVK_PARAM_DEVICE_FFD_VERSION) >= Rvk.LIBRVK_FFD_1_1;
    Rvk.setParam(Rvk.LIBRVK_PARAM_FN_DATA_TYPE, Rvk.LIBRVK_FNDT_DOCUMENT_BY_NUMBER);
    Rvk.setParam(Rvk.LIBRVK_PARAM_DOCUMENT_NUMBER, number);
    if (Rvk.fnQueryData() < 0)
        return null;
    var type = Rvk.getParamInt(Rvk.LIBRVK_PARAM_FN_DOCUMENT_TYPE);
    var tags = {
        '1012': utils.dateToIsoString(Rvk.getParamDateTime(Rvk.LIBRVK_PARAM_DATE_TIME)),
        '1040': Rvk.getParamInt(Rvk.LIBRVK_PARAM_DOCUMENT_NUMBER),
        '1077': Rvk.getParamInt(Rvk.LIBRVK_PARAM_FISCAL_SIGN).toString(16).toUpperCase()
    };
    var texts = [], numbers = [], flags = [];
    if (type === Rvk.LIBRVK_FN_DOC_REGISTRATION || type === Rvk.LIBRVK_FN_DOC_REREGISTRATION) {
        texts = ['1018', '1037'];
        numbers = ['1062'];
        flags = ['1056', '1002', '1001', '1109', '1110', '1108'];
        if (ffd11) {
            texts.push('1017');
            flags = flags.concat(['1207', '1193', '1126', '1221']);
        }
        if (type === Rvk.LIBRVK_FN_DOC_REREGISTRATION)
            numbers.push(ffd11 ? '1205' : '1101');
    } else if (type === Rvk.LIBRVK_FN_DOC_CLOSE_FN) {
        texts = ['1018', '1037'];
    } else if (type === Rvk.LIBRVK_FN_DOC_EXCHANGE_STATUS) {
        numbers = ['1097'];
        tags['1098'] = utils.dateToIsoString(Rvk.getParamDateTime(1098));
    } else if (type === Rvk.LIBRVK_FN_DOC_OPEN_SHIFT || type === Rvk.LIBRVK_FN_DOC_CLOSE_SHIFT) {
        numbers = ['1038'];
    } else if (RECEIPT_LIKE.indexOf(type) >= 0) {
        numbers = ['1054'];
        tags['1020'] = Rvk.getParamDouble(1020);
    }
    texts.forEach(function (t) { tags[t] = trimmed(Number(t)); });
    numbers.forEach(function (t) { tags[t] = Rvk.getParamInt(Number(t)); });
    flags.forEach(function (t) { tags[t] = Rvk.getParamBool(Number(t)); });
    return {tags: tags, type: type};
}

// The receipt check text of a receipt-like document.
function checkText(tags, isShort) {
    var fn = tags['1041'];
    if (fn === undefined) {
        steps.queryFn(Rvk.LIBRVK_FNDT_FN_INFO);
        fn = Rvk.getParamString(Rvk.LIBRVK_PARAM_SERIAL_NUMBER);
    }
    var sign = String(tags['1077'] || '');
    return 't=' + String(tags['1012'] || '').replace(/[:\-]/g, '').substr(0, 13) +
        '&s=' + Number(tags['1020'] || 0).toFixed(2) + '&fn=' + fn + '&i=' + tags['1040'] +
        '&fp=' + parseInt(isShort ? sign : sign.substr(4), 16) + '&n=' + tags['1054'];
}

function execute(task) {
    var invalid = v.check(task, checks);
    if (invalid)
        return invalid;
    Rvk.setParam(Rvk.LIBRVK_PARAM_RECORDS_TYPE, Rvk.LIBRVK_RT_FN_DOCUMENT_TLVS);
    Rvk.setParam(Rvk.LIBRVK_PARAM_DOCUMENT_NUMBER, task.fiscalDocumentNumber);
    Rvk.beginReadRecords();
    var code = Rvk.errorCode();
    var tags, type, raw = null;
    var isShort = code === Rvk.LIBRVK_ERROR_NO_MORE_DATA || code === Rvk.LIBRVK_ERROR_FN_NO_MORE_DATA;
    if (isShort) {
        if (task.withRawData === true)
            return Rvk.result(Rvk.LIBRVK_ERROR_FN_NO_MORE_DATA);
        var read = shortForm(task.fiscalDocumentNumber);
        if (read === null)
            return Rvk.error();
        tags = read.tags;
        type = read.type;
    } else if (code === 0) {
        type = Rvk.getParamInt(Rvk.LIBRVK_PARAM_FN_DOCUMENT_TYPE);
        tags = {};
        raw = task.withRawData === true ? [] : null;
        readRecords(Rvk.getParamString(Rvk.LIBRVK_PARAM_RECORDS_ID), tags, raw);
    } else {
        return Rvk.error();
    }
    tags['short'] = isShort;
    steps.putName(tags, 'fiscalDocumentType', DOCUMENT_NAMES, type);
    if (RECEIPT_LIKE.indexOf(type) >= 0)
        tags.qr = checkText(tags, isShort);
    var answer = {documentTLV: tags};
    if (raw)
        answer.rawData = Duktape.enc('base64', new Uint8Array(raw));
    return Rvk.ok(answer);
}
