// The exchange with the data operator: documents not sent yet, the last errors, the warnings.
var steps = require('rvk10_tasks');

function execute(task) {
    return steps.exchangeStatus(Rvk.LIBRVK_FNDT_OFD_EXCHANGE_STATUS, Rvk.LIBRVK_FNDT_ERRORS, 'ofd');
}
