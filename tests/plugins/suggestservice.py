#!/usr/bin/env python3
"""A stand-in for the address-suggestion service on 127.0.0.1.

Prints its port on the first line of standard output, appends one JSON line per request to the
log file, and answers from the config file, read anew for every request:
{"<query>": {"status": 200, "delay": 0.0, "body": "...", "size": 0, "length": true}, "*": {...}}
"size" pads the body to that many bytes; "length": false sends no Content-Length.
With a third argument, a PEM file holding a certificate and its key, it speaks HTTPS.
"""
import base64
import json
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

log_path, config_path = sys.argv[1], sys.argv[2]
log_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with log_lock, open(log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps({
                "method": self.command,
                "path": self.path,
                "headers": [[k, v] for k, v in self.headers.items()],
                "body": base64.b64encode(body).decode("ascii"),
            }) + "\n")
        try:
            query = json.loads(body.decode("utf-8")).get("query", "")
        except ValueError:
            query = None
        with open(config_path, encoding="utf-8") as f:
            config = json.load(f)
        answer = config.get(query, config.get("*", {}))
        time.sleep(answer.get("delay", 0))
        payload = answer.get("body", "").encode("utf-8")
        if answer.get("size", 0) > len(payload):
            payload += b" " * (answer["size"] - len(payload))
        self.send_response(answer.get("status", 200))
        self.send_header("Content-Type", "application/xml")
        if answer.get("length", True):
            self.send_header("Content-Length", str(len(payload)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            self.wfile.write(payload)
        except (BrokenPipeError, ConnectionResetError):
            pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
