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
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "standin-common"))
from certs import LOCAL_NAMES, authority, issue, prepare  # noqa: E402


def make(folder):
    """Writes every certificate into folder (created when missing); returns folder."""
    prepare(folder)
    now = datetime.datetime.now(datetime.timezone.utc)
    valid = (now - datetime.timedelta(days=1), now + datetime.timedelta(days=30))
    authority(folder, "ca", "/CN=Velmora Test Marking CA")
    authority(folder, "other-ca", "/CN=Velmora Untrusted CA")
    issue(folder, "server", "127.0.0.1", LOCAL_NAMES, "ca", *valid)
    issue(folder, "expired", "127.0.0.1", LOCAL_NAMES, "ca",
          datetime.datetime(2020, 1, 1), datetime.datetime(2020, 1, 31))
    issue(folder, "wrong-name", "wrong-name.invalid", "DNS:wrong-name.invalid", "ca", *valid)
    issue(folder, "untrusted", "127.0.0.1", LOCAL_NAMES, "other-ca", *valid)
    return folder


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_certs.py DIR")
    make(sys.argv[1])
    print(sys.argv[1])
