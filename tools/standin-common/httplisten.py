"""The HTTP listener of the stand-ins: threads per connection on the loopback
address, TLS (when the stand-in has a context) handed to the connection's own
thread so that a client that never finishes its handshake cannot stall the
accept loop. Standard library only."""

import http.server
import ssl

LISTEN_HOST = "127.0.0.1"


class Listener(http.server.ThreadingHTTPServer):
    """Serves handler on 127.0.0.1:port for standin, whose tls() gives the
    server's TLS context or None for plain HTTP, and whose verbose flag lets
    handler errors through to standard error."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, standin, port, handler):
        self.standin = standin
        super().__init__((LISTEN_HOST, port), handler)

    def get_request(self):
        sock, address = self.socket.accept()
        context = self.standin.tls()
        if context is None:
            return sock, address
        try:
            return context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address
        except (ssl.SSLError, OSError):
            sock.close()
            raise

    def handle_error(self, request, client_address):
        if self.standin.verbose:
            super().handle_error(request, client_address)
