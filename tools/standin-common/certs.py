"""Test certificates for the stand-ins, made with the openssl command: a test
certificate authority and certificates it issues, for servers or for clients.
Standard library only; nothing here is ever checked in, the tests make them."""

import os
import subprocess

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

# The loopback address both as an IP entry and as a DNS entry, so that clients
# that compare the host text with DNS names verify as well as those that
# compare addresses.
LOCAL_NAMES = "DNS:localhost,DNS:127.0.0.1,IP:127.0.0.1"


def run_openssl(args, cwd):
    r = subprocess.run(["openssl", *args], cwd=cwd, capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError("openssl %s failed: %s" % (args[0], r.stderr.strip()))


def stamp(moment):
    return moment.strftime("%Y%m%d%H%M%SZ")


def prepare(folder):
    """Makes folder (when missing) and the small database the CA command needs."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "ca.cnf"), "w") as f:
        f.write(CA_CONFIG)
    open(os.path.join(folder, "index.txt"), "w").close()
    with open(os.path.join(folder, "serial"), "w") as f:
        f.write("1000\n")


def authority(folder, name, subject):
    """A self-signed certificate authority: name.pem and name.key."""
    run_openssl(["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".pem",
                 "-days", "3650", "-subj", subject, "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"], folder)


def issue(folder, name, common_name, alt_names, issuer, start, end, usage="serverAuth"):
    """name.pem and name.key, issued by the authority issuer for the time
    start..end; usage is the extended key usage (serverAuth or clientAuth)."""
    extra = ["-addext", "subjectAltName=" + alt_names] if alt_names else []
    run_openssl(["req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
                 "-subj", "/CN=" + common_name, *extra, "-addext", "extendedKeyUsage=" + usage], folder)
    run_openssl(["ca", "-batch", "-config", "ca.cnf", "-cert", issuer + ".pem", "-keyfile", issuer + ".key",
                 "-in", name + ".csr", "-out", name + ".pem", "-notext",
                 "-startdate", stamp(start), "-enddate", stamp(end)], folder)
    os.remove(os.path.join(folder, name + ".csr"))
