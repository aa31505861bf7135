#!/usr/bin/env python3
"""Latency and memory of aliascheck --lsp over a scripted run of edits.

Starts the server, opens an old alias file of 31,999 bytes (the realistic
kind of aliases that bench/make_input writes, cut at a definition's end and
filled up with a comment), then sends EDITS didChange notifications (whole
text, as the server asks), each typing or taking back two bytes inside a
member of some alias, and times each from the write of the change to the
arrival of its publishDiagnostics. The server's resident memory (VmRSS) is
read every 10 edits. Not a test: it prints the figures.

usage: bench/lsp_latency.py [--aliascheck PATH] [--make-input PATH]
                            [--input FILE] [--edits N]
Defaults: build/aliascheck and build/bench/aliasconv_make_input (configure
with -DALIASCONV_BUILD_BENCH=ON; tools/deps bench). Linux (reads /proc).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

SIZE = 31999
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def realistic_file(make_input):
    """SIZE bytes: whole definitions of the realistic shape (which fills the
    normalised text, 31,999 bytes, in more bytes of file), then a comment."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "realistic.old")
        subprocess.run([make_input, "realistic", str(SIZE), path], check=True)
        with open(path, "rb") as f:
            data = f.read()
    lines = data.split(b"\n")
    kept, size = [], 0
    for i, line in enumerate(lines[:-1]):
        if size + len(line) + 1 > SIZE - 40:
            break
        kept.append(line)
        size += len(line) + 1
    # End before a line that goes on with the definition above it.
    while kept and (lines[len(kept)][:1] in (b" ", b"\t") or kept[-1].rstrip().endswith(b",")):
        size -= len(kept.pop()) + 1
    text = b"\n".join(kept) + b"\n"
    filler = SIZE - len(text) - 3  # "# " and the line feed
    return text + b"# " + b"x" * filler + b"\n"


class Server:
    def __init__(self, command):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def send(self, message):
        body = json.dumps(message).encode()
        self.process.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.process.stdin.flush()

    def receive(self):
        length = None
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise EOFError("the server closed its output")
            line = line.strip()
            if not line:
                break
            name, _, value = line.partition(b":")
            if name.lower() == b"content-length":
                length = int(value)
        return json.loads(self.process.stdout.read(length))

    def rss_kib(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--aliascheck", default=os.path.join(ROOT, "build", "aliascheck"))
    parser.add_argument("--make-input",
                        default=os.path.join(ROOT, "build", "bench", "aliasconv_make_input"))
    parser.add_argument("--input", help="an old alias file to edit instead of the generated one")
    parser.add_argument("--edits", type=int, default=1000)
    args = parser.parse_args()

    if args.input:
        with open(args.input, "rb") as f:
            base = f.read()
    else:
        base = realistic_file(args.make_input)
    text = base.decode("utf-8", "surrogateescape")
    # The lines to type in: an alias's first line with a member after a tab.
    lines = text.split("\n")
    starts, at = [], 0
    for line in lines:
        if line[:1] not in ("", " ", "\t", "#") and ":\t" in line:
            starts.append(at + line.index(":\t") + 2)
        at += len(line) + 1

    server = Server([args.aliascheck, "--lsp"])
    uri = "file:///bench/aliases.old"
    server.send({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                 "params": {"capabilities": {}}})
    server.receive()
    server.send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
    server.send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
                 "params": {"textDocument": {"uri": uri, "languageId": "aliases",
                                             "version": 1, "text": text}}})
    first = server.receive()
    findings = len(first["params"]["diagnostics"])

    latencies, rss, typed_findings = [], [server.rss_kib()], []
    current = text
    for edit in range(args.edits):
        if edit % 2 == 0:
            # Types "x " before a member: its blanks are dropped, a finding comes.
            at = starts[(edit // 2 * 7919) % len(starts)]
            current = text[:at] + "x " + text[at:]
        else:
            current = text
        body = {"jsonrpc": "2.0", "method": "textDocument/didChange",
                "params": {"textDocument": {"uri": uri, "version": edit + 2},
                           "contentChanges": [{"text": current}]}}
        started = time.perf_counter()
        server.send(body)
        while True:
            message = server.receive()
            if (message.get("method") == "textDocument/publishDiagnostics"
                    and message["params"].get("version") == edit + 2):
                break
        latencies.append((time.perf_counter() - started) * 1000)
        if edit % 2 == 0:
            typed_findings.append(len(message["params"]["diagnostics"]))
        if (edit + 1) % 10 == 0:
            rss.append(server.rss_kib())

    server.send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
    server.receive()
    server.send({"jsonrpc": "2.0", "method": "exit"})
    status = server.process.wait(timeout=10)

    latencies.sort()
    def percentile(p):
        return latencies[min(len(latencies) - 1, int(len(latencies) * p))]
    print("file: %d bytes, %d lines, %d findings when opened" % (
        len(text.encode("utf-8", "surrogateescape")), len(lines) - 1, findings))
    print("edits: %d didChange, whole text each" % len(latencies))
    print("change -> publishDiagnostics, ms: min %.2f  median %.2f  mean %.2f  p95 %.2f  "
          "p99 %.2f  max %.2f" % (latencies[0], statistics.median(latencies),
                                   statistics.mean(latencies), percentile(0.95),
                                   percentile(0.99), latencies[-1]))
    print("over 20 ms: %d of %d" % (sum(1 for t in latencies if t > 20), len(latencies)))
    print("findings after each typing edit: min %d, max %d" % (min(typed_findings),
                                                               max(typed_findings)))
    quarter = (len(rss) - 1) // 4
    print("server VmRSS, KiB: after open %d; after each quarter of the edits %s; max %d "
          "(read %d times)" % (rss[0], " ".join(str(rss[quarter * q]) for q in range(1, 5)),
                               max(rss), len(rss)))
    print("server exit status after shutdown and exit: %d" % status)
    return 0


if __name__ == "__main__":
    sys.exit(main())
