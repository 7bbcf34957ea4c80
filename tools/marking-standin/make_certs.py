#!/usr/bin/env python3
"""Makes the test certificates of the marking stand-in with the openssl command:

  ca.pem / ca.key                  the test certificate authority (what clients trust)
  server.pem / server.key          valid now, for 127.0.0.1 and localhost
  expired.pem / expired.key        the same names, valid only in January 2020
  wrong-name.pem / wrong-name.key  valid now, for the name wrong-name.invalid only
  untrusted.pem / untrusted.key    valid now, for 127.0.0.1, signed by another authority
  other-ca.pem / other-ca.key      that other authority (nobody trusts it)

The server certificates carry the address both as an IP entry and as a DNS entry
and common name, so that clients that compare the host text with the DNS names
verify them as well as those that compare IP addresses.

    python3 make_certs.py DIR
"""

import datetime
import os
import subprocess
import sys

CA_CONFIG = """[ ca ]
default_ca = test_ca
[ test_ca ]
dir = .
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any_name
copy_extensions = copy
unique_subject = no
[ any_name ]
commonName = supplied
"""

LOCAL_NAMES = "DNS:localhost,DNS:127.0.0.1,IP:127.0.0.1"


def _run(args, cwd):
    r = subprocess.run(["openssl", *args], cwd=cwd, capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError("openssl %s failed: %s" % (args[0], r.stderr.strip()))


def _stamp(moment):
    return moment.strftime("%Y%m%d%H%M%SZ")


def _authority(folder, name, subject):
    _run(["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".pem",
          "-days", "3650", "-subj", subject, "-addext", "basicConstraints=critical,CA:TRUE",
          "-addext", "keyUsage=critical,keyCertSign,cRLSign"], folder)


def _issue(folder, name, common_name, alt_names, authority, start, end):
    _run(["req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
          "-subj", "/CN=" + common_name, "-addext", "subjectAltName=" + alt_names,
          "-addext", "extendedKeyUsage=serverAuth"], folder)
    _run(["ca", "-batch", "-config", "ca.cnf", "-cert", authority + ".pem", "-keyfile", authority + ".key",
          "-in", name + ".csr", "-out", name + ".pem", "-notext",
          "-startdate", _stamp(start), "-enddate", _stamp(end)], folder)
    os.remove(os.path.join(folder, name + ".csr"))


def make(folder):
    """Writes every certificate into folder (created when missing); returns folder."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "ca.cnf"), "w") as f:
        f.write(CA_CONFIG)
    open(os.path.join(folder, "index.txt"), "w").close()
    with open(os.path.join(folder, "serial"), "w") as f:
        f.write("1000\n")
    now = datetime.datetime.now(datetime.timezone.utc)
    valid = (now - datetime.timedelta(days=1), now + datetime.timedelta(days=30))
    _authority(folder, "ca", "/CN=Velmora Test Marking CA")
    _authority(folder, "other-ca", "/CN=Velmora Untrusted CA")
    _issue(folder, "server", "127.0.0.1", LOCAL_NAMES, "ca", *valid)
    _issue(folder, "expired", "127.0.0.1", LOCAL_NAMES, "ca",
           datetime.datetime(2020, 1, 1), datetime.datetime(2020, 1, 31))
    _issue(folder, "wrong-name", "wrong-name.invalid", "DNS:wrong-name.invalid", "ca", *valid)
    _issue(folder, "untrusted", "127.0.0.1", LOCAL_NAMES, "other-ca", *valid)
    return folder


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_certs.py DIR")
    make(sys.argv[1])
    print(sys.argv[1])
