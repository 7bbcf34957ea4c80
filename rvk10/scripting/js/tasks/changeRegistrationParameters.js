// Re-registers the register with changed data.
var registration = require('rvk10_registration');

var entries = registration.registrationEntries('changeRegistrationParameters');
var validateTask = entries.validateTask;
var execute = entries.execute;
