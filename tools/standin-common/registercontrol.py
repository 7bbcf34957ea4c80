"""What the register counterparts (the Kassatka stand-in, the Mitsu emulator)
share: the shift's totals by receipt type, and the control commands that change
a register's state the same way in both. Standard library only."""

from linecontrol import ControlError


def shift_totals(receipts, shift):
    """Kopecks per receipt type of the receipts of one shift."""
    totals = {}
    for r in receipts:
        if r["shift"] == shift:
            totals[r["type"]] = totals.get(r["type"], 0) + r["total"]
    return totals


def register_command(register, command, args, code=lambda c: c):
    """Runs one of the shared control commands on register (which has
    shift_open, shift_expired, rejected_codes and cash) and returns its reply
    lines, or None when command is not one of them. code normalises a marking
    code as the register stores it."""
    if command == "expire-shift":
        if not register.shift_open:
            raise ControlError("no open shift")
        register.shift_expired = True
        return []
    if command == "reject-code":
        if not args:
            raise ControlError("usage: reject-code CODE")
        register.rejected_codes.add(code(args[0]))
        return []
    if command == "cash":
        if not args or not args[0].isdigit():
            raise ControlError("usage: cash KOPECKS")
        register.cash = int(args[0])
        return []
    return None
