"""Small pieces shared by the test counterparts of the driver library and their
self-tests: the CRC of the register protocol and of operator messages, the
start-up announcement and the stop signals. Standard library only."""

import os
import signal
import sys
import threading


def crc16(data):
    """CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF, no reflection, no final XOR."""
    crc = 0xFFFF
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def announce(lines, port, port_file=None):
    """Prints the start-up lines and "LISTENING <port>" (flushed), and writes the
    port to port_file atomically when one is given."""
    for line in lines:
        print(line)
    print("LISTENING %d" % port, flush=True)
    if port_file:
        tmp = port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % port)
        os.replace(tmp, port_file)


def stop_on_signals(stop):
    """SIGTERM and SIGINT call stop() on a thread of its own."""
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: threading.Thread(target=stop, daemon=True).start())


def add_common_arguments(parser):
    """The switches every stand-in has: --port, --port-file, --control-port."""
    parser.add_argument("--port", type=int, default=0, help="listening port (0: the OS chooses)")
    parser.add_argument("--port-file", help="also write the port there")
    parser.add_argument("--control-port", type=int, default=0, help="control port (0: the OS chooses)")


BEYOND_DEVICE_ENV = "VL_COUNTERPART_BEYOND_DEVICE_LAST_DOCUMENT"


def add_beyond_device_argument(parser):
    """--beyond-device-last-document: a register counterpart also tells its last
    document where the device it plays tells none (off by default; on too when
    the environment variable VL_COUNTERPART_BEYOND_DEVICE_LAST_DOCUMENT is 1, so
    that a whole suite can be run against such counterparts)."""
    parser.add_argument("--beyond-device-last-document", action="store_true",
                        default=os.environ.get(BEYOND_DEVICE_ENV) == "1",
                        help="also answer a last document the device itself does not tell (beyond the device)")


def run(make, args, errors=(OSError, OverflowError, ValueError)):
    """Builds a stand-in with make(args) and serves it until stopped; a failure to
    start ends the process with exit code 2 and a message."""
    try:
        standin = make(args)
    except errors as e:
        sys.stderr.write("cannot start: %s\n" % e)
        sys.exit(2)
    stop_on_signals(standin.stop)
    standin.serve()
