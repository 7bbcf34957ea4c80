"""What every register counterpart (the Kassatka stand-in, the Mitsu emulator)
keeps of its fiscal memory and tells over its control port alike: the fiscal
documents it made, listed by "documents" as lines "DOC <compact JSON>" and a
last line "COUNT <n>", and the reboot fault "fault reboot before-close|after-close
[once]", which restarts the register on the next command that closes a receipt.
Standard library only."""

import json

from linecontrol import ControlError

# The type of a fiscal document as the listing names it.
TYPES = ("sell", "sellReturn", "sellCorrection", "sellReturnCorrection", "openShift", "closeShift",
         "cashIn", "cashOut", "other")
MOMENTS = ("before-close", "after-close")


def receipt_type(kind, correction):
    """The listing's type of a receipt of kind "sale", "return", "buy" or
    "buy_return"; purchases are "other"."""
    base = {"sale": "sell", "return": "sellReturn"}.get(kind)
    if base is None:
        return "other"
    return base + "Correction" if correction else base


def document(number, kind, total=0, sign="", shift=0, receipt=0):
    """One fiscal document as the listing holds it; sign is the fiscal sign
    as the register prints it (text), "" where the register has none."""
    if kind not in TYPES:
        raise ValueError("no document type %s" % kind)
    return {"number": number, "type": kind, "total": total, "sign": str(sign), "shift": shift, "receipt": receipt}


def listing(documents):
    """The reply lines of "documents": oldest first, then the count."""
    lines = ["DOC " + json.dumps(d, ensure_ascii=False, separators=(",", ":")) for d in documents]
    return lines + ["COUNT %d" % len(documents)]


class Rebooted(Exception):
    """The register restarted while it served a command: it answers nothing."""


class RebootFault:
    """The armed reboot fault: at which moment of the next receipt-closing
    command the register restarts, and whether only once."""

    def __init__(self):
        self.moment = None
        self.once = False

    def arm(self, args):
        """Takes the arguments after "fault reboot"."""
        if not args or args[0] not in MOMENTS or args[1:] not in ([], ["once"]):
            raise ControlError("usage: fault reboot before-close|after-close [once]")
        self.moment, self.once = args[0], len(args) == 2

    def clear(self):
        self.moment = None

    def check(self, moment):
        """Raises Rebooted when the fault is armed for this moment of a
        receipt-closing command (and disarms a fault given "once")."""
        if self.moment == moment:
            if self.once:
                self.moment = None
            raise Rebooted(moment)
