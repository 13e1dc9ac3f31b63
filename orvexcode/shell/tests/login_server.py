#!/usr/bin/env python3
"""A learning site for the login tests: a login page and its answer page.

Usage: login_server.py
Prints "PORT <n>" on its first line, then serves on 127.0.0.1:<n> until it is ended:
  GET  /login.html           a form that posts "id" and "pw" to ex_login_result.asp
  POST /ex_login_result.asp  the site's answer: "status:000" and the user's line for the password
                             "secret" (level 2 for the user "teacher", else 3), "status:101" for a
                             wrong password, and bytes that are no answer at all for the user "garbage".
"""
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs

LOGIN_PAGE = """<html><head><meta charset="utf-8"><title>Log in</title></head><body>
<form method="post" action="ex_login_result.asp">
<input id="id" name="id"><input id="pw" name="pw" type="password">
<button id="go" type="submit">Log in</button>
</form></body></html>"""


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send(self, body, status=200):
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.split("?")[0] == "/login.html":
            self.send(LOGIN_PAGE.encode())
        else:
            self.send(b"<html><body>not here</body></html>", 404)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", 0))
        form = parse_qs(self.rfile.read(length).decode(), keep_blank_values=True)
        user = form.get("id", [""])[0]
        password = form.get("pw", [""])[0]
        if self.path.split("?")[0] != "/ex_login_result.asp":
            self.send(b"<html><body>not here</body></html>", 404)
        elif user == "garbage":
            self.send(b"\x89PNG\r\n\x1a\n\x00\xff\xfe<% Response.Write(rs) %>|||::Access Level::\r\n\xc3")
        elif password != "secret":
            self.send(b"<html><body>\nstatus:101\nmessage:wrong password\n</body></html>")
        else:
            level = "2" if user == "teacher" else "3"
            answer = "<html><head><meta charset=\"utf-8\"></head><body>\nstatus:000\n"
            answer += "ID:%s|Access Level:%s|Access Subject Code:G7 A\n</body></html>" % (user, level)
            self.send(answer.encode())


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
