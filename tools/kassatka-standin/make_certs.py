#!/usr/bin/env python3
"""Makes the test certificates of the Kassatka stand-in with the openssl command:

  ca.pem / ca.key                the test certificate authority (the register's and the terminal's trust)
  server.pem / server.key        the register's certificate, valid now, for 127.0.0.1 and localhost
  client.pem / client.key        a client certificate the register accepts (common name "velmora-terminal")
  wrong-client.pem / .key        a client certificate signed by another authority: refused
  other-ca.pem / other-ca.key    that other authority (the register does not trust it)

    python3 make_certs.py DIR
"""

import datetime
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "standin-common"))
from certs import LOCAL_NAMES, authority, issue, prepare  # noqa: E402


def make(folder):
    """Writes every certificate into folder (created when missing); returns folder."""
    prepare(folder)
    now = datetime.datetime.now(datetime.timezone.utc)
    valid = (now - datetime.timedelta(days=1), now + datetime.timedelta(days=30))
    authority(folder, "ca", "/CN=Velmora Test Register CA")
    authority(folder, "other-ca", "/CN=Velmora Untrusted CA")
    issue(folder, "server", "127.0.0.1", LOCAL_NAMES, "ca", *valid)
    issue(folder, "client", "velmora-terminal", None, "ca", *valid, usage="clientAuth")
    issue(folder, "wrong-client", "velmora-terminal", None, "other-ca", *valid, usage="clientAuth")
    for name in ("ca", "other-ca", "server", "client", "wrong-client"):
        os.chmod(os.path.join(folder, name + ".key"), 0o600)
    return folder


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_certs.py DIR")
    make(sys.argv[1])
    print(sys.argv[1])
