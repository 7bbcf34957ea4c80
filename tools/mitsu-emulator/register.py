"""The Mitsu register the emulator plays: its clock, shift, fiscal storage
counters, drawer cash, open document (receipt, correction or non-fiscal text),
stored receipts, documents and reports, and the answer to each command.
Money is whole kopecks (hundredths), quantities exact decimals: no binary
floating point is kept. Answers are texts: "<OK .../>" or "<ERROR No='n'/>"."""

import datetime
import decimal
import threading

from commands import error, ok
from fiscaldocuments import RebootFault, document, receipt_type
from registercontrol import shift_totals

# The register's error numbers it answers with.
E_UNKNOWN = 99           # unknown command or wrong form
E_MISSING = 97           # a required parameter is missing
E_OPERAND = 200          # a parameter is wrongly given
E_SHIFT_OPEN = 20
E_SHIFT_CLOSED = 21
E_DOCUMENT_OPEN = 22
E_RECEIPT_NOT_OPEN = 33
E_NO_DOCUMENT = 37
E_SHIFT_EXPIRED = 38
E_EMPTY_RECEIPT = 42
E_STAGE = 43
E_UNDERPAID = 121
E_CASHLESS = 141
E_CASHIER = 126
E_DATA = 208
E_NO_SUCH_DOCUMENT = 8
E_MARK = 71
E_PAPER = 500
E_COVER = 501

RECEIPT_TYPES = {"1": "sale", "2": "return", "3": "buy", "4": "buy_return"}
TAX_CODES = {str(n) for n in range(1, 13)}
UNIT_CODES = {"0", "10", "11", "12", "20", "21", "22", "30", "31", "32", "40", "41", "255"}
MAX_MONEY = 10 ** 12


class Refused(Exception):
    def __init__(self, number):
        super().__init__(number)
        self.number = number


def _money(text, name):
    if text is None:
        raise Refused(E_MISSING)
    if not text.isdigit() or len(text) > 13:
        raise Refused(E_OPERAND)
    value = int(text)
    if value > MAX_MONEY:
        raise Refused(E_OPERAND)
    return value


def _quantity(text):
    if text is None:
        raise Refused(E_MISSING)
    try:
        q = decimal.Decimal(text)
    except decimal.InvalidOperation:
        raise Refused(E_OPERAND) from None
    if not q.is_finite() or q <= 0 or q > 10 ** 7:
        raise Refused(E_OPERAND)
    return q


def _rubles(kopecks):
    return "%d.%02d" % divmod(kopecks, 100)


class Register:
    """One register; every method is called with the lock held."""

    def __init__(self, beyond_device_last_document=False):
        self.lock = threading.Lock()
        # A register of this family tells no last document: neither the
        # storage's counter nor a kept document by its number. An emulator
        # that does (for tests of a reader of such answers) says so.
        self.beyond_device_last_document = beyond_device_last_document
        self.serial = "065001234567"
        self.model = "MITSU-1-F"
        self.version = "1.2.34"
        self.fn_number = "9999078900001234"
        self.clock_offset = datetime.timedelta()
        self.timezone = None
        self.cashier = None
        self.shift_open = False
        self.shift_number = 0
        self.shift_expired = False
        self.document_number = 0
        self.receipt_number = 0
        self.unsent = 0
        self.cash = 0
        self.doc = None          # the open document: a dict
        self.pending = None      # a position given but not yet committed by ADD LINE
        self.mark_next = None    # a marking code set for the next position
        self.receipts = []
        self.fiscal_documents = []  # the fiscal memory, as "documents" lists it
        self.document_times = {}    # document number -> when it was made
        self.reboot_fault = RebootFault()
        self.documents = []         # the non-fiscal documents printed
        self.reports = []
        self.marks = []
        self.rejected_codes = set()
        self.paper_out = False
        self.cover_open = False
        self.drawer_opened = 0
        self.printed = 0

    # -- helpers

    def now(self):
        return (datetime.datetime.now() + self.clock_offset).replace(microsecond=0)

    def _fiscal(self, kind, total=0, receipt=0):
        """Makes the next fiscal document of that type: (its number, its fiscal sign)."""
        self.document_number += 1
        self.unsent += 1
        number = self.document_number
        sign = 1000000000 + (number * 7919 + 424242) % 9000000000
        self.fiscal_documents.append(document(number, kind, total, sign, self.shift_number, receipt))
        self.document_times[number] = self.now()
        return number, sign

    def reboot(self):
        """The register restarts: a document begun and not closed is lost (the
        fiscal memory, the counters, the shift and the cash stay)."""
        self.doc = self.pending = self.mark_next = None

    def _printer(self):
        if self.paper_out:
            raise Refused(E_PAPER)
        if self.cover_open:
            raise Refused(E_COVER)

    def _need_shift(self):
        if not self.shift_open:
            raise Refused(E_SHIFT_CLOSED)
        if self.shift_expired:
            raise Refused(E_SHIFT_EXPIRED)

    def _no_document(self):
        if self.doc is not None:
            raise Refused(E_DOCUMENT_OPEN)

    # -- one command

    def execute(self, element):
        """The answer text to one parsed command."""
        handler = getattr(self, "_" + element.name.lower(), None)
        try:
            if handler is None:
                raise Refused(E_UNKNOWN)
            return handler(element)
        except Refused as r:
            return error(r.number)

    def _get(self, e):
        a = e.attributes
        moment = self.now()
        if "DATE" in a and "TIME" in a:
            return ok([("DATE", moment.strftime("%Y-%m-%d")), ("TIME", moment.strftime("%H:%M:%S"))])
        if a.get("VER") == "?":
            return ok([("VER", self.version), ("SERIAL", self.serial)])
        if a.get("DEV") == "?":
            return ok([("DEV", self.model)])
        if a.get("REG") == "?":
            return ok([("T1037", "0000000002012345"), ("T1062", "0,1"), ("T1018", "7708123456")],
                      [("T1048", "ООО \"Велмора\""), ("T1009", "г. Москва, ул. Набережная, д. 1"),
                       ("T1046", "Тестовый ОФД")])
        beyond = self.beyond_device_last_document
        if a.get("INFO") == "F":
            return ok([("FN", self.fn_number), ("FFD", "1.2"), ("VALID", "2028-06-30")]
                      + ([("LAST", self.document_number)] if beyond else []))
        if a.get("INFO") == "0":
            state = 0
            if self.shift_open:
                state = 9 if self.shift_expired else 1
            return ok([("STATE", state)] + ([("SHIFT", self.shift_number), ("CHECK", self.receipt_number)]
                                            if beyond else []))
        if a.get("INFO") == "O":
            return ok([("COUNT", self.unsent), ("FIRST", self.document_number - self.unsent + 1 if self.unsent else 0),
                       ("DATE", moment.strftime("%Y-%m-%d")), ("TIME", moment.strftime("%H:%M"))])
        if a.get("DOC") == "0":
            return ok([("STATE", 1 if self.doc else 0)]
                      + ([("TYPE", self.doc["kind"] if self.doc else "")] if beyond else []))
        if beyond and a.get("DOC", "").isdigit():
            return self._kept_document(int(a["DOC"]))
        raise Refused(E_UNKNOWN)

    def _kept_document(self, number):
        """<GET DOC='n'/>: fiscal document n of the fiscal memory (none such: 8)."""
        if not 1 <= number <= len(self.fiscal_documents):
            raise Refused(E_NO_SUCH_DOCUMENT)
        d, moment = self.fiscal_documents[number - 1], self.document_times[number]
        return ok([("FD", d["number"]), ("TYPE", d["type"]), ("FP", d["sign"]), ("TOTAL", _rubles(d["total"])),
                   ("SHIFT", d["shift"]), ("CHECK", d["receipt"]), ("DATE", moment.strftime("%Y-%m-%d")),
                   ("TIME", moment.strftime("%H:%M:%S"))])

    def _set(self, e):
        a = e.attributes
        if "CASHIER" in a:
            self.cashier = (a["CASHIER"], a.get("INN", ""))
            return ok()
        if "TIMEZONE" in a:
            if not a["TIMEZONE"].isdigit() or not 1 <= int(a["TIMEZONE"]) <= 11:
                raise Refused(E_OPERAND)
            self.timezone = int(a["TIMEZONE"])
            return ok()
        if "DATE" in a and "TIME" in a:
            try:
                moment = datetime.datetime.strptime(a["DATE"] + " " + a["TIME"], "%Y-%m-%d %H:%M:%S")
            except ValueError:
                raise Refused(204) from None
            self.clock_offset = moment - datetime.datetime.now().replace(microsecond=0)
            return ok()
        raise Refused(E_UNKNOWN)

    def _device(self, e):
        job = e.attr("JOB")
        if job not in ("1", "2", "4"):
            raise Refused(E_OPERAND)
        if job == "4":
            self.drawer_opened += 1
        return ok()

    def _print(self, e):
        self._printer()
        self.printed += 1
        return ok()

    def _make(self, e):
        if e.attr("REPORT") != "X":
            raise Refused(E_OPERAND)
        self._printer()
        self._no_document()
        self.reports.append({"kind": "x_report", "shift": self.shift_number, "open": self.shift_open,
                             "cash": self.cash, "totals": self._shift_totals()})
        return ok()

    def _shift_totals(self):
        return shift_totals(self.receipts, self.shift_number)

    def _do(self, e):
        a = e.attributes
        if "SHIFT" in a:
            return self._shift(a["SHIFT"])
        if "MARK" in a:
            return self._mark(e, a["MARK"].upper())
        check = a.get("CHECK")
        if check is None:
            raise Refused(E_UNKNOWN)
        step = getattr(self, "_check_" + check.lower(), None)
        if step is None:
            raise Refused(E_OPERAND)
        return step(e)

    def _add(self, e):
        a = e.attributes
        if "FORM" in a:
            return self._text_line(a["FORM"], e.child_text("TEXT"))
        if "BAR" in a:
            return self._barcode(e)
        if "LINE" in a:
            return self._line(a["LINE"])
        if "CASH" in a:
            return self._cash(a["CASH"])
        if "DATA" in a:
            return self._data(e)
        if "ITEM" in a:
            return self._position(e)
        raise Refused(E_UNKNOWN)

    # -- shift

    def _shift(self, action):
        self._printer()
        self._no_document()
        if self.cashier is None:
            raise Refused(E_CASHIER)
        if action == "OPEN":
            if self.shift_open:
                raise Refused(E_SHIFT_OPEN)
            self.shift_open, self.shift_expired = True, False
            self.shift_number += 1
            self.receipt_number = 0
        elif action == "CLOSE":
            if not self.shift_open:
                raise Refused(E_SHIFT_CLOSED)
            self.reports.append({"kind": "close_shift", "shift": self.shift_number, "totals": self._shift_totals(),
                                 "cashier": self.cashier[0]})
            self.shift_open = self.shift_expired = False
        else:
            raise Refused(E_OPERAND)
        number, sign = self._fiscal("openShift" if action == "OPEN" else "closeShift")
        if action == "OPEN":
            self.reports.append({"kind": "open_shift", "shift": self.shift_number, "document": number,
                                 "cashier": self.cashier[0]})
        return ok([("SHIFT", self.shift_number), ("FD", number), ("FP", sign)])

    # -- documents

    def _check_txt(self, e):
        self._printer()
        self._no_document()
        self.doc = {"kind": "TXT", "lines": [], "cash": None}
        return ok()

    def _check_open(self, e, correction=False):
        self._printer()
        self._no_document()
        self._need_shift()
        if self.cashier is None:
            raise Refused(E_CASHIER)
        kind = RECEIPT_TYPES.get(e.attr("TYPE"))
        if kind is None:
            raise Refused(E_OPERAND)
        tax = e.attr("TAX")
        if tax not in ("0", "1", "2", "4", "5"):
            raise Refused(107)
        self.doc = {"kind": "CORR" if correction else "RECEIPT", "type": kind, "tax": int(tax), "positions": [],
                    "stage": "items" if correction else "open", "contact": None, "attributes": [],
                    "payments": None, "correction": None}
        if correction:
            base = e.child("T1174")
            if e.child_text("T1173") is None or base is None or base.child_text("T1178") is None:
                self.doc = None
                raise Refused(E_MISSING)
            self.doc["correction"] = {"type": e.child_text("T1173"), "date": base.child_text("T1178")}
        self.pending = None
        return ok()

    def _check_corr(self, e):
        return self._check_open(e, correction=True)

    def _receipt(self, *stages):
        if self.doc is None or self.doc["kind"] not in ("RECEIPT", "CORR"):
            raise Refused(E_RECEIPT_NOT_OPEN)
        if stages and self.doc["stage"] not in stages:
            raise Refused(E_STAGE)
        return self.doc

    def _check_begin(self, e):
        doc = self._receipt("open")
        doc["stage"] = "items"
        return ok()

    def _check_total(self, e):
        doc = self._receipt("items")
        self._commit_pending()
        if not doc["positions"]:
            raise Refused(E_EMPTY_RECEIPT)
        doc["stage"] = "total"
        return ok([("TOTAL", _rubles(self._receipt_total(doc)))])

    def _check_pay(self, e):
        doc = self._receipt("total")
        payments = {}
        for key, name in (("PA", "cash"), ("PB", "other"), ("PC", "advance"), ("PD", "credit")):
            value = e.attr(key)
            payments[name] = _money(value, key) if value is not None else 0
        if e.attr("PA") is None:
            raise Refused(E_MISSING)
        total = self._receipt_total(doc)
        paid = sum(payments.values())
        if paid < total:
            raise Refused(E_UNDERPAID)
        if paid - payments["cash"] > total:
            raise Refused(E_CASHLESS)
        change = paid - total
        cash_part = payments["cash"] - change
        outgoing = doc["type"] in ("return", "buy")
        if outgoing and cash_part > self.cash:
            raise Refused(E_DATA)
        doc["payments"], doc["change"], doc["cash_part"] = payments, change, cash_part
        if doc["kind"] == "CORR":
            # A correction is made when it is paid.
            return self._fiscalise(doc)
        doc["stage"] = "paid"
        return ok([("CHANGE", _rubles(change))])

    def _check_end(self, e):
        doc = self._receipt("paid")
        doc["stage"] = "ended"
        return ok()

    def _check_close(self, e):
        if self.doc is not None and self.doc["kind"] == "TXT":
            return self._close_text()
        doc = self._receipt("ended")
        return self._fiscalise(doc)

    def _check_cancel(self, e):
        if self.doc is None:
            raise Refused(E_NO_DOCUMENT)
        self.doc = self.pending = self.mark_next = None
        return ok()

    def _receipt_total(self, doc):
        return sum(p["sum"] for p in doc["positions"])

    def _fiscalise(self, doc):
        self._printer()
        # The receipt is whole and paid: here the register makes it, unless it
        # restarts first ("fault reboot before-close").
        self.reboot_fault.check("before-close")
        total = self._receipt_total(doc)
        outgoing = doc["type"] in ("return", "buy")
        self.cash += -doc["cash_part"] if outgoing else doc["cash_part"]
        self.receipt_number += 1
        number, sign = self._fiscal(receipt_type(doc["type"], doc["kind"] == "CORR"), total, self.receipt_number)
        moment = self.now()
        receipt = {
            "document": number, "receipt": self.receipt_number, "shift": self.shift_number, "type": doc["type"],
            "correction": doc["correction"], "tax": doc["tax"], "positions": doc["positions"],
            "payments": doc["payments"], "change": doc["change"], "total": total, "contact": doc["contact"],
            "attributes": doc["attributes"], "cashier": self.cashier[0], "cashier_inn": self.cashier[1],
            "fiscal_sign": sign,
        }
        self.receipts.append(receipt)
        self.doc = self.pending = self.mark_next = None
        # Made and stored in the fiscal memory; a restart now loses only the answer.
        self.reboot_fault.check("after-close")
        return ok([("CHECK", self.receipt_number), ("FD", number), ("FP", sign), ("TOTAL", _rubles(total)),
                   ("SHIFT", self.shift_number), ("DATE", moment.strftime("%Y-%m-%d")),
                   ("TIME", moment.strftime("%H:%M:%S"))])

    # -- receipt content

    def _data(self, e):
        doc = self._receipt("open", "items")
        contact, extra = e.child_text("T1008"), e.child_text("T1192")
        if contact is None and extra is None:
            raise Refused(E_MISSING)
        if contact is not None:
            doc["contact"] = contact
        if extra is not None:
            doc["attributes"].append(extra)
        return ok()

    def _position(self, e):
        doc = self._receipt("items")
        self._commit_pending()
        quantity = _quantity(e.attr("ITEM"))
        price = _money(e.attr("PRICE"), "PRICE")
        tax, unit = e.attr("TAX"), e.attr("UNIT")
        if tax not in TAX_CODES or unit not in UNIT_CODES:
            raise Refused(117 if tax not in TAX_CODES else 112)
        name = e.child_text("NAME")
        if not name:
            raise Refused(111)
        total = int((quantity * price).to_integral_value(rounding=decimal.ROUND_HALF_UP))
        if total > MAX_MONEY:
            raise Refused(120)
        position = {"name": name, "quantity": str(quantity.normalize()), "price": price, "sum": total,
                    "tax": int(tax), "unit": int(unit), "type": e.attr("TYPE")}
        requisite = e.child("T1260")
        if requisite is not None:
            position["industry"] = {c.name: c.text for c in requisite.children}
        if self.mark_next is not None:
            position["marking"] = self.mark_next
            self.mark_next = None
        self.pending = position
        return ok()

    def _commit_pending(self):
        if self.pending is not None:
            self.doc["positions"].append(self.pending)
            self.pending = None

    def _line(self, value):
        if self.doc is None:
            raise Refused(E_NO_DOCUMENT)
        if not value.isdigit():
            raise Refused(E_OPERAND)
        if self.doc["kind"] == "TXT":
            self.doc["lines"].append({"separator": int(value)})
        else:
            self._commit_pending()
        return ok()

    def _text_line(self, form, text):
        if self.doc is None or self.doc["kind"] != "TXT":
            raise Refused(E_NO_DOCUMENT)
        if len(form) != 6 or not form.isdigit():
            raise Refused(E_OPERAND)
        if text is None:
            raise Refused(E_MISSING)
        if len(text) > 256:
            raise Refused(207)
        self.doc["lines"].append({"form": form, "text": text})
        return ok()

    def _barcode(self, e):
        if self.doc is None or self.doc["kind"] != "TXT":
            raise Refused(E_NO_DOCUMENT)
        value = e.child_text("VAL")
        if value is None or not e.attr("BAR").isdigit():
            raise Refused(E_MISSING if value is None else E_OPERAND)
        self.doc["lines"].append({"barcode": int(e.attr("BAR")), "value": value, "align": e.attr("ALIGN")})
        return ok()

    def _cash(self, value):
        if self.doc is None or self.doc["kind"] != "TXT":
            raise Refused(E_NO_DOCUMENT)
        self._need_shift()
        if not value or value[0] not in "+-":
            raise Refused(E_OPERAND)
        amount = _money(value[1:], "CASH")
        if amount == 0:
            raise Refused(E_OPERAND)
        if value[0] == "-" and amount > self.cash:
            raise Refused(E_DATA)
        self.doc["cash"] = amount if value[0] == "+" else -amount
        return ok()

    def _close_text(self):
        self._printer()
        doc, self.doc = self.doc, None
        if doc["cash"] is not None:
            self.cash += doc["cash"]
            number, _ = self._fiscal("cashIn" if doc["cash"] > 0 else "cashOut", abs(doc["cash"]))
            self.reports.append({"kind": "cash_in" if doc["cash"] > 0 else "cash_out",
                                 "amount": abs(doc["cash"]), "document": number})
        else:
            self.documents.append(doc["lines"])
        return ok()

    # -- marking codes

    def _mark(self, e, action):
        if action in ("CLEAR", "RESET", "SAVE"):
            return ok()
        code = e.child_text("KM")
        if action in ("TRY", "GET", "SET"):
            if not code or any(c not in "0123456789abcdefABCDEF" for c in code) or len(code) % 2:
                raise Refused(E_OPERAND)
            code = code.lower()
        if action == "TRY":
            self.marks.append({"code": code, "step": "try"})
            return ok([("RES", 0)])
        if action == "GET":
            self.marks.append({"code": code, "step": "get"})
            return ok([("ITEM", 1)])
        if action == "REQ":
            status = e.attr("ST")
            if status is None or not status.isdigit():
                raise Refused(E_MISSING)
            last = self.marks[-1]["code"] if self.marks else None
            self.marks.append({"code": last, "step": "req", "status": int(status)})
            if last is None or last in self.rejected_codes:
                raise Refused(E_MARK)
            return ok([("RES", 15), ("ST", status)])
        if action == "SET":
            self._receipt("items")
            status = e.attr("ST")
            if status is None or not status.isdigit():
                raise Refused(E_MISSING)
            if code in self.rejected_codes:
                raise Refused(462)
            self.mark_next = {"code": code, "status": int(status)}
            return ok()
        raise Refused(E_OPERAND)
