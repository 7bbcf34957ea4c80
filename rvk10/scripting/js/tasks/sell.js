// A receipt of the task's type: sale, purchase or a return of either.
var receipt = require('rvk10_base_receipt');

function validateTask(task) {
    return receipt.validate(task);
}

function execute(task) {
    return receipt.executeReceipt(task);
}
