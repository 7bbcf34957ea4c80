// The fiscal result of a document by its number (the last one for a negative number), for
// callers that run scripts by name.
var utils = require('rvk10_utils');
var v = require('rvk10_validators');

var invalid = v.check(__scriptParams, function (params) {
    v.mustNumber(params.fiscalDocumentNumber, 'fiscalDocumentNumber');
    v.mustBoolean(params.recovery, 'recovery');
});
return invalid || utils.getFiscalDocumentResult(__scriptParams.fiscalDocumentNumber, __scriptParams.recovery);
