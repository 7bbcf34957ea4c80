// A non-fiscal document: its text, barcode, picture and pixel elements printed in order.
var v = require('rvk10_validators');
var items = require('rvk10_items');
var steps = require('rvk10_tasks');

function checks(task) {
    v.validatePrintItems(task.items, 'items');
    v.mustBooleanOrMissing(task.printFooter, 'printFooter');
}

var validateTask = steps.validator(checks);

function execute(task) {
    var failed = v.check(task, checks) || steps.cancelStep();
    if (failed)
        return failed;
    Rvk.enableAutoCliche();
    if (Rvk.beginNonfiscalDocument() < 0)
        return Rvk.error();
    for (var i = 0; i < task.items.length; ++i) {
        var result = items.executePrintItem(task.items[i]);
        if (result && result.isError) {
            Rvk.cancelReceipt();
            return result;
        }
    }
    Rvk.setParam(Rvk.LIBRVK_PARAM_PRINT_FOOTER, task.printFooter, Rvk.IGNORE_IF_EMPTY);
    if (Rvk.endNonfiscalDocument() < 0) {
        var failure = Rvk.error();
        Rvk.cancelReceipt();
        return failure;
    }
    return Rvk.ok();
}
