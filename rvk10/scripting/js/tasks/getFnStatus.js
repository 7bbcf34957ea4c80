// The fiscal storage's last document and receipt numbers and its warnings.
var steps = require('rvk10_tasks');

function execute(task) {
    if (!steps.queryFn(Rvk.LIBRVK_FNDT_LAST_DOCUMENT))
        return Rvk.error();
    var status = {fiscalDocumentNumber: Rvk.getParamInt(Rvk.LIBRVK_PARAM_DOCUMENT_NUMBER)};
    if (!steps.queryFn(Rvk.LIBRVK_FNDT_SHIFT))
        return Rvk.error();
    status.fiscalReceiptNumber = Rvk.getParamInt(Rvk.LIBRVK_PARAM_RECEIPT_NUMBER);
    if (!steps.queryFn(Rvk.LIBRVK_FNDT_FN_INFO))
        return Rvk.error();
    status.warnings = steps.fnWarnings();
    return Rvk.ok({fnStatus: status});
}
