"""The state of the Kassatka register that the stand-in plays: shift, clock,
fiscal storage counters, cash drawer, stored receipts, reports and printed
lines, and what it answers to each REST request. Money is whole kopecks,
quantities whole thousandths of a unit: no floating point is kept.

Every request handler takes the request body (a JSON object) and returns the
reply object; a refusal raises RegisterError with the register's code, and the
reply then carries {"Response": {"Error": code, "ErrorMessages": [text]}}."""

import datetime
import threading

from fiscaldocuments import RebootFault, document, receipt_type
from registercontrol import shift_totals

# The register's error texts for the codes it answers with.
ERROR_TEXTS = {
    22: "Продолжительность смены более 24 часов",
    51: "Параметр команды содержит неверные данные",
    52: "Отсутствуют данные для команды",
    55: "Команда не реализована",
    60: "Смена открыта",
    61: "Смена не открыта",
    69: "Сумма всех оплат меньше итога чека",
    70: "Не хватает наличности в кассе",
    77: "Сумма безналичных оплат больше итога чека",
    79: "Неверный пароль для данной команды",
    90: "Скидка больше итога по строке",
    124: "Ошибочная дата",
    142: "Нулевой итог чека",
    143: "Итог чека больше 1 099 511 627 775 копеек",
    208: "Документ не содержит товарных позиций",
    240: "Ошибка при выполнении комплексной команды",
    241: "Неизвестная команда в пакете",
    243: "Отсутствует идентификатор запроса RequestId",
    246: "Ошибка при конвертации из JSON",
}

MAX_TOTAL = 1099511627775
# Document types of "Complex": sale, purchase, sale return, purchase return and
# the two purchase corrections; a sale or sale-return correction keeps 0 and 2.
DOCUMENT_TYPES = {0: "sale", 1: "buy", 2: "return", 3: "buy_return", 5: "buy", 7: "buy_return"}
# Payment keys of "Complex": a number, or an array of numbers for several
# payments of one kind.
PAYMENT_KEYS = ("Cash", "NonCash", "AdvancePayment", "Credit")
TAX_IDS = set(range(1, 13))


class RegisterError(Exception):
    def __init__(self, code, text=None):
        super().__init__(text or ERROR_TEXTS.get(code, "Ошибка %d" % code))
        self.code = code


def _int(body, key, default=None, low=None, high=None):
    """A whole number member (a JSON integer or a float without fraction)."""
    value = body.get(key, default)
    if value is None:
        raise RegisterError(52, "Нет значения %s" % key)
    if isinstance(value, bool) or not isinstance(value, (int, float)) or value != int(value):
        raise RegisterError(51, "Неверное значение %s" % key)
    value = int(value)
    if (low is not None and value < low) or (high is not None and value > high):
        raise RegisterError(51, "Значение %s вне допустимых пределов" % key)
    return value


def _text(body, key, default=""):
    value = body.get(key, default)
    if not isinstance(value, str):
        raise RegisterError(51, "Неверное значение %s" % key)
    return value


def _amounts(value, key):
    """A payment member: one amount or an array of amounts, each whole kopecks >= 0."""
    items = value if isinstance(value, list) else [value]
    out = []
    for v in items:
        if isinstance(v, bool) or not isinstance(v, (int, float)) or v != int(v) or v < 0:
            raise RegisterError(51, "Неверное значение %s" % key)
        out.append(int(v))
    return out


class Register:
    """One register. Every public method is called with the lock held."""

    def __init__(self, password, admin_password, serial="0499000000012345", fn_number="9960440300112233",
                 beyond_device_last_document=False):
        self.lock = threading.Lock()
        # A register of this family states no last document in its status; a
        # stand-in that does (for tests of a reader of such a key) says so.
        self.beyond_device_last_document = beyond_device_last_document
        self.password = password
        self.admin_password = admin_password
        self.serial = serial
        self.fn_number = fn_number
        self.inn = "7708123456"
        self.registration_number = "0000000001012345"
        self.organization = "ООО «Велмора»"
        self.address = "г. Москва, ул. Набережная, д. 1"
        self.ofd_name = "Тестовый ОФД"
        self.taxation_mask = 0b000011  # osn and usn income
        self.clock_offset = datetime.timedelta()
        self.pending_date = None
        self.pending_time = None
        self.shift_open = False
        self.shift_number = 0
        self.shift_opened_at = None
        self.shift_expired = False
        self.document_number = 0
        self.receipt_number = 0  # receipts of the open (or last) shift
        self.send_queue = 0
        self.cash = 0
        self.documents = []      # the fiscal documents made, as "documents" lists them
        self.reboot_fault = RebootFault()
        self.receipts = []
        self.reports = []
        self.prints = []
        self.drawer_opened = 0
        self.marking = []
        self.rejected_codes = set()

    # -- clock and counters

    def now(self):
        return (datetime.datetime.now() + self.clock_offset).replace(microsecond=0)

    def _next_document(self, kind, total=0, receipt=0):
        """Makes the next fiscal document of that type; returns its number."""
        self.document_number += 1
        self.send_queue += 1
        number = self.document_number
        self.documents.append(document(number, kind, total, self.fiscal_sign(number), self.shift_number, receipt))
        return number

    def fiscal_sign(self, number):
        # Ten digits that depend on the document only: repeatable in tests.
        return 1000000000 + (number * 7919 + int(self.fn_number[-6:])) % 9000000000

    def _document_reply(self, number, total=0):
        moment = self.now()
        return {
            "Date": {"Date": {"Year": moment.year - 2000, "Month": moment.month, "Day": moment.day},
                     "Time": {"Hour": moment.hour, "Minute": moment.minute, "Second": moment.second}},
            "FiscalDocNumber": number,
            "FiscalSign": self.fiscal_sign(number),
            "GrandTotal": total,
            "TurnNumber": self.shift_number,
        }

    def _check(self, body, admin):
        expected = self.admin_password if admin else self.password
        if _int(body, "Password", default=-1) != expected:
            raise RegisterError(79)

    def _need_shift(self):
        if not self.shift_open:
            raise RegisterError(61)
        if self.shift_expired:
            raise RegisterError(22)

    # -- requests

    def handle(self, name, body):
        handler = getattr(self, "do_" + name, None)
        if handler is None:
            raise RegisterError(55)
        return handler(body)

    def do_NoOperation(self, body):
        self._check(body, admin=False)
        return {}

    def do_LongDeviceStatus(self, body):
        self._check(body, admin=True)
        moment = self.now()
        mode = 4
        if self.shift_open:
            mode = 3 if self.shift_expired else 2
        status = {
            "Mode": mode,
            "CurrentDate": {"Year": moment.year - 2000, "Month": moment.month, "Day": moment.day},
            "CurrentTime": {"Hour": moment.hour, "Minute": moment.minute, "Second": moment.second},
            "Version": ["4", ".", "2"],
            "FNStatus": 0,
        }
        if self.beyond_device_last_document:
            # Beyond the device: the fiscal storage's document counter (the
            # last document made, 0 before the first).
            status["DocumentNumber"] = self.document_number
        return {"Response": {"Error": 0, "Status": status}, "FNSerialNumber": [ord(c) for c in self.fn_number]}

    def _exchange_status(self):
        return {"DocumentNumber": self.document_number - self.send_queue + 1 if self.send_queue else 0,
                "SendQueueLen": self.send_queue}

    def do_GetFDOExchangeStatus(self, body):
        self._check(body, admin=True)
        status = self._exchange_status()
        # Both places a reader may look: inside "Response" and at the root.
        return {"Response": {"Error": 0, "Status": status}, "Status": dict(status)}

    def do_GetTableData(self, body):
        self._check(body, admin=True)
        if _int(body, "Table") != 100 or _int(body, "Row") != 1:
            raise RegisterError(51)
        values = [(1, self.inn), (2, self.serial), (3, self.registration_number), (4, self.taxation_mask),
                  (6, self.organization), (7, self.address), (13, self.ofd_name), (16, self.fn_number)]
        return {"Response": {"Error": 0, "Values": [{"Field": f, "Value": v} for f, v in values]}}

    def do_OpenTurn(self, body):
        self._check(body, admin=False)
        if self.shift_open:
            raise RegisterError(60)
        self.shift_open = True
        self.shift_expired = False
        self.shift_number += 1
        self.shift_opened_at = self.now()
        self.receipt_number = 0
        number = self._next_document("openShift")
        self.reports.append({"kind": "open_shift", "shift": self.shift_number, "document": number})
        return self._document_reply(number)

    def do_CloseTurn(self, body):
        self._check(body, admin=False)
        if not self.shift_open:
            raise RegisterError(61)
        number = self._next_document("closeShift")
        self.reports.append({"kind": "close_shift", "shift": self.shift_number, "document": number,
                             "totals": self._shift_totals()})
        self.shift_open = False
        self.shift_expired = False
        return self._document_reply(number)

    def _shift_totals(self):
        return shift_totals(self.receipts, self.shift_number)

    def do_StateReport(self, body):
        self._check(body, admin=True)
        self.reports.append({"kind": "x_report", "shift": self.shift_number, "open": self.shift_open,
                             "totals": self._shift_totals(), "cash": self.cash})
        return {}

    def do_CashDrawer(self, body):
        self._check(body, admin=True)
        _int(body, "Pin", low=0, high=8)
        _int(body, "Duration", low=0, high=255)
        self.drawer_opened += 1
        return {}

    def _cash_operation(self, body, sign):
        self._check(body, admin=True)
        self._need_shift()
        amount = _int(body, "Amount", low=1, high=MAX_TOTAL)
        if sign < 0 and amount > self.cash:
            raise RegisterError(70)
        self.cash += sign * amount
        number = self._next_document("cashIn" if sign > 0 else "cashOut", amount)
        self.reports.append({"kind": "cash_in" if sign > 0 else "cash_out", "amount": amount, "document": number})
        return self._document_reply(number, amount)

    def do_CashIn(self, body):
        return self._cash_operation(body, +1)

    def do_CashOut(self, body):
        return self._cash_operation(body, -1)

    def do_PrepareDate(self, body):
        self._check(body, admin=True)
        self.pending_date = _date(body.get("Date"))
        return {}

    def do_PrepareTime(self, body):
        self._check(body, admin=True)
        self.pending_time = _time(body.get("Time"))
        return {}

    def do_ConfirmDate(self, body):
        self._check(body, admin=True)
        date, time = _date(body.get("Date")), _time(body.get("Time"))
        if (self.pending_date, self.pending_time) != (date, time):
            raise RegisterError(124)
        self.clock_offset = datetime.datetime.combine(date, time) - datetime.datetime.now().replace(microsecond=0)
        self.pending_date = self.pending_time = None
        return {}

    def do_Batch(self, body):
        requests = body.get("Requests")
        if not isinstance(requests, list):
            raise RegisterError(52)
        replies = []
        printed = []
        for item in requests:
            if isinstance(item, str):
                printed.append(item)
                replies.append({"Error": 0})
                continue
            if not isinstance(item, dict) or not isinstance(item.get("Path"), str) \
                    or not isinstance(item.get("Request"), dict):
                raise RegisterError(241)
            path = item["Path"]
            if not path.startswith("/fr/api/v2/"):
                raise RegisterError(241)
            reply = self.handle(path[len("/fr/api/v2/"):], item["Request"])
            replies.append(reply.get("Response", {"Error": 0}))
        if printed:
            self.prints.append(printed)
        return {"Response": {"Error": 0, "Responses": replies}}

    def do_PrepareMarkingCodes(self, body):
        self._check(body, admin=True)
        codes = body.get("MarkingCodes")
        if not isinstance(codes, list) or not codes:
            raise RegisterError(52)
        results = []
        for c in codes:
            if not isinstance(c, dict):
                raise RegisterError(51)
            code = _text(c, "MarkingCode")
            _int(c, "Qty", low=1)
            _int(c, "Unit", low=0, high=255)
            document_type = _int(c, "DocumentType", low=0, high=7)
            self.marking.append({"code": code, "document_type": document_type})
            if not code or code in self.rejected_codes:
                raise RegisterError(51, "Код маркировки не прошёл проверку")
            results.append({"MarkingCode": code, "Valid": True})
        return {"Response": {"Error": 0, "MarkingCodes": results}}

    def do_ClearMarkingCodes(self, body):
        self._check(body, admin=True)
        return {}

    def do_Complex(self, body):
        self._check(body, admin=False)
        self._need_shift()
        document_type = _int(body, "DocumentType", default=0)
        if document_type not in DOCUMENT_TYPES:
            raise RegisterError(51)
        lines = body.get("Lines")
        if not isinstance(lines, list):
            raise RegisterError(51)
        if not lines:
            raise RegisterError(208)
        stored_lines = [_line(line) for line in lines]
        total = sum(l["sum"] for l in stored_lines)
        if total <= 0:
            raise RegisterError(142)
        if total > MAX_TOTAL:
            raise RegisterError(143)
        payments = {}
        for key in PAYMENT_KEYS:
            if key in body:
                payments[key] = _amounts(body[key], key)
        paid = sum(sum(v) for v in payments.values())
        cashless = paid - sum(payments.get("Cash", []))
        if paid < total:
            raise RegisterError(69)
        if cashless > total:
            raise RegisterError(77)
        change = paid - total
        cash_part = sum(payments.get("Cash", [])) - change
        kind = DOCUMENT_TYPES[document_type]
        outgoing = kind in ("return", "buy")
        if outgoing and cash_part > self.cash:
            raise RegisterError(70)
        correction = bool(body.get("Correction", False))
        # The receipt is whole and paid: here the register makes it, unless it
        # restarts first ("fault reboot before-close").
        self.reboot_fault.check("before-close")
        self.cash += -cash_part if outgoing else cash_part
        self.receipt_number += 1
        number = self._next_document(receipt_type(kind, correction), total, self.receipt_number)
        receipt = {
            "document": number,
            "receipt": self.receipt_number,
            "shift": self.shift_number,
            "type": kind,
            "document_type": document_type,
            "correction": correction,
            "lines": stored_lines,
            "payments": payments,
            "total": total,
            "change": change,
            "tax_mode": _int(body, "TaxMode", default=0),
            "person": _text(body, "Person"),
            "person_inn": _text(body, "PersonINN"),
            "phone_or_email": _text(body, "PhoneOrEmail"),
            "fiscal_sign": self.fiscal_sign(number),
        }
        if receipt["correction"]:
            receipt["tax"] = body.get("Tax")
            receipt["reason"] = body.get("Reason")
        self.receipts.append(receipt)
        # Made and stored in the fiscal memory; a restart now loses only the reply.
        self.reboot_fault.check("after-close")
        reply = self._document_reply(number, total)
        reply["Response"] = {"Error": 0}
        return reply


def _date(value):
    if not isinstance(value, dict):
        raise RegisterError(52)
    try:
        year = _int(value, "Year")
        return datetime.date(year if year >= 100 else 2000 + year, _int(value, "Month"), _int(value, "Day"))
    except ValueError:
        raise RegisterError(124) from None


def _time(value):
    if not isinstance(value, dict):
        raise RegisterError(52)
    try:
        return datetime.time(_int(value, "Hour"), _int(value, "Minute"), _int(value, "Second"))
    except ValueError:
        raise RegisterError(124) from None


def _line(line):
    """One position of "Complex" as the register keeps it; its sum is
    round(Qty × Price / 1000) kopecks. A line has no discount of its own in
    the register's interface: a member the register does not know, such as
    "Discount", is ignored like any other, and the line is charged in full."""
    if not isinstance(line, dict):
        raise RegisterError(51)
    qty = _int(line, "Qty", low=1, high=99999999999)
    price = _int(line, "Price", low=0, high=MAX_TOTAL)
    gross = (qty * price + 500) // 1000
    tax_id = _int(line, "TaxId", low=0, high=12)
    if tax_id not in TAX_IDS:
        raise RegisterError(51, "Неверная ставка НДС")
    stored = {
        "description": _text(line, "Description"),
        "qty": qty,
        "price": price,
        "sum": gross,
        "tax_id": tax_id,
        "unit": _int(line, "Unit", default=255, low=0, high=255),
        "line_attribute": _int(line, "LineAttribute", default=1, low=1, high=33),
        "pay_attribute": _int(line, "PayAttribute", default=1, low=1, high=7),
    }
    for key, name in (("MarkingCode", "marking_code"),):
        if key in line:
            stored[name] = _text(line, key)
    for key, name in (("PreText", "pre_text"), ("PostText", "post_text")):
        if key in line:
            value = line[key]
            if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
                raise RegisterError(51, "Неверное значение %s" % key)
            stored[name] = value
    if "IndustryProps" in line:
        stored["industry_props"] = line["IndustryProps"]
    return stored
