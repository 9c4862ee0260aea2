#!/usr/bin/env python3
"""A loopback HTTP server for tests: canned answers from a route table, and a
log of every request it gets.

    loopback_http_server.py --routes ROUTES.json --log REQUESTS.jsonl
                            [--cert CERT.pem --key KEY.pem]

It binds 127.0.0.1 on a free port, prints that port on one line of standard
output and serves until it gets SIGTERM or its parent process is gone. It
speaks HTTP/1.1, so it answers "Expect: 100-continue" at once, and it decodes
chunked request bodies itself.

ROUTES.json is a list of routes; the first whose method (when given) and path
match answers. The path is compared without the query, exactly, or as a
prefix when "prefix" is true. Unmatched requests get 404. A route's keys:

    method      "GET", "POST", "PUT"...; any when absent
    path        "/feed.json"
    prefix      match every path that starts with "path"
    status      the status code (200; 302 with "redirect")
    body        the body text
    headers     {"Name": "value"} added to the answer
    redirect    a Location: the answer redirects there
    size        a generated body of this many bytes instead of "body"
    length      a Content-Length larger than the body: the connection closes
                after the body, so the answer arrives truncated
    chunkSize, delayMs
                send the body in pieces of chunkSize bytes, delayMs apart
    chunked     send the body in chunked transfer encoding, without a length
    stall       read the request, then never answer (until the client leaves)
    reset       read the request, then reset the connection

Every request is one JSON line in REQUESTS.jsonl, written before it is
answered: {"method", "target", "path", "query", "headers": [[name, value]...],
"body", "bodyLength", "chunked", "bodyIsJson", "parts": [{"name", "filename",
"contentType", "body"}...]} ("parts" for multipart bodies).
"""

import argparse
import email.parser
import email.policy
import http.server
import json
import os
import select
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LoopbackHttpServer/1"

    def log_message(self, format, *args):  # noqa: A002 - the base's name
        pass

    def do_GET(self):
        self.answer()

    def do_POST(self):
        self.answer()

    def do_PUT(self):
        self.answer()

    def do_DELETE(self):
        self.answer()

    def do_HEAD(self):
        self.answer()

    # Request side ---------------------------------------------------------

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            body = bytearray()
            while True:
                line = self.rfile.readline()
                if not line:
                    break
                size = int(line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    # Trailers up to the empty line.
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    break
                body += self.rfile.read(size)
                self.rfile.readline()
            return bytes(body), True
        length = int(self.headers.get("Content-Length", "0") or "0")
        return (self.rfile.read(length) if length > 0 else b""), False

    def multipart_parts(self, body):
        content_type = self.headers.get("Content-Type", "")
        if not content_type.lower().startswith("multipart/"):
            return []
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
            b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
        parts = []
        for part in message.iter_parts():
            payload = part.get_payload(decode=True) or b""
            parts.append({
                "name": part.get_param("name", header="content-disposition") or "",
                "filename": part.get_filename() or "",
                "contentType": part.get_content_type(),
                "body": payload.decode("utf-8", "replace"),
            })
        return parts

    def record(self, body, chunked):
        text = body.decode("utf-8", "replace")
        try:
            json.loads(text)
            is_json = True
        except ValueError:
            is_json = False
        split = urllib.parse.urlsplit(self.path)
        entry = {
            "method": self.command,
            "target": self.path,
            "path": split.path,
            "query": split.query,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body": text,
            "bodyLength": len(body),
            "chunked": chunked,
            "bodyIsJson": is_json,
            "parts": self.multipart_parts(body),
        }
        with self.server.log_lock:
            self.server.log.write(json.dumps(entry) + "\n")
            self.server.log.flush()

    def route(self):
        path = urllib.parse.urlsplit(self.path).path
        for route in self.server.routes:
            if route.get("method") and route["method"] != self.command:
                continue
            wanted = route.get("path", "")
            if path == wanted or (route.get("prefix") and path.startswith(wanted)):
                return route
        return None

    # Answer side ----------------------------------------------------------

    def client_gone(self, wait):
        readable, _, _ = select.select([self.connection], [], [], wait)
        if not readable:
            return False
        try:
            return self.connection.recv(1, socket.MSG_PEEK) == b""
        except (OSError, ValueError):
            # A TLS socket cannot peek: anything readable there ends the stall.
            return True

    def answer(self):
        body, chunked = self.read_body()
        self.record(body, chunked)
        route = self.route()
        if route is None:
            self.send_plain(404, b"no route\n")
            return
        if route.get("stall"):
            self.close_connection = True
            while not self.server.stopping.is_set() and not self.client_gone(0.05):
                pass
            return
        if route.get("reset"):
            self.close_connection = True
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            os.close(self.connection.detach())
            return
        if "redirect" in route:
            self.send_response(route.get("status", 302))
            self.send_header("Location", route["redirect"])
            self.send_header("Content-Length", "0")
            self.send_extra_headers(route)
            self.end_headers()
            return
        if "size" in route:
            payload = (b"0123456789abcdef" * (route["size"] // 16 + 1))[: route["size"]]
        else:
            payload = route.get("body", "").encode("utf-8")
        status = route.get("status", 200)
        self.send_response(status)
        declared = route.get("length", len(payload))
        chunked = bool(route.get("chunked"))
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif status not in (204, 304):
            self.send_header("Content-Length", str(declared))
        self.send_extra_headers(route)
        self.end_headers()
        if self.command == "HEAD" or status in (204, 304):
            return
        try:
            self.send_payload(payload, route, chunked)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
            return
        if declared != len(payload):
            self.close_connection = True

    def send_extra_headers(self, route):
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)

    def send_payload(self, payload, route, chunked):
        piece = route.get("chunkSize", 0) or 65536
        delay = route.get("delayMs", 0) / 1000.0
        for start in range(0, len(payload), piece):
            if self.server.stopping.is_set():
                raise BrokenPipeError
            data = payload[start:start + piece]
            if chunked:
                data = b"%x\r\n" % len(data) + data + b"\r\n"
            self.wfile.write(data)
            if delay:
                self.wfile.flush()
                time.sleep(delay)
        if chunked:
            self.wfile.write(b"0\r\n\r\n")

    def send_plain(self, status, payload):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, routes, log, tls):
        super().__init__(("127.0.0.1", 0), Handler)
        self.routes = routes
        self.log = log
        self.log_lock = threading.Lock()
        self.stopping = threading.Event()
        self.tls = tls

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the connection's own thread, so that a
        # client refusing the certificate never holds up the others.
        if self.tls is None:
            super().finish_request(request, client_address)
            return
        try:
            wrapped = self.tls.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            super().finish_request(wrapped, client_address)
        finally:
            wrapped.close()

    def handle_error(self, request, client_address):
        pass


def watch_parent(parent, server):
    while os.getppid() == parent:
        time.sleep(0.2)
    server.stopping.set()
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    with open(args.routes, encoding="utf-8") as file:
        routes = json.load(file)
    tls = None
    if args.cert:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(args.cert, args.key)

    log = open(args.log, "a", encoding="utf-8")
    server = Server(routes, log, tls)
    threading.Thread(target=watch_parent, args=(os.getppid(), server), daemon=True).start()
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever(poll_interval=0.1)
    finally:
        server.stopping.set()


if __name__ == "__main__":
    sys.exit(main())
