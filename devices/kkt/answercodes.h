#pragma once

namespace Kkt {

// The error codes of a register's answer (IDevice::PromiseAnswer::errorCode)
// that the program gives itself, not a register or its driver library: one
// table for every driver and for the fiscal register service, so that a code
// means one thing wherever it is made and read. The fiscal register service
// decides by them whether a task may have reached its register: a code that
// drifted from this table would turn a lost answer into an ordinary failure,
// and the receipt could be sold a second time.
namespace AnswerCode {

// Nothing of the task reached the register (no connection, the register
// gone or removed): it may be offered again.
inline constexpr int NotDelivered = -3;
// The Orbek driver refused the task because another operation was in flight.
inline constexpr int Busy = -8;
// The register has no such operation (a Kassatka path it does not serve);
// the Mitsu register's acceptance of marking codes without any code.
inline constexpr int NotSupported = -9;
// A Kassatka reply that is not the register's JSON object with a "Response"
// object.
inline constexpr int UnreadableReply = -10;
// A dispatch gate failed the task (IDevice::DispatchGate): the driver never
// saw it.
inline constexpr int GateRefused = -11;
// An acceptance of marking codes without any code (Orbek, RR-Electro).
inline constexpr int NoCodes = -12;
// The driver has no answer of its library (a call that failed in the
// program, an answer that is not JSON, the driver gone with the task in
// flight): never success, and the task may have reached the register.
inline constexpr int NoAnswer = -20;
// The driver cannot tell whether the register did what the task asked: the
// request went out and no answer that can be trusted came back.
inline constexpr int OutcomeUnknown = -21;
// A dispatch gate held the task back for a while (Kkt::GateHeld): not a
// refusal, the gate's owner hands the task over again.
inline constexpr int GateHeld = -22;
// The RR-Electro driver library cannot be loaded: nothing reached the register.
inline constexpr int NoLibrary = -23;
// The driver had the task, but nothing of its request was written: no
// connection was made for it (refused, no route, the name not resolved, not
// made in time), or, for a task of several requests, for the one that makes
// its document. The register never got it: it may be sent again.
inline constexpr int NotSent = -24;

} // namespace AnswerCode

} // namespace Kkt
