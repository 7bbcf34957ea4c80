// Registers the register with its fiscal storage.
var registration = require('rvk10_registration');

var entries = registration.registrationEntries('registration');
var validateTask = entries.validateTask;
var execute = entries.execute;
