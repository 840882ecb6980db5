"""A small HTTPS server for the autoconfiguration tests.

Serves on a free port of 127.0.0.1 with the given certificate and prints
"PORT <n>" once ready. What it answers depends on the host asked for:
autoconfig.good.example gives the file named by --file, autoconfig.large.example
far too much, autoconfig.plain.example a redirect to plain HTTP, anything else
404. It ends when its standard input closes.
"""

import argparse
import http.server
import ssl
import sys
import threading


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--certificate", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--file", required=True)
    args = parser.parse_args()
    with open(args.file, "rb") as f:
        config = f.read()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            host = (self.headers.get("Host") or "").split(":")[0]
            if self.path != "/mail/config-v1.1.xml":
                self.answer(404, b"")
            elif host == "autoconfig.good.example":
                self.answer(200, config)
            elif host == "autoconfig.large.example":
                self.answer(200, b"<clientConfig>" + b" " * (1024 * 1024) + b"</clientConfig>")
            elif host == "autoconfig.plain.example":
                self.send_response(302)
                self.send_header("Location", "http://autoconfig.good.example/mail/config-v1.1.xml")
                self.send_header("Content-Length", "0")
                self.end_headers()
            else:
                self.answer(404, b"")

        def answer(self, status, body):
            self.send_response(status)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *arguments):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.certificate, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT", server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


main()
