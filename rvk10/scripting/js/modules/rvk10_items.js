// One element of a task (text, barcode, picture, pixels, attribute, position) turned into host
// parameters and one driver call; every execute function answers Rvk.error(), whose isError
// tells whether the last driver call failed.
var utils = require('rvk10_utils');
var v = require('rvk10_validators');

var LIBRVK_DEFER_AFTER_POSITIONS = 10;
var IGNORE = Rvk.IGNORE_IF_EMPTY;

var ALIGNMENTS = {left: Rvk.LIBRVK_ALIGNMENT_LEFT, center: Rvk.LIBRVK_ALIGNMENT_CENTER, right: Rvk.LIBRVK_ALIGNMENT_RIGHT};
var WRAPS = {none: Rvk.LIBRVK_TW_NONE, chars: Rvk.LIBRVK_TW_CHARS, words: Rvk.LIBRVK_TW_WORDS};
var BARCODE_TYPES = {
    EAN8: Rvk.LIBRVK_BT_EAN_8, EAN13: Rvk.LIBRVK_BT_EAN_13, UPCA: Rvk.LIBRVK_BT_UPC_A, UPCE: Rvk.LIBRVK_BT_UPC_E,
    CODE39: Rvk.LIBRVK_BT_CODE_39, CODE93: Rvk.LIBRVK_BT_CODE_93, CODE128: Rvk.LIBRVK_BT_CODE_128,
    CODABAR: Rvk.LIBRVK_BT_CODABAR, ITF: Rvk.LIBRVK_BT_ITF, ITF14: Rvk.LIBRVK_BT_ITF_14,
    GS1_128: Rvk.LIBRVK_BT_GS1_128, PDF417: Rvk.LIBRVK_BT_PDF417, QR: Rvk.LIBRVK_BT_QR,
    CODE39_EXTENDED: Rvk.LIBRVK_BT_CODE_39_EXTENDED
};
var PRODUCT_CODE_TAGS = {
    'undefined': 1300, ean8: 1301, ean13: 1302, itf14: 1303, gs10: 1304, gs1m: 1305, 'short': 1306, furs: 1307,
    egais20: 1308, egais30: 1309, f1: 1320, f2: 1321, f3: 1322, f4: 1323, f5: 1324, f6: 1325
};
var NOMENCLATURE_TYPES = {furs: Rvk.LIBRVK_NT_FURS, medicines: Rvk.LIBRVK_NT_MEDICINES,
                          tobacco: Rvk.LIBRVK_NT_TOBACCO, shoes: Rvk.LIBRVK_NT_SHOES};

function present(value) {
    return value !== undefined && value !== null;
}

function setIf(id, value) {
    if (present(value))
        Rvk.setParam(id, value, IGNORE);
}

function setAlignment(item, fallback) {
    if (!present(item.alignment))
        Rvk.setParam(Rvk.LIBRVK_PARAM_ALIGNMENT, fallback);
    else if (Object.prototype.hasOwnProperty.call(ALIGNMENTS, item.alignment))
        Rvk.setParam(Rvk.LIBRVK_PARAM_ALIGNMENT, ALIGNMENTS[item.alignment]);
}

function setDefer(defer) {
    if (present(defer) && defer !== Rvk.LIBRVK_DEFER_NONE)
        Rvk.setParam(Rvk.LIBRVK_PARAM_DEFER, defer);
}

// The bytes of a Base64 text, or undefined when it is none.
function base64Bytes(text) {
    if (typeof text !== 'string' || text.length % 4 !== 0 || !/^[A-Za-z0-9+\/]*={0,2}$/.test(text))
        return undefined;
    try {
        return new Uint8Array(Duktape.dec('base64', text));
    } catch (e) {
        return undefined;
    }
}

function executeText(item, defer) {
    setDefer(defer);
    Rvk.setParam(Rvk.LIBRVK_PARAM_TEXT, item.text, IGNORE);
    setAlignment(item, Rvk.LIBRVK_ALIGNMENT_LEFT);
    if (present(item.wrap) && Object.prototype.hasOwnProperty.call(WRAPS, item.wrap))
        Rvk.setParam(Rvk.LIBRVK_PARAM_TEXT_WRAP, WRAPS[item.wrap]);
    setIf(Rvk.LIBRVK_PARAM_FONT, item.font);
    setIf(Rvk.LIBRVK_PARAM_FONT_DOUBLE_WIDTH, item.doubleWidth);
    setIf(Rvk.LIBRVK_PARAM_FONT_DOUBLE_HEIGHT, item.doubleHeight);
    setIf(Rvk.LIBRVK_PARAM_STORE_IN_JOURNAL, item.storeInJournal);
    Rvk.printText();
    return Rvk.error();
}

function executeBarcode(item, defer) {
    var overlay = item.overlay || [];
    for (var i = 0; i < overlay.length; ++i) {
        var line = executeText(overlay[i], Rvk.LIBRVK_DEFER_OVERLAY);
        if (line.isError)
            return line;
    }
    setDefer(defer);
    Rvk.setParam(Rvk.LIBRVK_PARAM_BARCODE, item.barcode);
    Rvk.setParam(Rvk.LIBRVK_PARAM_BARCODE_TYPE, BARCODE_TYPES[item.barcodeType]);
    setAlignment(item, Rvk.LIBRVK_ALIGNMENT_CENTER);
    setIf(Rvk.LIBRVK_PARAM_SCALE, item.scale);
    setIf(Rvk.LIBRVK_PARAM_HEIGHT, item.height);
    setIf(Rvk.LIBRVK_PARAM_BARCODE_PRINT_TEXT, item.printText);
    setIf(Rvk.LIBRVK_PARAM_STORE_IN_JOURNAL, item.storeInJournal);
    Rvk.printBarcode();
    return Rvk.error();
}

// The tags of the template "1006" (a QR code with text lines beside it) and its limits.
var TAG_RAW_DATA = 0;
var TAG_COMBINE = 1;
var TAG_QR_PARAM = 2;
var TAG_QR_DATA = 3;
var TAG_TEXT = 4;
var TAG_FONT = 5;
var TAG_ALIGNMENT = 6;
var PA_DOUBLE_WIDTH = 0x80;
var PA_DOUBLE_HEIGHT = 0x40;
var MAX_1006_DATA = 631;
var ALIGNMENTS_1006 = {center: 0x00, right: 0x08, left: 0x10};

function fontAttributes(line) {
    return (line.doubleWidth ? PA_DOUBLE_WIDTH : 0) | (line.doubleHeight ? PA_DOUBLE_HEIGHT : 0);
}

// The overlay lines: a font or alignment only where it changes, then the text.
function setOverlay1006(overlay) {
    var lastFont = -1, lastAlignment = 'unknown', lines = 0;
    (overlay || []).forEach(function (line) {
        if (line.type !== 'text')
            return;
        var font = present(line.font) ? line.font : lastFont;
        var computed = (font & ~(PA_DOUBLE_WIDTH | PA_DOUBLE_HEIGHT)) | fontAttributes(line);
        if (computed !== lastFont) {
            Rvk.setParam(TAG_FONT, (present(line.font) ? line.font : 0) + fontAttributes(line));
            lastFont = computed;
        }
        if (present(line.alignment) && line.alignment !== lastAlignment) {
            Rvk.setParam(TAG_ALIGNMENT, ALIGNMENTS_1006[line.alignment] || 0);
            lastAlignment = line.alignment;
        }
        Rvk.setParam(TAG_TEXT, present(line.text) ? line.text : '');
        ++lines;
    });
    // At least one line starts the printing.
    if (lines === 0)
        Rvk.setParam(TAG_TEXT, ' ');
}

// A QR code with its overlay lines beside it, printed by the register's template "1006"; data
// beyond the template's limit is refused with the parse error naming it.
function executeBarcode1006(item, defer) {
    Rvk.setParam(TAG_COMBINE, item.alignment === 'left' ? 0 : 1);
    var scale = present(item.scale) ? item.scale : 4;
    Rvk.setParam(TAG_QR_PARAM, (6 | (2 << 8) | (scale << 24)) >>> 0);
    Rvk.setParam(TAG_QR_DATA, item.barcode);
    setOverlay1006(item.overlay);
    if (Rvk.utilFormTlv() < 0)
        return Rvk.error();
    var data = Rvk.getParamByteArray(Rvk.LIBRVK_PARAM_TAG_VALUE);
    if (data.length > MAX_1006_DATA)
        return v.parseErrorResult(v.InvalidJsonValueError('превышение', MAX_1006_DATA + ' байт'));
    var tlv = new Uint8Array(4 + data.length);
    tlv.set([TAG_RAW_DATA & 0xFF, TAG_RAW_DATA >> 8, data.length & 0xFF, data.length >> 8]);
    tlv.set(data, 4);
    setDefer(defer);
    Rvk.setParam(Rvk.LIBRVK_PARAM_USER_SCRIPT_ID, '1006');
    Rvk.setParam(Rvk.LIBRVK_PARAM_USER_SCRIPT_PARAMETER, tlv);
    // A register that lists its templates but cannot run them prints the lines over the code.
    if (Rvk.callScript() < 0 && Rvk.errorCode() === Rvk.LIBRVK_ERROR_NOT_SUPPORTED)
        return executeBarcode(item, defer);
    return Rvk.error();
}

function executePictureFromMemory(item, defer) {
    setDefer(defer);
    Rvk.setParam(Rvk.LIBRVK_PARAM_PICTURE_NUMBER, item.pictureNumber);
    setAlignment(item, Rvk.LIBRVK_ALIGNMENT_CENTER);
    Rvk.printPictureByNumber();
    return Rvk.error();
}

function executePixelsBuffer(item, defer) {
    setDefer(defer);
    Rvk.setParam(Rvk.LIBRVK_PARAM_PIXEL_BUFFER, base64Bytes(item.pixels) || new Uint8Array(0));
    Rvk.setParam(Rvk.LIBRVK_PARAM_WIDTH, item.width);
    setIf(Rvk.LIBRVK_PARAM_SCALE_PERCENT, item.scale);
    setAlignment(item, Rvk.LIBRVK_ALIGNMENT_CENTER);
    Rvk.printPixelBuffer();
    return Rvk.error();
}

function executeUserAttribute(item) {
    Rvk.setParam(1085, item.name, IGNORE);
    Rvk.setParam(1086, item.value, IGNORE);
    if (Rvk.utilFormTlv() < 0)
        return Rvk.error();
    var bytes = Rvk.getParamByteArray(Rvk.LIBRVK_PARAM_TAG_VALUE);
    if (item.print === false)
        Rvk.setNonPrintableParam(1084, bytes);
    else
        Rvk.setParam(1084, bytes);
    Rvk.fnWriteAttributes();
    return Rvk.error();
}

function executeAdditionalAttribute(item) {
    if (item.print === false)
        Rvk.setNonPrintableParam(1192, item.value);
    else
        Rvk.setParam(1192, item.value);
    Rvk.fnWriteAttributes();
    return Rvk.error();
}

// The print function of an element kind, for the non-fiscal parts.
function executePrintItem(item, defer) {
    if (item.type === 'text')
        return executeText(item, defer);
    if (item.type === 'barcode')
        return v.usesCombinedPrinting(item) ? executeBarcode1006(item, defer) : executeBarcode(item, defer);
    if (item.type === 'pictureFromMemory')
        return executePictureFromMemory(item, defer);
    if (item.type === 'pixels')
        return executePixelsBuffer(item, defer);
    return null;
}

function executeItems(items, defer) {
    var printed = false;
    for (var i = 0; i < items.length; ++i) {
        var result = executePrintItem(items[i], defer);
        if (result === null)
            continue;
        if (result.isError)
            return {result: result, printed: printed};
        printed = true;
    }
    return {result: Rvk.ok(), printed: printed};
}

function executePreItems(items) {
    return executeItems(items || [], Rvk.LIBRVK_DEFER_PRE).result;
}

// The post-items; the register's automatic cliche is switched off when they print anything.
function executePostItems(items) {
    Rvk.readModelFlags();
    var done = executeItems(items || [], Rvk.LIBRVK_DEFER_POST);
    if (done.printed)
        Rvk.disableAutoCliche();
    else
        Rvk.enableAutoCliche();
    return done.result;
}

function formTlv(tags) {
    for (var i = 0; i < tags.length; ++i)
        Rvk.setParam(tags[i][0], tags[i][1], IGNORE);
    if (Rvk.utilFormTlv() < 0)
        return null;
    return Rvk.getParamByteArray(Rvk.LIBRVK_PARAM_TAG_VALUE);
}

// Sets a tag printable, or not printed when the flag is false.
function setPrintable(id, value, print) {
    if (print === false)
        Rvk.setNonPrintableParam(id, value, IGNORE);
    else
        Rvk.setParam(id, value, IGNORE);
}

// The agent types of a list of words OR-ed into one sign.
function agentSign(agents) {
    var sign = Rvk.LIBRVK_AT_NONE;
    (agents || []).forEach(function (agent) { sign |= utils.AGENT_TYPES[agent] || 0; });
    return sign;
}

function setPhones(id, phones) {
    (phones || []).forEach(function (phone) { Rvk.setParam(id, phone, IGNORE); });
}

// The operator and paying agent tags of agent data, shared by positions and whole receipts.
function setAgentOperators(info) {
    var transfer = info.moneyTransferOperator;
    if (present(transfer)) {
        Rvk.setParam(1005, transfer.address, IGNORE);
        Rvk.setParam(1016, transfer.vatin, IGNORE);
        Rvk.setParam(1026, transfer.name, IGNORE);
        setPhones(1075, transfer.phones);
    }
    if (present(info.payingAgent)) {
        Rvk.setParam(1044, info.payingAgent.operation, IGNORE);
        setPhones(1073, info.payingAgent.phones);
    }
    if (present(info.receivePaymentsOperator))
        setPhones(1074, info.receivePaymentsOperator.phones);
}

function industryBytes(list) {
    var industry = [];
    for (var i = 0; i < (list || []).length; ++i) {
        var info = list[i];
        var bytes = formTlv([[1262, info.fois], [1263, info.date], [1264, info.number], [1265, info.industryAttribute]]);
        if (bytes === null)
            return null;
        industry.push(bytes);
    }
    return industry;
}

function checkResultBits(result) {
    if (!present(result))
        return undefined;
    return (result.imcCheckFlag ? 1 : 0) | (result.imcCheckResult ? 2 : 0) | (result.imcStatusInfo ? 4 : 0) |
        (result.imcEstimatedStatusCorrect ? 8 : 0) | (result.ecrStandAloneFlag ? 16 : 0);
}

// The marking data of a position: a marking code, else the marking parameters, else the
// nomenclature code. Answers false when the nomenclature code cannot be formed.
function setMarking(item) {
    if (present(item.markingCode) && present(item.markingCode.mark)) {
        Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_CODE, base64Bytes(item.markingCode.mark) || item.markingCode.mark);
        setIf(Rvk.LIBRVK_PARAM_MARKING_CODE_TYPE, utils.MARKING_CODE_TYPES[item.markingCode.type]);
        return true;
    }
    if (present(item.imcParams) && present(item.imcParams.imc)) {
        var imc = item.imcParams;
        Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_CODE, base64Bytes(imc.imc) || imc.imc);
        setIf(Rvk.LIBRVK_PARAM_MARKING_CODE_TYPE, utils.MARKING_CODE_TYPES_1_2[imc.imcType]);
        if (present(imc.itemFractionalAmount))
            Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY, imc.itemFractionalAmount);
        setIf(Rvk.LIBRVK_PARAM_MARKING_CODE_STATUS, utils.parseMarkingEstimatedStatus(imc.itemEstimatedStatus));
        setIf(Rvk.LIBRVK_PARAM_MARKING_PROCESSING_MODE, imc.imcModeProcessing);
        setIf(Rvk.LIBRVK_PARAM_MARKING_PRODUCT_ID, base64Bytes(imc.imcBarcode));
        setIf(Rvk.LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, checkResultBits(imc.itemInfoCheckResult));
        return true;
    }
    var code = item.nomenclatureCode;
    if (typeof code === 'string' && code !== '') {
        Rvk.setParam(1162, base64Bytes(code) || new Uint8Array(0));
    } else if (typeof code === 'object' && code !== null && Object.keys(code).length > 0) {
        Rvk.setParam(Rvk.LIBRVK_PARAM_NOMENCLATURE_TYPE, NOMENCLATURE_TYPES[code.type]);
        Rvk.setParam(Rvk.LIBRVK_PARAM_GTIN, code.gtin, IGNORE);
        Rvk.setParam(Rvk.LIBRVK_PARAM_SERIAL_NUMBER, code.serial);
        if (Rvk.utilFormNomenclature() < 0)
            return false;
        Rvk.setParam(1162, Rvk.getParamByteArray(Rvk.LIBRVK_PARAM_TAG_VALUE));
    }
    return true;
}

// Product codes go beside the marking data: the named codes to their tags, or the list.
function setProductCodes(codes) {
    if (!present(codes))
        return;
    for (var name in PRODUCT_CODE_TAGS)
        setIf(PRODUCT_CODE_TAGS[name], codes[name]);
    (codes.codes || []).forEach(function (code) { Rvk.setParam(Rvk.LIBRVK_PARAM_PRODUCT_CODE, code, IGNORE); });
}

// The parameters of a position's registration for the register's format version; null when
// they are set, else the failure of a composite value.
function setPositionParams(item, ffdVersion) {
    // Each run of a receipt sets these for every position: the fields are tested in place
    // (`!= null` is present()) rather than through a call per absent field.
    var R = Rvk;
    var ffd12 = ffdVersion >= R.LIBRVK_FFD_1_2;
    var agentInfo = item.agentInfo, supplierInfo = item.supplierInfo;
    var agentBytes, supplierBytes, industry;
    if (agentInfo != null) {
        setAgentOperators(agentInfo);
        if ((agentBytes = formTlv([])) === null)
            return R.error();
    }
    if (supplierInfo != null) {
        R.setParam(1225, supplierInfo.name, IGNORE);
        setPhones(1171, supplierInfo.phones);
        if ((supplierBytes = formTlv([])) === null)
            return R.error();
    }
    if (ffd12 && item.industryInfo != null && (industry = industryBytes(item.industryInfo)) === null)
        return R.error();
    // The nomenclature call consumes the parameters set before it: the product codes follow it.
    if ((item.markingCode != null || item.imcParams != null || item.nomenclatureCode != null) && !setMarking(item))
        return R.error();
    if (ffd12 && item.productCodes != null)
        setProductCodes(item.productCodes);
    if (agentInfo != null) {
        var sign = agentSign(agentInfo.agents);
        if (sign > 0)
            setPrintable(1222, sign, agentInfo.agentsPrint);
    }
    if (supplierInfo != null)
        setPrintable(1226, supplierInfo.vatin, supplierInfo.supplierVatinPrint);
    if (typeof agentBytes !== 'undefined')
        setPrintable(1223, agentBytes, agentInfo.agentDataPrint);
    if (typeof supplierBytes !== 'undefined')
        setPrintable(1224, supplierBytes, supplierInfo.supplierPrint);
    var value = item.measurementUnit;
    if (value != null) {
        if (ffd12)
            setIf(2108, utils.parseItemUnits(value));
        else
            R.setParam(1197, String(value), IGNORE);
    }
    if (typeof industry !== 'undefined') {
        for (var i = 0; i < industry.length; ++i)
            R.setParam(1260, industry[i]);
    }
    if ((value = item.exciseSum) != null)
        R.setParam(1229, value, IGNORE);
    if ((value = item.countryCode) != null)
        R.setParam(1230, value, IGNORE);
    if ((value = item.customsDeclaration) != null)
        R.setParam(1231, value, IGNORE);
    if ((value = item.ucUserParam3) != null)
        R.setUserParam(3, value);
    if ((value = item.ucUserParam4) != null)
        R.setUserParam(4, value);
    if ((value = item.ucUserParam5) != null)
        R.setUserParam(5, value);
    if ((value = item.ucUserParam6) != null)
        R.setUserParam(6, value);
    if (item.additionalAttribute != null)
        setPrintable(1191, item.additionalAttribute, item.additionalAttributePrint);
    R.setParam(R.LIBRVK_PARAM_COMMODITY_NAME, item.name, IGNORE);
    R.setParam(R.LIBRVK_PARAM_PRICE, item.price);
    R.setParam(R.LIBRVK_PARAM_QUANTITY, item.quantity);
    R.setParam(R.LIBRVK_PARAM_POSITION_SUM, item.amount);
    if ((value = item.infoDiscountAmount) != null)
        R.setParam(R.LIBRVK_PARAM_INFO_DISCOUNT_SUM, value, IGNORE);
    if ((value = item.department) != null)
        R.setParam(R.LIBRVK_PARAM_DEPARTMENT, value, IGNORE);
    var tax = item.tax;
    if (tax != null && tax.type != null) {
        R.setParam(R.LIBRVK_PARAM_TAX_TYPE, utils.parseTaxType(tax.type));
        R.setParam(R.LIBRVK_PARAM_USE_ONLY_TAX_TYPE, tax.sum == null);
        if (tax.sum != null)
            R.setParam(R.LIBRVK_PARAM_TAX_SUM, tax.sum, IGNORE);
    }
    if ((value = item.piece) != null)
        R.setParam(R.LIBRVK_PARAM_COMMODITY_PIECE, value, IGNORE);
    if (item.paymentMethod != null)
        setIf(1214, utils.parsePaymentMethod(item.paymentMethod));
    if (item.paymentObject != null)
        setIf(1212, utils.parsePaymentObject(item.paymentObject));
    if (item.customParameters != null)
        item.customParameters.forEach(function (p) { R.setUserParam(p.id, p.value); });
    if (item.positionForm != null)
        R.setParam(R.LIBRVK_PARAM_REGISTRATION_POSITION_FORM, utils.REGISTRATION_POSITION_FORM[item.positionForm]);
    return null;
}

// The register's format version, or undefined when reading it failed. A register that has no
// such query speaks a format before 1.2.
function ffdVersion() {
    Rvk.setParam(Rvk.LIBRVK_PARAM_FN_DATA_TYPE, Rvk.LIBRVK_FNDT_FFD_VERSIONS);
    if (Rvk.fnQueryData() >= 0)
        return Rvk.getParamInt(Rvk.LIBRVK_PARAM_FFD_VERSION);
    return Rvk.errorCode() === Rvk.LIBRVK_ERROR_NOT_SUPPORTED ? Rvk.LIBRVK_FFD_1_0_5 : undefined;
}

// A position's registration: null when the register took it, else the failure (a receipt
// registers ten positions and more, and needs no Result of each success); a receipt that has
// read the register's format version already hands it over.
function registerPosition(item, knownVersion) {
    var R = Rvk;
    var version = typeof knownVersion !== 'undefined' ? knownVersion : ffdVersion();
    if (typeof version === 'undefined')
        return R.error();
    var failed = setPositionParams(item, version);
    if (failed)
        return failed;
    R.registration();
    return R.errorCode() === 0 ? null : R.error();
}

// A position's registration with its Result.
function executePosition(item, knownVersion) {
    return registerPosition(item, knownVersion) || Rvk.error();
}

exports.LIBRVK_DEFER_AFTER_POSITIONS = LIBRVK_DEFER_AFTER_POSITIONS;
exports.base64Bytes = base64Bytes;
exports.formTlv = formTlv;
exports.executeText = executeText;
exports.executeBarcode = executeBarcode;
exports.executeBarcode1006 = executeBarcode1006;
exports.executePictureFromMemory = executePictureFromMemory;
exports.executePixelsBuffer = executePixelsBuffer;
exports.executeUserAttribute = executeUserAttribute;
exports.executeAdditionalAttribute = executeAdditionalAttribute;
exports.executePrintItem = executePrintItem;
exports.executePosition = executePosition;
exports.registerPosition = registerPosition;
exports.setPositionParams = setPositionParams;
exports.setAgentOperators = setAgentOperators;
exports.setPrintable = setPrintable;
exports.setPhones = setPhones;
exports.agentSign = agentSign;
exports.industryBytes = industryBytes;
exports.ffdVersion = ffdVersion;
exports.executePreItems = executePreItems;
exports.executePostItems = executePostItems;
