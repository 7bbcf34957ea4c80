// Checks a list of codes online, waits for each answer and keeps or drops each code by it.
var marks = require('rvk10_marks');

var entries = marks.taskEntries(marks.validateValidateMarksTask, function (task) {
    return Rvk.ok(marks.executeValidateMarks(task));
});
var validateTask = entries.validateTask;
var execute = entries.execute;
