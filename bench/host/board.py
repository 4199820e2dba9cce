#!/usr/bin/env python3
"""PSS of the host at sign-in and with a large week board open (run inside Xvfb).

Starts WebKitWebDriver, which starts the host (a test build, --automation) pointed at a
running service; waits for the sign-in form and reads the PSS of the host and every process
under it; signs in through the form, opens the schedule from the sidebar, waits until the
week board has drawn (the cards it draws stop changing in number: a board of more than 60
staff draws only the rows near the viewport), and reads the PSS again. Each reading is taken
two seconds after the screen is complete, as measure.py does after a load.

Usage: board.py <runs> <host> <service base URL> <email> <password> -> one JSON line
"""
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

from measure import descendants, pss_kib


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    def __init__(self, base):
        self.base = base
        self.session = None

    def call(self, method, route, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + route, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as answer:
                return json.load(answer)["value"]
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"{method} {route}: {error.read().decode(errors='replace')}") from None

    def run(self, script, *args):
        return self.call("POST", f"/session/{self.session}/execute/sync", {"script": script, "args": list(args)})

    def wait(self, what, script, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                value = self.run(script)
                if value:
                    return value
            except RuntimeError:
                pass
            time.sleep(0.2)
        raise RuntimeError(f"timed out waiting for {what}")

    def type_into(self, selector, text):
        found = self.call("POST", f"/session/{self.session}/element", {"using": "css selector", "value": selector})
        element = next(iter(found.values()))
        self.call("POST", f"/session/{self.session}/element/{element}/value", {"text": text})
        return element


def program_pid(parent, binary):
    for pid in descendants(parent):
        try:
            if os.path.realpath(f"/proc/{pid}/exe") == binary:
                return pid
        except OSError:
            continue
    return None


def settled_pss(root):
    time.sleep(2)
    processes = descendants(root)
    return (sum(pss_kib(pid) for pid in processes) / 1024, len(processes),
            sum(pss_kib(pid, "Pss_Anon:") for pid in processes) / 1024)


def one_run(binary, service, email, password):
    home = tempfile.mkdtemp(prefix="rotaly-bench-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
               XDG_CONFIG_HOME=f"{home}/config", DBUS_SESSION_BUS_ADDRESS="disabled:",
               NO_AT_BRIDGE="1", ROTALY_API_BASE_OVERRIDE=service)
    port = free_port()
    driver_process = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      start_new_session=True)
    driver = Driver(f"http://127.0.0.1:{port}")
    try:
        deadline = time.monotonic() + 30
        while True:
            try:
                if driver.call("GET", "/status")["ready"]:
                    break
            except (OSError, RuntimeError):
                pass
            if time.monotonic() > deadline:
                raise RuntimeError("WebKitWebDriver did not start")
            time.sleep(0.1)
        created = driver.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}})
        driver.session = created["sessionId"]
        host = program_pid(driver_process.pid, binary)
        if host is None:
            raise RuntimeError("the host is not running under the driver")

        driver.wait("the sign-in form", "return !!document.querySelector('input[type=\"password\"]')"
                    " && document.body.innerText.includes('Sign in')")
        signin = settled_pss(host)

        driver.type_into('input[type="email"]', email)
        driver.type_into('input[type="password"]', password)
        driver.run("document.querySelector('button[type=\"submit\"]').click()")
        driver.wait("the signed-in frame", "return !!document.querySelector('a[href=\"/schedule\"]')")
        driver.run("document.querySelector('a[href=\"/schedule\"]').click()")
        # Drawn: the board's cards stop changing in number over a second (rows below the
        # first screens arrive in background work).
        started = time.monotonic()
        last, steady_since = -1, time.monotonic()
        while True:
            cards = driver.run("return document.querySelectorAll("
                               "'[data-testid=\"staff-board\"] [data-shift-id]').length")
            if cards != last:
                last, steady_since = cards, time.monotonic()
            elif cards > 0 and time.monotonic() - steady_since >= 1:
                break
            if time.monotonic() - started > 90:
                raise RuntimeError(f"the week board never settled ({cards} cards)")
            time.sleep(0.2)
        board = settled_pss(host)
        return signin, board, last
    finally:
        if driver.session:
            try:
                driver.call("DELETE", f"/session/{driver.session}")
            except (OSError, RuntimeError):
                pass
        os.killpg(driver_process.pid, signal.SIGTERM)
        try:
            driver_process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(driver_process.pid, signal.SIGKILL)
            driver_process.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    runs, binary, service, email, password = int(sys.argv[1]), os.path.realpath(sys.argv[2]), *sys.argv[3:6]
    one_run(binary, service, email, password)  # warm the file cache and the service; not counted
    results = [one_run(binary, service, email, password) for _ in range(runs)]
    print(json.dumps({
        "label": "board",
        "runs": runs,
        "signin_pss_mib": round(statistics.median(r[0][0] for r in results), 1),
        "board_pss_mib": round(statistics.median(r[1][0] for r in results), 1),
        "signin_anon_mib": round(statistics.median(r[0][2] for r in results), 1),
        "board_anon_mib": round(statistics.median(r[1][2] for r in results), 1),
        "processes": max(r[1][1] for r in results),
        "cards": min(r[2] for r in results),
    }))


if __name__ == "__main__":
    main()
