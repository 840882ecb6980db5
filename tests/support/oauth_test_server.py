"""A provider's OAuth2 endpoints for the tests: /authorize, /token and
/introspect, on a free port of 127.0.0.1.

Prints "PORT <n>" once ready (with --certificate and --key, "PORT <n> <m>":
the same endpoints over TLS on port m as well), then one line per event: "AUTHORIZE <how>",
"TOKEN <code|refresh> <ok|refused>", "INTROSPECT <user|inactive>". /authorize
plays the user at the sign-in page: it approves (a redirect with a code), denies
(a redirect with error=access_denied) or never finishes (a page and nothing
more). It refuses what a real provider refuses: another client id, no PKCE
S256, a code used twice or with the wrong verifier or redirect. Commands on
standard input change what it does, each answered "DONE <command>":
"browser <approve|deny|never>", "user <name>" (whose tokens it issues),
"expire" (every access token so far becomes invalid), "revoke" (every refresh
token too), "keep-refresh" (a refresh answer without a new refresh token, as
Google's). The server ends when its standard input closes.
"""

import argparse
import base64
import hashlib
import http.server
import itertools
import json
import secrets
import ssl
import sys
import threading
import urllib.parse


def emit(*words):
    print(*words, flush=True)


class Provider:
    def __init__(self, options):
        self.options = options
        self.lock = threading.Lock()
        self.browser = "approve"
        self.user = options.user
        self.keep_refresh = False
        self.codes = {}           # code -> (challenge, redirect_uri, user)
        self.access = {}          # token -> user
        self.refresh = {}         # token -> user
        self.serial = itertools.count(1)

    def command(self, line):
        words = line.split()
        with self.lock:
            if words[0] == "browser":
                self.browser = words[1]
            elif words[0] == "user":
                self.user = words[1]
            elif words[0] == "expire":
                self.access.clear()
            elif words[0] == "revoke":
                self.refresh.clear()
            elif words[0] == "keep-refresh":
                self.keep_refresh = True
        emit("DONE", line)

    def new_tokens(self, user, with_refresh):
        n = next(self.serial)
        access = f"at{n}-{secrets.token_urlsafe(12)}"
        self.access[access] = user
        answer = {"access_token": access, "token_type": "Bearer", "expires_in": 3600,
                  "scope": self.options.scope}
        if with_refresh:
            refresh = f"rt{n}-{secrets.token_urlsafe(12)}"
            self.refresh[refresh] = user
            answer["refresh_token"] = refresh
        return answer


def s256(verifier):
    digest = hashlib.sha256(verifier.encode("ascii")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


def handler_for(provider):
    options = provider.options

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def answer(self, status, body, content_type="application/json", location=None):
            data = body.encode("utf-8")
            self.send_response(status)
            if location:
                self.send_header("Location", location)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def refuse(self, error):
            self.answer(400, json.dumps({"error": error, "error_description": "geweigerd"}))

        def form(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length).decode("utf-8")
            return {k: v[0] for k, v in urllib.parse.parse_qs(body).items()}

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path != "/authorize":
                return self.answer(404, "{}")
            query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
            with provider.lock:
                how = provider.browser
                user = provider.user
            valid = (query.get("response_type") == "code"
                     and query.get("client_id") == options.client_id
                     and query.get("code_challenge_method") == "S256"
                     and len(query.get("code_challenge", "")) == 43
                     and query.get("scope") == options.scope
                     and query.get("redirect_uri", "").startswith(
                         ("http://127.0.0.1:", "http://localhost:")))
            if not valid:
                how = "invalid"
            emit("AUTHORIZE", how)
            if how in ("never", "invalid"):
                return self.answer(200, "<html>Meld je aan</html>", "text/html")
            redirect = query["redirect_uri"]
            if how == "deny":
                parameters = {"error": "access_denied", "state": query.get("state", "")}
            else:
                # Codes hold a slash, as Google's do ("4/0A…").
                code = f"4/{secrets.token_urlsafe(16)}"
                with provider.lock:
                    provider.codes[code] = (query["code_challenge"], redirect, user)
                parameters = {"code": code, "state": query.get("state", "")}
            self.answer(302, "", "text/plain",
                        redirect + ("&" if "?" in redirect else "?") +
                        urllib.parse.urlencode(parameters))

        def do_POST(self):
            url = urllib.parse.urlsplit(self.path)
            form = self.form()
            if url.path == "/token":
                return self.token(form)
            if url.path == "/introspect":
                with provider.lock:
                    user = provider.access.get(form.get("token", ""))
                emit("INTROSPECT", user or "inactive")
                body = {"active": "true", "username": user} if user else {"active": "false"}
                return self.answer(200, json.dumps(body))
            self.answer(404, "{}")

        def token(self, form):
            if form.get("client_id") != options.client_id or (
                    options.client_secret and form.get("client_secret") != options.client_secret):
                emit("TOKEN", "client", "refused")
                return self.refuse("invalid_client")
            grant = form.get("grant_type")
            with provider.lock:
                if grant == "authorization_code":
                    issued = provider.codes.pop(form.get("code", ""), None)
                    if (issued is None or s256(form.get("code_verifier", "")) != issued[0]
                            or form.get("redirect_uri") != issued[1]):
                        emit("TOKEN", "code", "refused")
                        return self.refuse("invalid_grant")
                    answer = provider.new_tokens(issued[2], True)
                    emit("TOKEN", "code", "ok")
                elif grant == "refresh_token":
                    user = provider.refresh.get(form.get("refresh_token", ""))
                    if user is None:
                        emit("TOKEN", "refresh", "refused")
                        return self.refuse("invalid_grant")
                    answer = provider.new_tokens(user, not provider.keep_refresh)
                    emit("TOKEN", "refresh", "ok")
                else:
                    return self.refuse("unsupported_grant_type")
            self.answer(200, json.dumps(answer))

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client-id", required=True)
    parser.add_argument("--client-secret", default="")
    parser.add_argument("--scope", required=True)
    parser.add_argument("--user", required=True, help="whose tokens it issues")
    parser.add_argument("--certificate", help="for the endpoints over TLS, with --key")
    parser.add_argument("--key")
    options = parser.parse_args()
    provider = Provider(options)
    servers = [http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_for(provider))]
    if options.certificate:
        secure = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_for(provider))
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.certificate, options.key)
        secure.socket = context.wrap_socket(secure.socket, server_side=True)
        servers.append(secure)
    for server in servers:
        server.daemon_threads = True
        threading.Thread(target=server.serve_forever, daemon=True).start()
    emit("PORT", *(server.server_address[1] for server in servers))
    for line in sys.stdin:
        if line.strip():
            provider.command(line.strip())
    for server in servers:
        server.shutdown()


if __name__ == "__main__":
    main()
