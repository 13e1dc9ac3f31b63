#!/usr/bin/env python3
"""A file server for the downloader's tests.

Usage: file_server.py FOLDER
Prints "PORT <n>" on its first line, then serves FOLDER on 127.0.0.1:<n> until it is ended.
  /<path>          the file, or 404
  /slow/<path>     the file in 64 KiB pieces, 0.1 s apart (about 640 KiB/s)
  /drop/<path>     announces the whole file, sends half of it and closes the connection
"""
import os
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = os.path.abspath(sys.argv[1])


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        mode = "plain"
        for prefix in ("/slow/", "/drop/"):
            if path.startswith(prefix):
                mode, path = prefix.strip("/"), path[len(prefix) - 1:]
        file = os.path.normpath(os.path.join(ROOT, path.lstrip("/")))
        if not file.startswith(ROOT + os.sep) or not os.path.isfile(file):
            self.send_error(404)
            return
        with open(file, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            if mode == "drop":
                self.wfile.write(data[: len(data) // 2])
                self.wfile.flush()
                self.close_connection = True
            elif mode == "slow":
                for at in range(0, len(data), 65536):
                    self.wfile.write(data[at : at + 65536])
                    self.wfile.flush()
                    time.sleep(0.1)
            else:
                self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
