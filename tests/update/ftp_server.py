"""A plain FTP server on 127.0.0.1 for the update tests, serving a folder tree.

Run with the system's /usr/bin/python3 (Debian's python3-pyftpdlib). Prints "PORT <n>" once it
listens on a free port, then serves until it is terminated.

  --root DIR          the tree served, read-only

The server ends with its standard input: when the test that started it dies, so does it.
  --user U --password P
  --no-mlsd           the server lacks MLSD/MLST: clients fall back to LIST, MDTM and SIZE
  --rate BYTES        sends file data at most this fast, per second
  --extra-entry NAME  adds a 5-byte file entry of that name to every listing (a hostile name)
"""
import argparse
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, proto_cmds
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", default="maintix")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--no-mlsd", action="store_true")
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--extra-entry", action="append", default=[])
    options = parser.parse_args()

    extra = options.extra_entry

    class Tree(AbstractedFS):
        def format_list(self, basedir, listing, ignore_err=True):
            yield from super().format_list(basedir, listing, ignore_err)
            for name in extra:
                yield ("-rw-r--r--   1 owner    group           5 Jan 01 00:00 %s\r\n"
                       % name).encode("utf8", "surrogateescape")

        def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
            yield from super().format_mlsx(basedir, listing, perms, facts, ignore_err)
            for name in extra:
                yield ("type=file;size=5;modify=20240101000000; %s\r\n"
                       % name).encode("utf8", "surrogateescape")

    authorizer = DummyAuthorizer()
    authorizer.add_user(options.user, options.password, options.root, perm="elr")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.abstracted_fs = Tree
    Handler.banner = "test server"
    # A refused login is answered at once.
    Handler.auth_failed_timeout = 0
    if options.no_mlsd:
        Handler.proto_cmds = {name: value for name, value in proto_cmds.items()
                              if name not in ("MLSD", "MLST")}
    if options.rate:
        class Throttled(ThrottledDTPHandler):
            write_limit = options.rate
        Handler.dtp_handler = Throttled

    def end_with_input():
        while sys.stdin.buffer.read(4096):
            pass
        os._exit(0)

    threading.Thread(target=end_with_input, daemon=True).start()
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    sys.stdout.close()
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
