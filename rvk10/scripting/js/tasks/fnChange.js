// Re-registers the register after its fiscal storage was replaced.
var registration = require('rvk10_registration');

var entries = registration.registrationEntries('fnChange');
var validateTask = entries.validateTask;
var execute = entries.execute;
