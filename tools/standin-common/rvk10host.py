"""A register served through our own driver library: the stand-ins of the
remote driver server and of the register's driver service load librvk10 with
ctypes, open one handle on the register its settings name (the register
emulator in tests) and run each driver method the client asks for through the
library's reflection entry, whose request and answer documents are BSON
(method "m", parameter entries "p", file "f"). One method runs at a time.

A library built with AddressSanitizer only loads after its runtime:
reexec_for_sanitizer() restarts the interpreter with the runtime preloaded.
Also the switches that name the library and the register, and the canned
answers that stand in for the register's where a test sets them."""

import atexit
import ctypes
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

import bsoncodec
from linecontrol import ControlError

PARAM_METHOD_DATA = 65833
PARAM_METHOD_RESULT = 65834
ERROR_NO_CONNECTION = 2
MAX_RESULT = 64 * 1024 * 1024


def reexec_for_sanitizer(library):
    """When the library needs the AddressSanitizer runtime and this process was not
    started with it, starts this script again with it preloaded (never returns then)."""
    if not library or os.environ.get("VL_STANDIN_PRELOADED"):
        return
    try:
        with open(library, "rb") as f:
            needs = b"libasan.so" in f.read()
    except OSError:
        return
    if not needs:
        return
    def runtime(name):
        return subprocess.run(["gcc", "-print-file-name=" + name], capture_output=True, text=True).stdout.strip()
    env = dict(os.environ)
    env["VL_STANDIN_PRELOADED"] = "1"
    # The C++ runtime too, so that the sanitizer finds the exception functions it wraps.
    preload = (runtime("libasan.so"), runtime("libstdc++.so"), env.get("LD_PRELOAD", ""))
    env["LD_PRELOAD"] = " ".join(p for p in preload if p)
    # The interpreter's own allocations are not ours to report.
    env["ASAN_OPTIONS"] = "detect_leaks=0:" + env.get("ASAN_OPTIONS", "")
    sys.stdout.flush()
    os.execve(sys.executable, [sys.executable] + sys.argv, env)


def use_own_driver_folder():
    """The library keeps its log, settings and cache files in its driver folder, by
    default under the user's home: unless the caller names one (RVK10_HOME), this
    process gets a folder of its own, removed when it ends."""
    if os.environ.get("RVK10_HOME"):
        return
    folder = tempfile.mkdtemp(prefix="rvk10-standin-")
    os.environ["RVK10_HOME"] = folder
    atexit.register(shutil.rmtree, folder, True)


class Rvk10Register:
    """One driver handle on one register. call(request) runs one method."""

    def __init__(self, library, settings):
        use_own_driver_folder()
        self.lib = ctypes.CDLL(library)
        self.lock = threading.Lock()
        L = self.lib
        L.librvk_create.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
        L.librvk_destroy.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
        for name in ("librvk_open", "librvk_close", "librvk_is_opened", "librvk_error_code",
                     "librvk_reflection_call", "librvk_reset_params"):
            getattr(L, name).argtypes = [ctypes.c_void_p]
            getattr(L, name).restype = ctypes.c_int
        L.librvk_set_settings.argtypes = [ctypes.c_void_p, ctypes.c_wchar_p]
        L.librvk_error_description.argtypes = [ctypes.c_void_p, ctypes.c_wchar_p, ctypes.c_int]
        L.librvk_set_param_bytearray.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
        L.librvk_get_param_bytearray.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
        L.librvk_get_param_bytearray.restype = ctypes.c_int
        L.librvk_get_version_string.restype = ctypes.c_char_p
        self.handle = ctypes.c_void_p()
        if L.librvk_create(ctypes.byref(self.handle)) != 0:
            raise OSError("librvk_create failed")
        if L.librvk_set_settings(self.handle, settings) != 0:
            raise ValueError("settings refused: %s" % self._error()[1])

    def version(self):
        return (self.lib.librvk_get_version_string() or b"").decode("utf-8", "replace")

    def _error(self):
        code = self.lib.librvk_error_code(self.handle)
        buf = ctypes.create_unicode_buffer(1024)
        self.lib.librvk_error_description(self.handle, buf, len(buf))
        return code, buf.value

    def ensure_open(self):
        """(0, "") when the handle is open, else the driver's error of opening it."""
        with self.lock:
            if self.lib.librvk_is_opened(self.handle):
                return 0, ""
            if self.lib.librvk_open(self.handle) == 0:
                return 0, ""
            return self._error()

    def is_open(self):
        with self.lock:
            return bool(self.lib.librvk_is_opened(self.handle))

    def close(self):
        with self.lock:
            self.lib.librvk_close(self.handle)

    def call(self, request):
        """Runs one method: request is the dict {"m", "p", "w", "f"}. Returns
        (answer dict with "p" and maybe "f", error code, description)."""
        data = bsoncodec.encode(request)
        with self.lock:
            if not self.lib.librvk_is_opened(self.handle) and self.lib.librvk_open(self.handle) != 0:
                code, text = self._error()
                return {"p": []}, code, text
            self.lib.librvk_reset_params(self.handle)
            self.lib.librvk_set_param_bytearray(self.handle, PARAM_METHOD_DATA, data, len(data))
            failed = self.lib.librvk_reflection_call(self.handle) != 0
            code, text = self._error() if failed else (0, "")
            size = self.lib.librvk_get_param_bytearray(self.handle, PARAM_METHOD_RESULT, None, 0)
            answer = {"p": []}
            if 0 < size <= MAX_RESULT:
                buf = ctypes.create_string_buffer(size)
                self.lib.librvk_get_param_bytearray(self.handle, PARAM_METHOD_RESULT, buf, size)
                try:
                    answer = bsoncodec.decode(buf.raw[:size])
                except bsoncodec.BsonError:
                    answer = {"p": []}
            if failed and code == 0:
                code = -1
            return answer, code, text

    def destroy(self):
        with self.lock:
            if self.handle:
                self.lib.librvk_close(self.handle)
                self.lib.librvk_destroy(ctypes.byref(self.handle))


def add_register_arguments(parser):
    """The switches of a stand-in that serves a register through the library."""
    parser.add_argument("--library", help="librvk10 shared library that serves the register")
    parser.add_argument("--device-settings", help="driver settings (JSON) of the served register")


def run_with_register(make, parser):
    """Parses the switches and serves the stand-in make(args) builds (see
    wire.run), restarted first when the library wants the AddressSanitizer
    runtime (see reexec_for_sanitizer())."""
    from wire import run
    args = parser.parse_args()
    if args.library:
        reexec_for_sanitizer(args.library)
    run(make, args)


def register_of(args):
    """The register the switches name, or None when no library is given."""
    if not args.library:
        return None
    return Rvk10Register(args.library, args.device_settings or "{}")


class RegisterServing:
    """Mixin of a stand-in (before its listener base) that serves a register
    through the library: self.register (None without a library), self.canned,
    its canned answers, set by the "answer" control command, and self.drops,
    the requests whose connection drops while the register runs them
    ("drop-during"); the register is closed when serving ends."""

    def __init__(self, args, **kwargs):
        self.canned = CannedAnswers()
        self.drops = DropsDuring()
        self.register = register_of(args)
        super().__init__(args, **kwargs)

    def serve(self, *lines):
        super().serve(*lines)
        if self.register:
            self.register.destroy()

    def dispatch(self, command, args, line):
        reply = self.canned.command(command, args, line)
        if reply is None:
            reply = self.drops.command(command, args)
        return reply if reply is not None else super().dispatch(command, args, line)


class DropsDuring:
    """"drop-during METHOD [COUNT]": the next COUNT (1) requests of that method
    (as the client names it) lose their connection once the server has handed
    them to the register and before it answers: the register still runs them
    (and so makes what they make), the client gets no answer. COUNT 0 forgets
    the method."""

    def __init__(self):
        self.lock = threading.Lock()
        self.left = {}

    def take(self, method):
        """True (once per count) when this request's connection is to drop."""
        with self.lock:
            if self.left.get(method, 0) <= 0:
                return False
            self.left[method] -= 1
            return True

    def command(self, command, args):
        """The reply to a "drop-during" control line, or None for any other line."""
        if command != "drop-during":
            return None
        if not args or len(args) > 2 or (len(args) == 2 and not args[1].isdigit()):
            raise ControlError("usage: drop-during METHOD [COUNT]")
        with self.lock:
            self.left[args[0]] = int(args[1]) if len(args) == 2 else 1
        return []


class CannedAnswers:
    """Answers by method name that a test sets through the control interface
    ("answer METHOD JSON" and "answer METHOD clear") and that are given instead
    of the register's."""

    def __init__(self):
        self.lock = threading.Lock()
        self.answers = {}

    def get(self, method):
        with self.lock:
            return self.answers.get(method)

    def command(self, command, args, line):
        """The reply to an "answer" control line, or None for any other line."""
        if command != "answer" or len(args) < 2:
            return None
        with self.lock:
            if args[1] == "clear":
                self.answers.pop(args[0], None)
            else:
                self.answers[args[0]] = json.loads(line.split(None, 2)[2])
        return []
