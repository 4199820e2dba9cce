#!/usr/bin/env python3
"""Launch-to-loaded time and memory of one WebKitGTK program (run inside Xvfb).

The program must write "rotaly: page loaded" on stderr when its page finished loading (the
host does so in a test build with ROTALY_REPORT_LOAD set; the baseline always does). Memory
is the PSS of the program and every process under it (the WebKit web and network
processes), read from /proc/PID/smaps_rollup two seconds after the load, and its anonymous
part (steadier: the part mapped from libraries shrinks whenever other programs on the
machine map the same ones).

Usage: measure.py <label> <runs> <program> [args...]  -> one JSON line on stdout
"""
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    found, queue = [], [root]
    while queue:
        pid = queue.pop()
        found.append(pid)
        queue.extend(children.get(pid, []))
    return found


def pss_kib(pid, field="Pss:"):
    """PSS of a process in KiB; field "Pss_Anon:" gives its anonymous part, which unlike the
    part mapped from files does not depend on other programs sharing the same libraries."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith(field):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def one_run(program):
    home = tempfile.mkdtemp(prefix="rotaly-bench-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
               XDG_CONFIG_HOME=f"{home}/config", DBUS_SESSION_BUS_ADDRESS="disabled:",
               NO_AT_BRIDGE="1", ROTALY_REPORT_LOAD="1")
    started = time.monotonic()
    child = subprocess.Popen(program, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True, start_new_session=True)
    try:
        loaded = None
        deadline = started + 60
        while time.monotonic() < deadline:
            line = child.stderr.readline()
            if not line:
                break
            if "rotaly: page loaded" in line:
                loaded = time.monotonic() - started
                break
        if loaded is None:
            raise RuntimeError(f"{program[0]} never reported its page as loaded")
        time.sleep(2)
        processes = descendants(child.pid)
        pss = sum(pss_kib(pid) for pid in processes)
        anon = sum(pss_kib(pid, "Pss_Anon:") for pid in processes)
        return loaded, pss, len(processes), anon
    finally:
        os.killpg(child.pid, signal.SIGTERM)
        try:
            child.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    label, runs, program = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    one_run(program)  # warm the file cache; not counted
    results = [one_run(program) for _ in range(runs)]
    print(json.dumps({
        "label": label,
        "runs": runs,
        "load_ms": round(statistics.median(r[0] for r in results) * 1000),
        "pss_mib": round(statistics.median(r[1] for r in results) / 1024, 1),
        "anon_mib": round(statistics.median(r[3] for r in results) / 1024, 1),
        "processes": max(r[2] for r in results),
    }))


if __name__ == "__main__":
    main()
