#!/usr/bin/env python3
"""The vendor's download host for the updater's test: HTTPS on port 443 of
this network namespace, serving a folder, every request's path appended to a
log (the test reads it to see what the updater asked for), after the host it
was asked of when that is not localhost.
Usage: update_server.py FOLDER CERT KEY LOG READY_FILE"""
import http.server
import socket
import ssl
import sys

folder, cert, key, log, ready = sys.argv[1:6]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)

    def send_head(self):
        host = self.headers.get("Host", "")
        with open(log, "a", encoding="utf-8") as out:
            out.write(("" if host == "localhost" else host) + self.path + "\n")
        # Always the file as it is now: a test re-publishes within a second.
        del self.headers["If-Modified-Since"]
        return super().send_head()

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    address_family = socket.AF_INET6  # dual stack: "localhost" may resolve to ::1 or 127.0.0.1


server = Server(("::", 443), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
open(ready, "w").close()
server.serve_forever()
