// One element of a task (text, barcode, picture, pixels, attribute, position) turned into host
// parameters and one driver call; every execute function answers Rvk.error(), whose isError
// tells whether the last driver call failed.
var utils = require('rvk10_utils');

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
        return executeBarcode(item, defer);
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

function executePosition(item) {
    Rvk.setParam(Rvk.LIBRVK_PARAM_FN_DATA_TYPE, Rvk.LIBRVK_FNDT_FFD_VERSIONS);
    var ffd12 = Rvk.fnQueryData() >= 0 && Rvk.getParamInt(Rvk.LIBRVK_PARAM_FFD_VERSION) >= Rvk.LIBRVK_FFD_1_2;
    var nomenclature;
    if (typeof item.nomenclatureCode === 'object' && item.nomenclatureCode !== null &&
            Object.keys(item.nomenclatureCode).length > 0) {
        Rvk.setParam(Rvk.LIBRVK_PARAM_NOMENCLATURE_TYPE, NOMENCLATURE_TYPES[item.nomenclatureCode.type]);
        Rvk.setParam(Rvk.LIBRVK_PARAM_GTIN, item.nomenclatureCode.gtin, IGNORE);
        Rvk.setParam(Rvk.LIBRVK_PARAM_SERIAL_NUMBER, item.nomenclatureCode.serial);
        if (Rvk.utilFormNomenclature() < 0)
            return Rvk.error();
        nomenclature = Rvk.getParamByteArray(Rvk.LIBRVK_PARAM_TAG_VALUE);
    } else if (typeof item.nomenclatureCode === 'string' && item.nomenclatureCode !== '') {
        nomenclature = base64Bytes(item.nomenclatureCode);
    }
    var industry = [];
    if (ffd12 && Array.isArray(item.industryInfo)) {
        for (var i = 0; i < item.industryInfo.length; ++i) {
            var info = item.industryInfo[i];
            var bytes = formTlv([[1262, info.fois], [1263, info.date], [1264, info.number], [1265, info.industryAttribute]]);
            if (bytes === null)
                return Rvk.error();
            industry.push(bytes);
        }
    }
    Rvk.setParam(Rvk.LIBRVK_PARAM_COMMODITY_NAME, item.name, IGNORE);
    Rvk.setParam(Rvk.LIBRVK_PARAM_PRICE, item.price);
    Rvk.setParam(Rvk.LIBRVK_PARAM_QUANTITY, item.quantity);
    Rvk.setParam(Rvk.LIBRVK_PARAM_POSITION_SUM, item.amount);
    setIf(Rvk.LIBRVK_PARAM_INFO_DISCOUNT_SUM, item.infoDiscountAmount);
    setIf(Rvk.LIBRVK_PARAM_DEPARTMENT, item.department);
    if (present(item.tax) && present(item.tax.type)) {
        Rvk.setParam(Rvk.LIBRVK_PARAM_TAX_TYPE, utils.parseTaxType(item.tax.type));
        Rvk.setParam(Rvk.LIBRVK_PARAM_USE_ONLY_TAX_TYPE, !present(item.tax.sum));
        setIf(Rvk.LIBRVK_PARAM_TAX_SUM, item.tax.sum);
    }
    setIf(Rvk.LIBRVK_PARAM_COMMODITY_PIECE, item.piece);
    setIf(1214, utils.parsePaymentMethod(item.paymentMethod));
    setIf(1212, utils.parsePaymentObject(item.paymentObject));
    if (present(item.measurementUnit)) {
        if (ffd12)
            setIf(2108, utils.parseItemUnits(item.measurementUnit));
        else
            Rvk.setParam(1197, String(item.measurementUnit), IGNORE);
    }
    if (nomenclature !== undefined)
        Rvk.setParam(1162, nomenclature, IGNORE);
    if (present(item.markingCode) && present(item.markingCode.mark)) {
        Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_CODE, base64Bytes(item.markingCode.mark) || item.markingCode.mark);
        setIf(Rvk.LIBRVK_PARAM_MARKING_CODE_TYPE, utils.parseMarkingCodeType(item.markingCode.type));
    }
    if (present(item.imcParams)) {
        var imc = item.imcParams;
        Rvk.setParam(Rvk.LIBRVK_PARAM_MARKING_CODE, base64Bytes(imc.imc) || imc.imc);
        setIf(Rvk.LIBRVK_PARAM_MARKING_CODE_TYPE, utils.parseMarkingCodeTypeFfd_1_2(imc.imcType));
        setIf(Rvk.LIBRVK_PARAM_MARKING_CODE_STATUS, utils.parseMarkingEstimatedStatus(imc.itemEstimatedStatus));
        setIf(Rvk.LIBRVK_PARAM_MARKING_PROCESSING_MODE, imc.imcModeProcessing);
        setIf(Rvk.LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY, imc.itemFractionalAmount);
    }
    // Product codes travel beside a nomenclature code: both are kept.
    if (ffd12 && present(item.productCodes)) {
        var codes = item.productCodes;
        for (var name in PRODUCT_CODE_TAGS)
            setIf(PRODUCT_CODE_TAGS[name], codes[name]);
        (codes.codes || []).forEach(function (code) { Rvk.setParam(Rvk.LIBRVK_PARAM_PRODUCT_CODE, code, IGNORE); });
    }
    industry.forEach(function (bytes) { Rvk.setParam(1260, bytes); });
    setIf(1229, item.exciseSum);
    Rvk.setParam(1230, item.countryCode, IGNORE);
    Rvk.setParam(1231, item.customsDeclaration, IGNORE);
    [3, 4, 5, 6].forEach(function (n) {
        if (present(item['ucUserParam' + n]))
            Rvk.setUserParam(n, item['ucUserParam' + n]);
    });
    if (present(item.additionalAttribute)) {
        if (item.additionalAttributePrint === false)
            Rvk.setNonPrintableParam(1191, item.additionalAttribute, IGNORE);
        else
            Rvk.setParam(1191, item.additionalAttribute, IGNORE);
    }
    (item.customParameters || []).forEach(function (p) { Rvk.setUserParam(p.id, p.value); });
    if (present(item.positionForm))
        Rvk.setParam(Rvk.LIBRVK_PARAM_REGISTRATION_POSITION_FORM, utils.REGISTRATION_POSITION_FORM[item.positionForm]);
    Rvk.registration();
    return Rvk.error();
}

exports.LIBRVK_DEFER_AFTER_POSITIONS = LIBRVK_DEFER_AFTER_POSITIONS;
exports.base64Bytes = base64Bytes;
exports.formTlv = formTlv;
exports.executeText = executeText;
exports.executeBarcode = executeBarcode;
exports.executePictureFromMemory = executePictureFromMemory;
exports.executePixelsBuffer = executePixelsBuffer;
exports.executeUserAttribute = executeUserAttribute;
exports.executeAdditionalAttribute = executeAdditionalAttribute;
exports.executePrintItem = executePrintItem;
exports.executePosition = executePosition;
exports.executePreItems = executePreItems;
exports.executePostItems = executePostItems;
