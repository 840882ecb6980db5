"""Postfix submission with Dovecot's oauth2 passdb, on free ports of
127.0.0.1, for as long as standard input stays open: a provider's real mail
server in small. Needs root and Debian's postfix and dovecot-core.

Postfix takes the message after AUTH (PLAIN, LOGIN, XOAUTH2, OAUTHBEARER, over
STARTTLS only) and relays it to --relay, the test's own SMTP server, which
records it. Dovecot checks the passwords in its passwd-file and the tokens at
--introspection-url, and refuses a token that belongs to another user.
Its certificate, made for the run, is --dir/server.pem: it prints "TRUST
<file>" first and "PORT <submission port>" once both servers listen; the servers' logs are left
in --dir/postfix.log and --dir/dovecot.log.
"""

import argparse
import datetime
import ipaddress
import os
import socket
import subprocess
import sys
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write(path, text):
    with open(path, "w", encoding="ascii") as out:
        out.write(text)


def make_certificate(folder):
    """A self-signed certificate for 127.0.0.1, never kept."""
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
    return certificate_file, key_file


def wait_for_port(port, processes, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for process in processes:
            if process.poll() is not None:
                sys.exit(f"{process.args[0]} ended with {process.returncode}")
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.1)
    sys.exit(f"nothing listens on port {port}")


def dovecot_config(options, folder, auth_port):
    write(os.path.join(folder, "passwd"), f"{options.user}:{{PLAIN}}{options.password}\n")
    write(os.path.join(folder, "oauth2.conf"), f"""\
introspection_mode = post
introspection_url = {options.introspection_url}
force_introspection = yes
username_attribute = username
active_attribute = active
active_value = true
""")
    config = os.path.join(folder, "dovecot.conf")
    write(config, f"""\
base_dir = {folder}/dovecot-run
state_dir = {folder}/dovecot-state
log_path = {folder}/dovecot.log
protocols =
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain login xoauth2 oauthbearer
default_internal_user = dovecot
default_login_user = dovenull
passdb {{
  driver = passwd-file
  args = {folder}/passwd
  mechanisms = plain login
}}
passdb {{
  driver = oauth2
  args = {folder}/oauth2.conf
  mechanisms = xoauth2 oauthbearer
}}
userdb {{
  driver = static
  args = uid=nobody gid=nogroup home=/nonexistent
}}
service auth {{
  inet_listener {{
    address = 127.0.0.1
    port = {auth_port}
  }}
}}
""")
    return config


def postfix_config(options, folder, port, auth_port):
    config = os.path.join(folder, "postfix")
    os.makedirs(config)
    os.makedirs(os.path.join(folder, "postfix-queue"), mode=0o755)
    write(os.path.join(config, "main.cf"), f"""\
compatibility_level = 3.6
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
relayhost = [127.0.0.1]:{options.relay}
smtp_tls_security_level = none
smtp_dns_support_level = disabled
smtpd_tls_security_level = encrypt
smtpd_tls_auth_only = yes
smtpd_tls_cert_file = {options.certificate}
smtpd_tls_key_file = {options.key}
smtpd_sasl_auth_enable = yes
smtpd_sasl_type = dovecot
smtpd_sasl_path = inet:127.0.0.1:{auth_port}
smtpd_relay_restrictions = permit_sasl_authenticated, reject
smtpd_recipient_restrictions = permit_sasl_authenticated, reject
""")
    write(os.path.join(config, "master.cf"), f"""\
127.0.0.1:{port} inet n - n - - smtpd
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
    parser.add_argument("--dir", required=True)
    parser.add_argument("--relay", type=int, required=True, help="port of the recording server")
    parser.add_argument("--introspection-url", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    options = parser.parse_args()
    folder = os.path.abspath(options.dir)
    os.chmod(folder, 0o755)  # Postfix's daemons work in the queue as user postfix
    options.certificate, options.key = make_certificate(folder)
    print("TRUST", options.certificate, flush=True)
    port, auth_port = free_port(), free_port()

    dovecot = subprocess.Popen(["dovecot", "-F", "-c", dovecot_config(options, folder, auth_port)])
    config = postfix_config(options, folder, port, auth_port)
    subprocess.run(["postfix", "-c", config, "check"], check=True)
    postfix = subprocess.Popen(["postfix", "-c", config, "start-fg"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for_port(auth_port, [dovecot])
        wait_for_port(port, [postfix])
        print("PORT", port, flush=True)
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
