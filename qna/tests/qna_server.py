#!/usr/bin/env python3
"""A generateAnswer endpoint for the tests of the question-answer library.

Usage: qna_server.py KEY
Prints "PORT <n>" on its first line, then serves on 127.0.0.1:<n> until it is ended.

POST .../generateAnswer with the header "Authorization: EndpointKey KEY" and a JSON body
{"question": ...} is answered by the question itself:
  "malformed"   -> a body that is no JSON
  "no answers"  -> {"answers": []}
  "not a text"  -> an answer that is a number
  "server fault"-> status 500
  "slow"        -> "echo: slow" after one and a half seconds
  anything else -> {"answers": [{"answer": "echo: <question>", "score": 90.0, ...}]}
A missing or wrong key gets 401, a body that is no JSON object with a "question" text gets 400.
"""
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

KEY = sys.argv[1]


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="application/json; charset=utf-8"):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length)
        if not self.path.endswith("/generateAnswer"):
            return self.reply(404, '{"error": "not found"}')
        if self.headers.get("Authorization") != "EndpointKey " + KEY:
            return self.reply(401, '{"error": {"code": "Unauthorized"}}')
        if not self.headers.get("Content-Type", "").startswith("application/json"):
            return self.reply(415, '{"error": "json expected"}')
        try:
            question = json.loads(raw.decode("utf-8"))["question"]
            assert isinstance(question, str)
        except Exception:
            return self.reply(400, '{"error": "bad request"}')
        if question == "malformed":
            return self.reply(200, '{"answers": [{"answer": "cut off')
        if question == "no answers":
            return self.reply(200, '{"answers": []}')
        if question == "not a text":
            return self.reply(200, '{"answers": [{"answer": 42}]}')
        if question == "slow":
            time.sleep(1.5)
        if question == "server fault":
            return self.reply(500, '{"error": "fault"}')
        answer = {"answers": [{"questions": [question], "answer": "echo: " + question,
                               "score": 90.0, "id": 1, "source": "test", "metadata": []}]}
        return self.reply(200, json.dumps(answer, ensure_ascii=False))


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
