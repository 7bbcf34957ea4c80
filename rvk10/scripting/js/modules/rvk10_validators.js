// Field checks of the JSON tasks: each returns the field or throws one of the error objects
// below, which name the field by its dotted path; parseErrorResult turns them into the task's
// answer.
var utils = require('rvk10_utils');

function InvalidJsonValueError(path, value) {
    return {name: 'InvalidJsonValueError', path: path, value: value};
}

function InvalidJsonTypeError(path, expectedType) {
    return {name: 'InvalidJsonTypeError', path: path, expectedType: expectedType};
}

function JsonValueNotFoundError(path) {
    return {name: 'JsonValueNotFoundError', path: path};
}

function JsonSizeTooBig(value) {
    return {name: 'JsonSizeTooBig', value: value};
}

var PATH_ERRORS = ['InvalidJsonValueError', 'InvalidJsonTypeError', 'JsonValueNotFoundError'];

function isPathError(e) {
    return e !== null && typeof e === 'object' && PATH_ERRORS.indexOf(e.name) >= 0;
}

// A field error thrown again with the enclosing level's path in front of its own; any other
// thrown value as it is.
function prefixed(prefix, e) {
    if (!isPathError(e))
        return e;
    var copy = {};
    for (var key in e)
        copy[key] = e[key];
    copy.path = e.path === undefined || e.path === '' ? prefix : utils.makeDotPath(prefix, e.path);
    if (e.path && e.path.charAt(0) === '[')
        copy.path = prefix + e.path;
    return copy;
}

// Runs check() and prefixes the path of a field error with the enclosing level's path.
function within(prefix, check) {
    try {
        return check();
    } catch (e) {
        throw prefixed(prefix, e);
    }
}

// check(argument) under the prefix, without a closure per call.
function withinCall(prefix, check, argument) {
    try {
        return check(argument);
    } catch (e) {
        throw prefixed(prefix, e);
    }
}

var hasOwn = Object.prototype.hasOwnProperty;

// Whether the object has an own enumerable key (Object.keys(object).length > 0, without the list).
function hasOwnKey(object) {
    for (var key in object) {
        if (hasOwn.call(object, key))
            return true;
    }
    return false;
}

// The checks run for every field of every task. The engine finds a name of an enclosing scope
// (a function or table of the module, `undefined`) by a lookup on each use: `== null` stands
// for "undefined or null", and the checks call each other as little as they can.
function isMissing(field) {
    if (field == null)
        return true;
    if (typeof field === 'object' && !Array.isArray(field) && !(field instanceof Uint8Array) && !hasOwnKey(field))
        return true;
    return false;
}

function mustValue(field, name) {
    if (isMissing(field))
        throw JsonValueNotFoundError(name);
    return field;
}

function mustTypes(field, name, types) {
    if (isMissing(field))
        throw JsonValueNotFoundError(name);
    if (types.indexOf(typeof field) < 0)
        throw InvalidJsonTypeError(name, types.join('|'));
    return field;
}

function mustTypesOrMissing(field, name, types) {
    if (field == null)
        return field;
    if (types.indexOf(typeof field) < 0)
        throw InvalidJsonTypeError(name, types.concat(['undefined']).join('|'));
    return field;
}

// The type lists of the checks, made once (every check of every task uses them).
var NUMBER = ['number'];
var BOOLEAN = ['boolean'];
var STRING = ['string'];
var OBJECT = ['object'];
var STRING_OR_NUMBER = ['string', 'number'];
var NUMBER_OR_STRING = ['number', 'string'];
var OBJECT_OR_STRING = ['object', 'string'];

function mustNumber(field, name) { return mustTypes(field, name, NUMBER); }
// A number that names something by its number (a setting): a whole number an unsigned 32-bit
// parameter holds unchanged, from 0 to 4294967295; any other number is an invalid value.
function mustIdNumber(field, name) {
    mustNumber(field, name);
    if (!(field >= 0 && field <= 4294967295 && Math.floor(field) === field))
        throw InvalidJsonValueError(name, field);
    return field;
}
function mustBoolean(field, name) { return mustTypes(field, name, BOOLEAN); }
function mustString(field, name) { return mustTypes(field, name, STRING); }
function mustObject(field, name) { return mustTypes(field, name, OBJECT); }
function mustNumberOrMissing(field, name) { return mustTypesOrMissing(field, name, NUMBER); }
function mustBooleanOrMissing(field, name) { return mustTypesOrMissing(field, name, BOOLEAN); }
function mustStringOrMissing(field, name) { return mustTypesOrMissing(field, name, STRING); }
function mustObjectOrMissing(field, name) { return mustTypesOrMissing(field, name, OBJECT); }

function mustArray(field, name) {
    if (field == null)
        throw JsonValueNotFoundError(name);
    if (!Array.isArray(field))
        throw InvalidJsonTypeError(name, 'array');
    return field;
}

function mustByteArray(field, name) {
    if (field === undefined || field === null)
        throw JsonValueNotFoundError(name);
    if (!(field instanceof Uint8Array))
        throw InvalidJsonTypeError(name, 'array');
    return field;
}

function mustArrayOrMissing(field, name) {
    if (field == null)
        return field;
    if (!Array.isArray(field))
        throw InvalidJsonTypeError(name, 'array|undefined');
    return field;
}

function mustStringValues(field, name, values) {
    mustString(field, name);
    if (values.indexOf(field) < 0)
        throw InvalidJsonValueError(name, field);
    return field;
}

function mustStringOrMissingValues(field, name, values) {
    mustStringOrMissing(field, name);
    if (field !== undefined && field !== null && field !== '' && values.indexOf(field) < 0)
        throw InvalidJsonValueError(name, field);
    return field;
}

function mustObjectValidator(field, name, validator) {
    mustObject(field, name);
    withinCall(name, validator, field);
    return field;
}

function mustObjectOrMissingValidator(field, name, validator) {
    if (isMissing(field))
        return field;
    mustObjectOrMissing(field, name);
    withinCall(name, validator, field);
    return field;
}

function mustDictValue(field, name, dict) {
    mustTypes(field, name, STRING_OR_NUMBER);
    if (typeof field === 'string' && field !== '' && !Object.prototype.hasOwnProperty.call(dict, field))
        throw InvalidJsonValueError(name, field);
    return field;
}

function mustDictValueOrMissing(field, name, dict) {
    if (field === undefined || field === null)
        return field;
    mustTypesOrMissing(field, name, STRING_OR_NUMBER);
    if (typeof field === 'string' && field !== '' && !Object.prototype.hasOwnProperty.call(dict, field))
        throw InvalidJsonValueError(name, field);
    return field;
}

// A word of the dictionary, or a text whose leading digits read as a number.
function mustWordOrNumberText(field, name, dict) {
    mustStringOrMissing(field, name);
    if (typeof field === 'string' && !Object.prototype.hasOwnProperty.call(dict, field) && isNaN(parseInt(field, 10)))
        throw InvalidJsonValueError(name, field);
    return field;
}

function eachElement(list, name, check) {
    for (var i = 0; i < list.length; ++i) {
        try {
            check(list[i]);
        } catch (e) {
            throw prefixed(name + '[' + i + ']', e);
        }
    }
}

var ALIGNMENTS = ['left', 'center', 'right'];
var BARCODE_TYPES = ['EAN8', 'EAN13', 'UPCA', 'UPCE', 'CODE39', 'CODE93', 'CODE128', 'CODABAR', 'ITF', 'ITF14',
                     'GS1_128', 'PDF417', 'QR', 'CODE39_EXTENDED'];
var BASE64 = /^[A-Za-z0-9+\/]*={0,2}$/;

function isBase64(text) {
    return typeof text === 'string' && text.length % 4 === 0 && BASE64.test(text);
}

function validateTextItem(item) {
    mustStringOrMissing(item.text, 'text');
    mustStringOrMissingValues(item.alignment, 'alignment', ALIGNMENTS);
    mustStringOrMissingValues(item.wrap, 'wrap', ['none', 'chars', 'words']);
    mustNumberOrMissing(item.font, 'font');
    mustBooleanOrMissing(item.doubleWidth, 'doubleWidth');
    mustBooleanOrMissing(item.doubleHeight, 'doubleHeight');
}

function validateBarcodeItem(item) {
    mustString(item.barcode, 'barcode');
    mustStringValues(item.barcodeType, 'barcodeType', BARCODE_TYPES);
    mustStringOrMissingValues(item.alignment, 'alignment', ALIGNMENTS);
    mustNumberOrMissing(item.scale, 'scale');
    mustNumberOrMissing(item.height, 'height');
    mustBooleanOrMissing(item.printText, 'printText');
    mustArrayOrMissing(item.overlay, 'overlay');
    eachElement(item.overlay || [], 'overlay', function (element) {
        mustString(element.type, 'type');
        if (element.type === 'text')
            validateTextItem(element);
    });
}

function validatePictureFromMemoryItem(item) {
    mustNumber(item.pictureNumber, 'pictureNumber');
    mustStringOrMissingValues(item.alignment, 'alignment', ALIGNMENTS);
}

function validatePixelsItem(item) {
    mustString(item.pixels, 'pixels');
    if (!isBase64(item.pixels))
        throw InvalidJsonValueError('pixels', 'not-base64-string');
    mustNumber(item.width, 'width');
    mustNumberOrMissing(item.scale, 'scale');
    mustStringOrMissingValues(item.alignment, 'alignment', ALIGNMENTS);
}

var MAX_1006_TEXT = 400;
var TOO_LONG_1006 = 'длина > 400 символов';

// A text line printed beside a QR code by the register's template.
function validateText1006Item(item) {
    mustStringOrMissing(item.text, 'text');
    if (typeof item.text === 'string' && item.text.length > MAX_1006_TEXT)
        throw InvalidJsonValueError('text', TOO_LONG_1006);
}

function validateQr1006Item(item) {
    mustString(item.barcode, 'barcode');
    mustStringValues(item.barcodeType, 'barcodeType', ['QR']);
    mustStringOrMissingValues(item.alignment, 'alignment', ['left', 'right']);
    mustNumberOrMissing(item.scale, 'scale');
    mustNumberOrMissing(item.height, 'height');
    mustBooleanOrMissing(item.printText, 'printText');
    if (item.barcode.length > MAX_1006_TEXT)
        throw InvalidJsonValueError('barcode', TOO_LONG_1006);
}

function validateBarcode1006Item(item) {
    validateQr1006Item(item);
    mustArray(item.overlay, 'overlay');
    eachElement(item.overlay, 'overlay', function (line) {
        mustString(line.type, 'type');
        if (line.type === 'text')
            validateText1006Item(line);
        mustStringOrMissing(line.alignment, 'alignment');
        mustNumberOrMissing(line.font, 'font');
        mustBooleanOrMissing(line.doubleWidth, 'doubleWidth');
        mustBooleanOrMissing(line.doubleHeight, 'doubleHeight');
    });
}

// Whether an overlay can go to the register's template "1006": a non-empty overlay on a
// register that answers the device scripts query.
function isOverlayFor1006(field) {
    if (isMissing(field) || (typeof field === 'object' && Object.keys(field).length === 0))
        return false;
    Rvk.setParam(Rvk.LIBRVK_PARAM_DATA_TYPE, Rvk.LIBRVK_DT_SCRIPTS_INFO);
    return Rvk.queryData() >= 0;
}

// Whether a barcode element is printed by the template: a QR code whose overlay qualifies.
// Other barcodes keep their overlay printed over them.
function usesCombinedPrinting(item) {
    return item.barcodeType === 'QR' && isOverlayFor1006(item.overlay);
}

function validateAnyBarcodeItem(item) {
    if (usesCombinedPrinting(item))
        validateBarcode1006Item(item);
    validateBarcodeItem(item);
}

// One element of a non-fiscal part; elements of other kinds pass.
function validatePrintItem(item) {
    mustString(item.type, 'type');
    if (item.type === 'text')
        validateTextItem(item);
    else if (item.type === 'barcode')
        validateAnyBarcodeItem(item);
    else if (item.type === 'pictureFromMemory')
        validatePictureFromMemoryItem(item);
    else if (item.type === 'pixels')
        validatePixelsItem(item);
}

// The elements of a non-fiscal part (pre- and post-items, non-fiscal documents).
function validatePrintItems(list, name) {
    mustArray(list, name);
    eachElement(list, name, validatePrintItem);
}

function validatePrePostItems(list, name) { validatePrintItems(list, name); }
function validatePreItems(list) { validatePrintItems(list, 'preItems'); }
function validatePostItems(list) { validatePrintItems(list, 'postItems'); }

function validateOperatorFields(o) {
    mustString(o.name, 'name');
    mustStringOrMissing(o.vatin, 'vatin');
}

function validateOperator(operator) {
    return mustObjectOrMissingValidator(operator, 'operator', validateOperatorFields);
}

var NOMENCLATURE_TYPES = ['furs', 'medicines', 'tobacco', 'shoes'];
var PRODUCT_CODE_NAMES = ['undefined', 'ean8', 'ean13', 'itf14', 'gs10', 'gs1m', 'short', 'furs', 'egais20',
                          'egais30', 'f1', 'f2', 'f3', 'f4', 'f5', 'f6'];

function validateProductCodes(codes) {
    var named = false;
    PRODUCT_CODE_NAMES.forEach(function (key) {
        mustStringOrMissing(codes[key], key);
        if (codes[key] !== undefined && codes[key] !== null)
            named = true;
    });
    mustArrayOrMissing(codes.codes, 'codes');
    eachElement(codes.codes || [], 'codes', function (code) { mustString(code, ''); });
    var listed = codes.codes !== undefined && codes.codes !== null;
    if (named === listed)
        throw InvalidJsonValueError('codes[]', 'collision of array and tags');
}

var AGENT_WORDS = Object.keys(utils.AGENT_TYPES);
var DATE = /^\d{4}.\d{2}.\d{2}$/;

// Each of the keys of the object a text, or missing.
function mustStringsOrMissing(object, keys) {
    for (var i = 0; i < keys.length; ++i)
        mustStringOrMissing(object[keys[i]], keys[i]);
}

// A list of phone texts.
function validatePhones(phones, name) {
    mustArrayOrMissing(phones, name);
    eachElement(phones || [], name, function (phone) { mustString(phone, ''); });
}

function validateAgentInfo(info) {
    mustArrayOrMissing(info.agents, 'agents');
    eachElement(info.agents || [], 'agents', function (agent) { mustStringValues(agent, '', AGENT_WORDS); });
    mustBooleanOrMissing(info.agentsPrint, 'agentsPrint');
    mustBooleanOrMissing(info.agentDataPrint, 'agentDataPrint');
    mustObjectOrMissingValidator(info.payingAgent, 'payingAgent', function (agent) {
        mustStringOrMissing(agent.operation, 'operation');
        validatePhones(agent.phones, 'phones');
    });
    mustObjectOrMissingValidator(info.receivePaymentsOperator, 'receivePaymentsOperator', function (operator) {
        validatePhones(operator.phones, 'phones');
    });
    mustObjectOrMissingValidator(info.moneyTransferOperator, 'moneyTransferOperator', function (operator) {
        mustStringsOrMissing(operator, ['name', 'address', 'vatin']);
        validatePhones(operator.phones, 'phones');
    });
}

function validateSupplierInfo(info) {
    mustStringsOrMissing(info, ['name', 'vatin']);
    mustBooleanOrMissing(info.supplierPrint, 'supplierPrint');
    mustBooleanOrMissing(info.supplierVatinPrint, 'supplierVatinPrint');
    validatePhones(info.phones, 'phones');
}

function validateSalesNotice(notice) {
    mustObjectOrMissingValidator(notice.userAttribute, 'userAttribute', function (attribute) {
        mustStringsOrMissing(attribute, ['name', 'value']);
    });
}

// The industry data of a receipt or a position; a dotted date (year.month.day) is turned round
// into day.month.year in the task, the form the register takes.
function validateIndustryInfo(list) {
    mustArrayOrMissing(list, 'industryInfo');
    if (list === undefined || list === null)
        return;
    list.forEach(function (info) {
        within('industryInfo', function () {
            mustStringsOrMissing(info, ['fois', 'number', 'industryAttribute']);
            mustStringOrMissing(info.date, 'date');
            if (typeof info.date === 'string' && !DATE.test(info.date))
                throw InvalidJsonValueError('date', info.date);
        });
        if (typeof info.date === 'string' && info.date.split('.').length === 3)
            info.date = info.date.split('.').reverse().join('.');
    });
}

function validateCustomParameters(list) {
    mustArrayOrMissing(list, 'customParameters');
    if (list === undefined || list === null)
        return;
    list.forEach(function (p) {
        within('customParameters', function () {
            mustNumber(p.id, 'id');
            mustString(p.value, 'value');
        });
    });
}

var CHECK_RESULT_FLAGS = ['imcCheckFlag', 'imcCheckResult', 'imcStatusInfo', 'imcEstimatedStatusCorrect',
                          'ecrStandAloneFlag'];

function validateImcParams(imc) {
    mustString(imc.imc, 'imc');
    mustDictValueOrMissing(imc.imcType, 'imcType', utils.MARKING_CODE_TYPES_1_2);
    mustStringOrMissing(imc.itemFractionalAmount, 'itemFractionalAmount');
    mustDictValueOrMissing(imc.itemEstimatedStatus, 'itemEstimatedStatus', utils.MARKING_ESTIMATED_STATUS);
    mustNumberOrMissing(imc.imcModeProcessing, 'imcModeProcessing');
    mustStringOrMissing(imc.imcBarcode, 'imcBarcode');
    if (typeof imc.imcBarcode === 'string' && !isBase64(imc.imcBarcode))
        throw InvalidJsonValueError('imcBarcode', 'not-base64-string');
    mustObjectOrMissingValidator(imc.itemInfoCheckResult, 'itemInfoCheckResult', function (result) {
        CHECK_RESULT_FLAGS.forEach(function (key) { mustBoolean(result[key], key); });
    });
}

function validateMarkingCode(code) {
    mustString(code.mark, 'mark');
    mustDictValueOrMissing(code.type, 'type', utils.MARKING_CODE_TYPES);
}

function validatePositionTax(tax) {
    mustDictValue(tax.type, 'type', utils.TAX_TYPES);
    mustNumberOrMissing(tax.sum, 'sum');
}

var UC_USER_PARAMS = ['ucUserParam3', 'ucUserParam4', 'ucUserParam5', 'ucUserParam6'];

// Whether a position passes every check below, told from its common fields alone: true only
// when none of the fields with checks of their own (marking, agent, supplier, industry, codes,
// custom parameters) is there and the others have their types; false sends the position
// through the checks, which name the failure. It reads the same fields, calls nothing per
// field and builds no path.
function isPlainPosition(item) {
    var f = item.name;
    if (f != null && typeof f !== 'string')
        return false;
    if (typeof item.price !== 'number' || typeof item.quantity !== 'number' || typeof item.amount !== 'number')
        return false;
    f = item.infoDiscountAmount;
    if (f != null && typeof f !== 'number')
        return false;
    f = item.department;
    if (f != null && typeof f !== 'number')
        return false;
    f = item.measurementUnit;
    if (f != null && typeof f !== 'number' && typeof f !== 'string')
        return false;
    f = item.piece;
    if (f != null && typeof f !== 'boolean')
        return false;
    f = item.paymentMethod;
    if (f != null && (typeof f !== 'string' || (!hasOwn.call(utils.PAYMENT_METHODS, f) && isNaN(parseInt(f, 10)))))
        return false;
    f = item.paymentObject;
    if (f != null && (typeof f !== 'string' || (!hasOwn.call(utils.PAYMENT_OBJECTS, f) && isNaN(parseInt(f, 10)))))
        return false;
    if (item.nomenclatureCode != null || item.markingCode != null || item.imcParams != null ||
            item.agentInfo != null || item.supplierInfo != null || item.industryInfo != null ||
            item.productCodes != null || item.customParameters != null)
        return false;
    f = item.tax;
    if (f != null) {
        if (typeof f !== 'object')
            return false;
        var type = f.type;
        if (typeof type === 'string') {
            if (type !== '' && !hasOwn.call(utils.TAX_TYPES, type))
                return false;
        } else if (typeof type !== 'number') {
            return false;
        }
        if (f.sum != null && typeof f.sum !== 'number')
            return false;
    }
    f = item.additionalAttribute;
    if (f != null && typeof f !== 'string')
        return false;
    f = item.additionalAttributePrint;
    if (f != null && typeof f !== 'boolean')
        return false;
    f = item.exciseSum;
    if (f != null && (typeof f !== 'number' || f < 0))
        return false;
    f = item.countryCode;
    if (f != null && typeof f !== 'string')
        return false;
    f = item.customsDeclaration;
    if (f != null && typeof f !== 'string')
        return false;
    if ((item.ucUserParam3 != null && typeof item.ucUserParam3 !== 'number') ||
            (item.ucUserParam4 != null && typeof item.ucUserParam4 !== 'number') ||
            (item.ucUserParam5 != null && typeof item.ucUserParam5 !== 'number') ||
            (item.ucUserParam6 != null && typeof item.ucUserParam6 !== 'number'))
        return false;
    f = item.positionForm;
    if (f != null) {
        if (typeof f === 'string')
            return f === '' || hasOwn.call(utils.REGISTRATION_POSITION_FORM, f);
        return typeof f === 'number';
    }
    return true;
}

function validatePositionItem(item) {
    if (isPlainPosition(item))
        return;
    mustStringOrMissing(item.name, 'name');
    mustNumber(item.price, 'price');
    mustNumber(item.quantity, 'quantity');
    mustNumber(item.amount, 'amount');
    mustNumberOrMissing(item.infoDiscountAmount, 'infoDiscountAmount');
    mustNumberOrMissing(item.department, 'department');
    mustTypesOrMissing(item.measurementUnit, 'measurementUnit', NUMBER_OR_STRING);
    mustBooleanOrMissing(item.piece, 'piece');
    mustWordOrNumberText(item.paymentMethod, 'paymentMethod', utils.PAYMENT_METHODS);
    mustWordOrNumberText(item.paymentObject, 'paymentObject', utils.PAYMENT_OBJECTS);
    mustTypesOrMissing(item.nomenclatureCode, 'nomenclatureCode', OBJECT_OR_STRING);
    if (typeof item.nomenclatureCode === 'object' && !isMissing(item.nomenclatureCode)) {
        within('nomenclatureCode', function () {
            mustStringValues(item.nomenclatureCode.type, 'type', NOMENCLATURE_TYPES);
            mustStringOrMissing(item.nomenclatureCode.gtin, 'gtin');
            mustString(item.nomenclatureCode.serial, 'serial');
        });
    }
    mustObjectOrMissingValidator(item.markingCode, 'markingCode', validateMarkingCode);
    mustObjectOrMissingValidator(item.imcParams, 'imcParams', validateImcParams);
    mustObjectOrMissingValidator(item.tax, 'tax', validatePositionTax);
    mustObjectOrMissingValidator(item.agentInfo, 'agentInfo', validateAgentInfo);
    mustObjectOrMissingValidator(item.supplierInfo, 'supplierInfo', validateSupplierInfo);
    mustStringOrMissing(item.additionalAttribute, 'additionalAttribute');
    mustBooleanOrMissing(item.additionalAttributePrint, 'additionalAttributePrint');
    mustNumberOrMissing(item.exciseSum, 'exciseSum');
    if (typeof item.exciseSum === 'number' && item.exciseSum < 0)
        throw InvalidJsonValueError('exciseSum', item.exciseSum);
    mustStringOrMissing(item.countryCode, 'countryCode');
    mustStringOrMissing(item.customsDeclaration, 'customsDeclaration');
    validateIndustryInfo(item.industryInfo);
    mustObjectOrMissingValidator(item.productCodes, 'productCodes', validateProductCodes);
    for (var i = 0; i < UC_USER_PARAMS.length; ++i)
        mustNumberOrMissing(item[UC_USER_PARAMS[i]], UC_USER_PARAMS[i]);
    validateCustomParameters(item.customParameters);
    mustDictValueOrMissing(item.positionForm, 'positionForm', utils.REGISTRATION_POSITION_FORM);
}

function validateUserAttributeItem(item) {
    mustStringsOrMissing(item, ['name', 'value']);
    mustBooleanOrMissing(item.print, 'print');
}

function validateAdditionalAttributeItem(item) {
    mustString(item.value, 'value');
    mustBooleanOrMissing(item.print, 'print');
}

function validateAdditionalAttributeReport(item) {
    mustStringsOrMissing(item, ['name', 'value']);
}

// The task's answer for a failed check: error 501 with the message naming the field; any other
// thrown value is thrown again.
function parseErrorResult(e) {
    if (e === null || typeof e !== 'object')
        throw e;
    var message;
    if (e.name === 'InvalidJsonValueError')
        message = 'Некорректное значение поля "' + e.path + '" (' + e.value + ')';
    else if (e.name === 'InvalidJsonTypeError')
        message = 'Поле "' + e.path + '" имеет неверный тип (ожидается "' + e.expectedType + '")';
    else if (e.name === 'JsonValueNotFoundError')
        message = 'Поле "' + e.path + '" отсутствует';
    else if (e.name === 'JsonSizeTooBig')
        message = 'Размер чека: ' + e.value + ' байт. Допустимый размер чека не более 32768 байт';
    else
        throw e;
    return Rvk.result(Rvk.LIBRVK_ERROR_RECEIPT_PARSE_ERROR, message);
}

// Runs the checks of a task: null when they pass, else the answer for the first failure.
function check(task, checks) {
    try {
        checks(task);
        return null;
    } catch (e) {
        return parseErrorResult(e);
    }
}

exports.InvalidJsonValueError = InvalidJsonValueError;
exports.InvalidJsonTypeError = InvalidJsonTypeError;
exports.JsonValueNotFoundError = JsonValueNotFoundError;
exports.JsonSizeTooBig = JsonSizeTooBig;
exports.isMissing = isMissing;
exports.mustValue = mustValue;
exports.mustTypes = mustTypes;
exports.mustTypesOrMissing = mustTypesOrMissing;
exports.mustNumber = mustNumber;
exports.mustIdNumber = mustIdNumber;
exports.mustBoolean = mustBoolean;
exports.mustString = mustString;
exports.mustObject = mustObject;
exports.mustNumberOrMissing = mustNumberOrMissing;
exports.mustBooleanOrMissing = mustBooleanOrMissing;
exports.mustStringOrMissing = mustStringOrMissing;
exports.mustStringsOrMissing = mustStringsOrMissing;
exports.mustObjectOrMissing = mustObjectOrMissing;
exports.mustArray = mustArray;
exports.mustByteArray = mustByteArray;
exports.mustArrayOrMissing = mustArrayOrMissing;
exports.mustStringValues = mustStringValues;
exports.mustStringOrMissingValues = mustStringOrMissingValues;
exports.mustObjectValidator = mustObjectValidator;
exports.mustObjectOrMissingValidator = mustObjectOrMissingValidator;
exports.mustDictValue = mustDictValue;
exports.mustDictValueOrMissing = mustDictValueOrMissing;
exports.within = within;
exports.eachElement = eachElement;
exports.validateTextItem = validateTextItem;
exports.validateBarcodeItem = validateBarcodeItem;
exports.validatePictureFromMemoryItem = validatePictureFromMemoryItem;
exports.validatePixelsItem = validatePixelsItem;
exports.validatePrintItem = validatePrintItem;
exports.validateText1006Item = validateText1006Item;
exports.validateQr1006Item = validateQr1006Item;
exports.validateBarcode1006Item = validateBarcode1006Item;
exports.isOverlayFor1006 = isOverlayFor1006;
exports.usesCombinedPrinting = usesCombinedPrinting;
exports.validatePrintItems = validatePrintItems;
exports.validatePrePostItems = validatePrePostItems;
exports.validatePreItems = validatePreItems;
exports.validatePostItems = validatePostItems;
exports.validateOperator = validateOperator;
exports.validatePositionItem = validatePositionItem;
exports.validateAgentInfo = validateAgentInfo;
exports.validateSupplierInfo = validateSupplierInfo;
exports.validateSalesNotice = validateSalesNotice;
exports.validateIndustryInfo = validateIndustryInfo;
exports.validateCustomParameters = validateCustomParameters;
exports.validateImcParams = validateImcParams;
exports.validateUserAttributeItem = validateUserAttributeItem;
exports.validateAdditionalAttributeItem = validateAdditionalAttributeItem;
exports.validateAdditionalAttributeReport = validateAdditionalAttributeReport;
exports.parseErrorResult = parseErrorResult;
exports.check = check;
exports.prefixed = prefixed;
exports.withinCall = withinCall;
