"""A provider's real mail servers in small, on free ports of 127.0.0.1, for as
long as standard input stays open: Postfix submission (STARTTLS, then AUTH
PLAIN, LOGIN, XOAUTH2 or OAUTHBEARER) and Dovecot 2.3 with IMAP (STARTTLS on
one port, TLS from the first byte on another) and the users' mailboxes.

The programs are Debian's, unpacked by scripts/mail-server-cache, not
installed: they run in a mount namespace of their own, in which the cache's
/usr lies over the machine's and /etc/passwd and /etc/group name the users
they insist on (postfix, dovecot, dovenull, vmail). Nothing outside changes.
The namespace has its own process numbers too, with this script as its first
process: when the script ends, killed or not, the kernel ends every server
process with it. Needs root. --probe prints READY, or why they cannot run here.

Mail for example.org goes through LMTP into Dovecot; an address there that
is no user bounces, with Postfix's delivery report to the sender. Other mail,
and with --relay-all all mail, goes to --relay, the test's own SMTP server. Dovecot checks the
passwords of --user and the tokens at --introspection-url, and refuses a
token that belongs to another user. With --copy-sent FOLDER Postfix files a
copy of every message a user sends in that folder of his own, as Gmail does
in Sent; a name without blanks, as it travels in the address (user+FOLDER).
It prints "TRUST <certificate>", "IMAP <port>", "IMAPS <port>" and last
"PORT <submission port>" once all listen; the logs stay in --dir.
"""

import argparse
import datetime
import ipaddress
import os
import pwd
import socket
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DOMAIN = "example.org"
# Killing unshare kills its child, the first process of the namespace.
NAMESPACE = ["unshare", "--mount", "--propagation", "private", "--pid", "--fork", "--kill-child"]


def cache_root():
    folder = subprocess.run([os.path.join(TOP, "scripts", "mail-server-cache"), "--path"],
                            check=True, capture_output=True, text=True).stdout.strip()
    return os.path.join(folder, "root")


def unavailable():
    """Why the servers cannot run here, or None."""
    if os.geteuid() != 0:
        return "needs root: Postfix's master and the mount namespace do"
    root = cache_root()
    if not os.path.exists(os.path.join(root, "usr", "sbin", "postfix")):
        return f"no Postfix and Dovecot in {root}: run scripts/mail-server-cache"
    probe = subprocess.run(NAMESPACE + ["sh", "-c",
                            f"mount -t overlay overlay -o lowerdir={root}/usr:/usr /usr && "
                            "test -x /usr/sbin/dovecot"], capture_output=True, text=True)
    if probe.returncode != 0:
        return "this machine lets no overlay be mounted in a mount namespace: " + \
            (probe.stderr.strip() or f"exit {probe.returncode}")
    return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write(path, text):
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def make_certificate(folder):
    """A self-signed certificate for 127.0.0.1 and localhost, never kept."""
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    key = ec.generate_private_key(ec.SECP256R1())
    now = datetime.datetime.now(datetime.timezone.utc)
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "localhost")])
    names = [x509.DNSName("localhost"), x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]
    certificate = (x509.CertificateBuilder()
                   .subject_name(subject).issuer_name(subject)
                   .public_key(key.public_key())
                   .serial_number(x509.random_serial_number())
                   .not_valid_before(now - datetime.timedelta(days=1))
                   .not_valid_after(now + datetime.timedelta(days=2))
                   .add_extension(x509.SubjectAlternativeName(names), critical=False)
                   .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
                   .sign(key, hashes.SHA256()))
    certificate_file = os.path.join(folder, "server.pem")
    key_file = os.path.join(folder, "server.key")
    write(certificate_file, certificate.public_bytes(serialization.Encoding.PEM).decode("ascii"))
    write(key_file, key.private_bytes(serialization.Encoding.PEM,
                                      serialization.PrivateFormat.PKCS8,
                                      serialization.NoEncryption()).decode("ascii"))
    os.chmod(key_file, 0o600)
    return certificate_file, key_file


class Accounts:
    """The machine's users and groups with those the servers insist on added,
    as files to lay over /etc/passwd and /etc/group."""

    def __init__(self, folder):
        with open("/etc/passwd", encoding="utf-8") as f:
            self.passwd = f.read().splitlines()
        with open("/etc/group", encoding="utf-8") as f:
            self.group = f.read().splitlines()
        used = {int(line.split(":")[2]) for line in self.passwd + self.group if line.count(":") >= 3}
        self.free = (n for n in range(64000, 1000, -1) if n not in used)
        self.folder = folder
        self.ids = {}

    def _lines(self, lines, name):
        return [line for line in lines if line.split(":")[0] == name]

    def add_group(self, name):
        found = self._lines(self.group, name)
        if found:
            return int(found[0].split(":")[2])
        gid = next(self.free)
        self.group.append(f"{name}:x:{gid}:")
        return gid

    def add_user(self, name):
        found = self._lines(self.passwd, name)
        if found:
            fields = found[0].split(":")
            return int(fields[2]), int(fields[3])
        gid = self.add_group(name)
        uid = next(self.free)
        self.passwd.append(f"{name}:x:{uid}:{gid}::/nonexistent:/usr/sbin/nologin")
        return uid, gid

    def files(self):
        passwd, group = os.path.join(self.folder, "passwd"), os.path.join(self.folder, "group")
        write(passwd, "\n".join(self.passwd) + "\n")
        write(group, "\n".join(self.group) + "\n")
        os.chmod(passwd, 0o644)
        os.chmod(group, 0o644)
        return passwd, group


def lay_over(root, passwd, group):
    """From here on this process and its children see the unpacked programs
    where they were built to be, and the users they insist on."""
    subprocess.run(["mount", "-t", "overlay", "overlay", "-o", f"lowerdir={root}/usr:/usr", "/usr"],
                   check=True)
    subprocess.run(["mount", "--bind", passwd, "/etc/passwd"], check=True)
    subprocess.run(["mount", "--bind", group, "/etc/group"], check=True)


def wait_for_ports(ports, processes, seconds=30):
    end = time.monotonic() + seconds
    for port in ports:
        while True:
            for process in processes:
                if process.poll() is not None:
                    sys.exit(f"{process.args[0]} ended with {process.returncode}")
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > end:
                    sys.exit(f"nothing listens on port {port}")
                time.sleep(0.1)


def dovecot_config(options, folder, ports, vmail):
    users = "".join(f"{address}:{{PLAIN}}{password}::::::\n"
                    for address, password in options.users)
    write(os.path.join(folder, "users"), users)
    mechanisms = "plain login"
    oauth2 = ""
    if options.introspection_url:
        mechanisms += " xoauth2 oauthbearer"
        write(os.path.join(folder, "oauth2.conf"), f"""\
introspection_mode = post
introspection_url = {options.introspection_url}
force_introspection = yes
username_attribute = username
active_attribute = active
active_value = true
""")
        oauth2 = f"""\
passdb {{
  driver = oauth2
  args = {folder}/oauth2.conf
  mechanisms = xoauth2 oauthbearer
}}
"""
    mailboxes = ""
    for entry in options.folder:
        name, _, attribute = entry.partition(":")
        special = f"\n    special_use = {attribute}" if attribute else ""
        mailboxes += f"""\
  mailbox "{name}" {{
    auto = subscribe{special}
  }}
"""
    capability = f"imap_capability = {options.imap_capability}\n" if options.imap_capability else ""
    config = os.path.join(folder, "dovecot.conf")
    write(config, f"""\
base_dir = {folder}/dovecot-run
state_dir = {folder}/dovecot-state
log_path = {folder}/dovecot.log
protocols = imap lmtp
listen = 127.0.0.1
ssl = yes
ssl_cert = <{options.certificate}
ssl_key = <{options.key}
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = yes
auth_mechanisms = {mechanisms}
auth_failure_delay = 1 secs
default_internal_user = dovecot
default_login_user = dovenull
first_valid_uid = {vmail[0]}
mail_location = maildir:{folder}/mail/%u:LAYOUT=fs
mail_uid = {vmail[0]}
mail_gid = {vmail[1]}
recipient_delimiter = +
lmtp_save_to_detail_mailbox = yes
{capability}namespace inbox {{
  inbox = yes
  separator = /
{mailboxes}}}
passdb {{
  driver = passwd-file
  args = {folder}/users
  mechanisms = plain login
}}
{oauth2}userdb {{
  driver = passwd-file
  args = {folder}/users
  default_fields = home={folder}/mail/%u
}}
service auth {{
  inet_listener {{
    address = 127.0.0.1
    port = {ports["auth"]}
  }}
}}
service imap-login {{
  inet_listener imap {{
    address = 127.0.0.1
    port = {ports["imap"]}
  }}
  inet_listener imaps {{
    address = 127.0.0.1
    port = {ports["imaps"]}
    ssl = yes
  }}
}}
service lmtp {{
  inet_listener lmtp {{
    address = 127.0.0.1
    port = {ports["lmtp"]}
  }}
}}
""")
    return config


def postfix_config(options, folder, ports):
    config = os.path.join(folder, "postfix")
    os.makedirs(config)
    os.makedirs(os.path.join(folder, "postfix-queue"), mode=0o755)
    relay = f"relayhost = [127.0.0.1]:{options.relay}\n" if options.relay else ""
    local = "" if options.relay_all else f"""\
virtual_mailbox_domains = {DOMAIN}
virtual_transport = lmtp:inet:127.0.0.1:{ports["lmtp"]}
"""
    copies = ""
    if options.copy_sent:
        entries = ", ".join(f"{address}={address.replace('@', '+' + options.copy_sent + '@')}"
                            for address, _ in options.users)
        copies = f"sender_bcc_maps = inline:{{ {entries} }}\n"
    write(os.path.join(config, "main.cf"), f"""\
compatibility_level = 3.6
meta_directory = {options.root}/etc/postfix
queue_directory = {folder}/postfix-queue
data_directory = {folder}/postfix-data
maillog_file = {folder}/postfix.log
maillog_file_prefixes = {folder}
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
myhostname = mail.briefels.test
mydestination =
alias_maps =
alias_database =
smtpd_peername_lookup = no
{relay}smtp_tls_security_level = none
smtp_dns_support_level = disabled
lmtp_tls_security_level = none
{local}smtpd_reject_unlisted_recipient = no
notify_classes =
{copies}smtpd_tls_security_level = encrypt
smtpd_tls_auth_only = yes
smtpd_tls_cert_file = {options.certificate}
smtpd_tls_key_file = {options.key}
smtpd_sasl_auth_enable = yes
smtpd_sasl_type = dovecot
smtpd_sasl_path = inet:127.0.0.1:{ports["auth"]}
smtpd_relay_restrictions = permit_sasl_authenticated, reject
smtpd_recipient_restrictions = permit_sasl_authenticated, reject
""")
    write(os.path.join(config, "master.cf"), f"""\
127.0.0.1:{ports["submission"]} inet n - n - - smtpd
cleanup unix n - n - 0 cleanup
qmgr unix n - n 300 1 qmgr
tlsmgr unix - - n 1000? 1 tlsmgr
rewrite unix - - n - - trivial-rewrite
bounce unix - - n - 0 bounce
defer unix - - n - 0 bounce
trace unix - - n - 0 bounce
verify unix - - n - 1 verify
flush unix n - n 1000? 0 flush
proxymap unix - - n - - proxymap
smtp unix - - n - - smtp
relay unix - - n - - smtp
lmtp unix - - n - - lmtp
error unix - - n - - error
retry unix - - n - - error
discard unix - - n - - discard
anvil unix - - n - 1 anvil
scache unix - - n - 1 scache
postlog unix-dgram n - n - 1 postlogd
""")
    return config


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", action="store_true", help="say whether the servers can run here")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--dir")
    parser.add_argument("--relay", type=int, default=0, help="port of the recording server")
    parser.add_argument("--relay-all", action="store_true")
    parser.add_argument("--introspection-url", default="")
    parser.add_argument("--user", action="append", default=[], help="address:password")
    parser.add_argument("--copy-sent", default="")
    parser.add_argument("--folder", action="append",
                        help="a mailbox besides INBOX, as Name or Name:\\Attribute")
    parser.add_argument("--imap-capability", default="",
                        help="what Dovecot's IMAP says it offers, in place of its own list")
    options = parser.parse_args()
    if options.probe:
        print(unavailable() or "READY", flush=True)
        return
    if not options.inside:
        os.execvp(NAMESPACE[0], NAMESPACE + [sys.executable, os.path.abspath(__file__), "--inside"]
                  + sys.argv[1:])
    options.users = [tuple(user.split(":", 1)) for user in options.user]
    if options.folder is None:
        options.folder = ["Sent:\\Sent", "Trash:\\Trash", "Junk:\\Junk"]
    options.root = cache_root()
    folder = os.path.abspath(options.dir)
    os.chmod(folder, 0o755)  # the servers' own users work in it
    options.certificate, options.key = make_certificate(folder)
    print("TRUST", options.certificate, flush=True)

    accounts = Accounts(folder)
    accounts.add_user("postfix")
    accounts.add_group("postdrop")
    accounts.add_user("dovecot")
    accounts.add_user("dovenull")
    vmail = accounts.add_user("vmail")
    os.makedirs(os.path.join(folder, "mail"))
    os.chown(os.path.join(folder, "mail"), *vmail)
    lay_over(options.root, *accounts.files())

    ports = {name: free_port() for name in ("submission", "auth", "imap", "imaps", "lmtp")}
    dovecot = subprocess.Popen(["dovecot", "-F", "-c", dovecot_config(options, folder, ports, vmail)])
    config = postfix_config(options, folder, ports)
    postfix = subprocess.Popen(["postfix", "-c", config, "start-fg"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for_ports([ports["auth"], ports["imap"], ports["imaps"], ports["lmtp"]], [dovecot])
        wait_for_ports([ports["submission"]], [postfix])
        print("IMAP", ports["imap"], flush=True)
        print("IMAPS", ports["imaps"], flush=True)
        print("PORT", ports["submission"], flush=True)
        sys.stdin.buffer.read()
    finally:
        subprocess.run(["postfix", "-c", config, "stop"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for process in (postfix, dovecot):
            process.terminate()
        for process in (postfix, dovecot):
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()


if __name__ == "__main__":
    main()
