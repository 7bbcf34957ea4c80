// A receipt of the task's type: sale, purchase or a return of either.
var receipt = require('rvk10_base_receipt');

// The engine hands the library's own scripts a number after the task: to the validation when
// the execution of the same text follows if it passes, and the same number to that execution.
function validateTask(task, announcement) {
    return receipt.validate(task, undefined, announcement);
}

// The execution may take the task object that passed validateTask (the engine then hands it
// that object instead of a fresh copy of the task).
var executeTakesValidatedTask = true;

function execute(task, announcement) {
    return receipt.executeReceipt(task, announcement);
}
