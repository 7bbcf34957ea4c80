// Checks a list of codes online, waits for each answer and keeps or drops each code by it.
var marks = require('rvk10_marks');
var steps = require('rvk10_tasks');

var entries = steps.checkedEntries(marks.validateValidateMarksTask, function (task) {
    return Rvk.ok(marks.executeValidateMarks(task));
});
var validateTask = entries.validateTask;
var execute = entries.execute;
