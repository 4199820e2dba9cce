#!/usr/bin/env python3
"""Smoke test of the real host under Xvfb: WebKitWebDriver starts it in automation mode,
and we check that the entry page came from the store, rendered, and that the bridge
answers the page (and only with the launch key).

Usage: smoke_test.py <rotaly-scheduling>   (run inside xvfb-run with a throwaway HOME)
"""
import json
import os
import socket
import subprocess
import sys
import time
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def request(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=60) as response:
                return json.loads(response.read() or b"null")["value"]
        except urllib.error.HTTPError as error:
            raise AssertionError(f"{method} {path} -> {error.code}: {error.read().decode()}")

    def start(self, binary):
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}}
        self.session = self.request("POST", "/session", caps)["sessionId"]

    def run(self, script, args=None):
        return self.request("POST", f"/session/{self.session}/execute/async",
                            {"script": script, "args": args or []})

    def stop(self):
        if self.session:
            self.request("DELETE", f"/session/{self.session}")


def wait_until(check, what, seconds=30):
    deadline = time.time() + seconds
    last = None
    while time.time() < deadline:
        try:
            last = check()
            if last:
                return last
        except (AssertionError, OSError) as error:
            last = error
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what} (last: {last})")


def main():
    binary = os.path.abspath(sys.argv[1])
    port = free_port()
    driver_process = subprocess.Popen(["WebKitWebDriver", f"--port={port}"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    driver = WebDriver(port)
    failures = []
    try:
        wait_until(lambda: driver.request("GET", "/status")["ready"], "the driver")
        driver.start(binary)

        page = wait_until(lambda: driver.run(
            "const done = arguments[arguments.length - 1];"
            "done(document.readyState === 'complete' && document.getElementById('root') "
            "&& document.getElementById('root').childElementCount > 0 "
            "? {href: location.href, title: document.title, "
            "   scripts: [...document.scripts].map(s => s.src)} : null);"), "the entry page")
        print("page:", page)
        if not page["href"].startswith("app://main/"):
            failures.append(f"the page is not served by the store: {page['href']}")
        if page["title"] != "Rotaly Scheduling":
            failures.append(f"unexpected title {page['title']!r}")

        bridge = driver.run(
            "const done = arguments[arguments.length - 1];"
            "const host = window.webkit.messageHandlers.host, g = window.__ROTALY_HOST__;"
            "const call = (m) => host.postMessage(m).then(v => ({ok: v}), e => ({error: String(e.message)}));"
            "Promise.all(["
            "  call({key: g.launchKey, cmd: 'app.version', args: {}}),"
            "  call({key: 'wrong-key-wrong-key!', cmd: 'app.version', args: {}}),"
            "  call({cmd: 'app.version', args: {}}),"
            "  call({key: g.launchKey, cmd: 'ai_available', args: {}}),"
            "  call({key: g.launchKey, cmd: 'window.close', args: {}}),"
            "  call({key: g.launchKey, cmd: 'no_such_thing', args: {}}),"
            "  call({key: g.launchKey, cmd: 'shell.open', args: {url: 'file:///etc/passwd'}}),"
            "  call({key: g.launchKey, cmd: 'window.inner_size', args: {}}),"
            "]).then(done);")
        print("bridge:", bridge)
        expected = [
            {"ok": "1.1.7"},
            {"error": "Refused: the message does not carry this window's launch key"},
            {"error": "Refused: the message does not carry this window's launch key"},
            {"ok": True},  # the rule-based reader drafts on every computer
            {"error": 'Command "window.close" is not allowed for window "main"'},
            {"error": 'Command "no_such_thing" not found'},
        ]
        for index, want in enumerate(expected):
            if bridge[index] != want:
                failures.append(f"bridge call {index}: got {bridge[index]}, want {want}")
        if "error" not in bridge[6] or "Refused to open" not in bridge[6]["error"]:
            failures.append(f"file: link was not refused: {bridge[6]}")
        size = bridge[7].get("ok", {})
        if size.get("width", 0) < 1024 or size.get("height", 0) < 600:
            failures.append(f"window smaller than its minimum: {size}")

        # Our own origin may show notifications; a navigation away from it is refused.
        permission = driver.run("arguments[arguments.length - 1](Notification.permission);")
        if permission != "granted":
            failures.append(f"notification permission is {permission!r}, not granted")
        driver.run("const done = arguments[arguments.length - 1];"
                   "location.href = 'https://example.com/'; setTimeout(() => done(true), 1500);")
        href = driver.run("arguments[arguments.length - 1](location.href);")
        if not href.startswith("app://main/"):
            failures.append(f"the page navigated away to {href}")

        # A link meant for a new window never opens one inside the program.
        driver.run("const done = arguments[arguments.length - 1];"
                   "const link = document.createElement('a'); link.target = '_blank';"
                   "link.href = 'https://example.com/help'; document.body.appendChild(link);"
                   "link.click(); link.remove(); setTimeout(() => done(true), 1000);")
        handles = driver.request("GET", f"/session/{driver.session}/window/handles")
        if len(handles) != 1:
            failures.append(f"a target=_blank link opened a window inside the program: {handles}")

        # A CSV saved the way the interface saves exports: a blob link with a download name,
        # twice, lands in ~/Downloads under two names, the first never overwritten.
        downloads = os.path.join(os.environ["HOME"], "Downloads")
        for body in ("first", "second"):
            driver.run(
                "const done = arguments[arguments.length - 1];"
                "const link = document.createElement('a');"
                "link.href = URL.createObjectURL(new Blob([arguments[0]], {type: 'text/csv'}));"
                "link.download = 'report.csv'; document.body.appendChild(link); link.click();"
                "link.remove(); done(true);", [f"a,b\n{body},1\n"])
            wanted = "report.csv" if body == "first" else "report (1).csv"
            wait_until(lambda: os.path.exists(os.path.join(downloads, wanted)), f"{wanted} in Downloads")
        with open(os.path.join(downloads, "report.csv")) as saved:
            if "first" not in saved.read():
                failures.append("the second download overwrote the first")
    finally:
        try:
            driver.stop()
        except Exception as error:  # the session may already be gone after a failure
            print("closing the session:", error)
        driver_process.terminate()
        driver_process.wait(timeout=10)

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
