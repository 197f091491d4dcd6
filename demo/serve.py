#!/usr/bin/env python3
"""Serves the demo delivery site (or another directory) on loopback, with a few dynamic routes:

  /attachment/<name>   a file the server sends as an attachment (Content-Disposition)
  /typed/<path>?type=<t>[&disposition=<d>][&trickle=<ms>]
                       a small body sent with that Content-Type (and Content-Disposition),
                       its last byte only after ms milliseconds when trickle is given
  /slow?ms=<n>         a page whose body arrives only after n milliseconds
  /beacon?...          an empty answer; pages call it to report events into the request log

Every page is sent with Cache-Control: no-store, so going back or reloading asks the server
again. With --log, each request line is appended to that file as it arrives.
"""
import argparse
import http.server
import os
import socketserver
import sys
import time
import urllib.parse

ATTACHMENT = (
    "order,customer,route,parcels,status\n"
    "SO-10421,Harbour Foods,North 3,12,Loaded\n"
    "SO-10422,Kestrel Pharmacy,North 3,4,Loaded\n"
    "SO-10425,Lindqvist Hardware,East 1,27,Awaiting dock\n"
)


class Handler(http.server.SimpleHTTPRequestHandler):
    log_path = None
    delays = {}

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, fmt, *args):
        if Handler.log_path:
            with open(Handler.log_path, "a", encoding="utf-8") as log:
                log.write("%.3f %s\n" % (time.time(), self.requestline))

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        delay = Handler.delays.get(url.path)
        if delay:
            time.sleep(delay / 1000.0)
        if url.path.startswith("/attachment/"):
            return self.send_attachment(os.path.basename(url.path))
        if url.path.startswith("/typed/"):
            return self.send_typed(query.get("type", ["application/octet-stream"])[0],
                                   query.get("disposition", [None])[0], int(query.get("trickle", ["0"])[0]))
        if url.path == "/slow":
            return self.send_slow(int(query.get("ms", ["2500"])[0]))
        if url.path == "/beacon":
            self.send_response(204)
            self.end_headers()
            return None
        return super().do_GET()

    def send_attachment(self, name):
        body = ATTACHMENT.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/csv; charset=utf-8")
        self.send_header("Content-Disposition", 'attachment; filename="%s"' % (name or "manifest.csv"))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_typed(self, content_type, disposition, trickle_ms):
        # Text for a text type, else bytes that no sniffing takes for text; a trickled body is
        # long enough for the engine to decide on it before its last byte.
        if content_type.startswith("text/"):
            body = b"Delivery notes: call before noon.\n"
        else:
            body = b"PK\x03\x04 bytes no web view shows\n" + (b"\0" * 65536 if trickle_ms else b"")
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        if disposition:
            self.send_header("Content-Disposition", disposition)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[:-1])
        self.wfile.flush()
        if trickle_ms:
            time.sleep(trickle_ms / 1000.0)
        self.wfile.write(body[-1:])

    def send_slow(self, ms):
        head = (
            "<!doctype html><html lang='en'><head><meta charset='utf-8'><title>Monthly report</title>"
            "<link rel='stylesheet' href='/style.css'></head><body><main class='page'>"
        )
        tail = (
            "<h1>Monthly delivery report</h1><p>Compiled on the server in %d ms.</p>"
            "<p><a href='/'>Back to orders</a></p></main></body></html>" % ms
        )
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.end_headers()
        self.wfile.write(head.encode("utf-8"))
        self.wfile.flush()
        time.sleep(ms / 1000.0)
        self.wfile.write(tail.encode("utf-8"))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=47800)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "site"))
    parser.add_argument("--log", help="append each request line to this file")
    parser.add_argument("--delay", action="append", default=[], metavar="PATH=MS",
                        help="answer PATH only after MS milliseconds (repeatable)")
    args = parser.parse_args()
    Handler.log_path = args.log
    for item in args.delay:
        path, _, ms = item.partition("=")
        Handler.delays[path] = int(ms)
    os.chdir(args.root)
    with Server(("127.0.0.1", args.port), Handler) as server:
        print("Serving %s on http://127.0.0.1:%d/" % (args.root, args.port), flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
