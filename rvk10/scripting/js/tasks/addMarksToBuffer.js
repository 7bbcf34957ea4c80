// Checks a list of codes by the fiscal storage only and keeps each of them.
var marks = require('rvk10_marks');

var entries = marks.taskEntries(marks.validateListTask, marks.executeAddMarksToBuffer);
var validateTask = entries.validateTask;
var execute = entries.execute;
