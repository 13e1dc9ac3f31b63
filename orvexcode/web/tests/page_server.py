#!/usr/bin/env python3
"""Serves the files of one folder for the web view's tests.

Usage: page_server.py FOLDER
Prints "PORT <n>" on its first line, then serves FOLDER on 127.0.0.1:<n> until it is ended.
"""
import functools
import sys
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer


class Handler(SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
