#!/usr/bin/env python3
"""Checks series expansion against python-dateutil.

Reads a JSON list of cases written by the recurrence cross-check test:
  {"rrule", "zone", "anchor", "start_time", "end_time", "through", "occurrences": [[start, end], ...]}
and expands each rule independently with dateutil.rrule and zoneinfo, using the service's
documented reading of a rule: UNTIL is the last local calendar date, the first occurrence is
the first date on or after the anchor that the rule selects, times are wall-clock in the
zone, a time in a spring-forward gap takes the offset before the gap and a time that occurs
twice takes the first (fold=0), an end at or before the start is on the next day, and a
window that a gap turned inside out keeps its planned length.

Exits 0 when every occurrence agrees, 1 otherwise (printing the differences).
"""

import json
import sys
from datetime import datetime, time, timedelta, timezone
from zoneinfo import ZoneInfo

from dateutil.rrule import rrulestr


def parse_time(text):
    h, m, s = (int(x) for x in text.split(":"))
    return time(h, m, s)


def to_utc(naive, zone):
    return naive.replace(tzinfo=zone, fold=0).astimezone(timezone.utc)


def iso(t):
    return t.strftime("%Y-%m-%dT%H:%M:%S.000Z")


def expand(case):
    zone = ZoneInfo(case["zone"])
    parts = [p for p in case["rrule"].split(";") if p]
    until = None
    kept = []
    for p in parts:
        name, _, value = p.partition("=")
        if name.upper() == "UNTIL":
            until = datetime.strptime(value[:8], "%Y%m%d").date()
        else:
            kept.append(p)
    anchor = datetime.strptime(case["anchor"], "%Y-%m-%d")
    through = datetime.strptime(case["through"], "%Y-%m-%d").date()
    last = min(through, until) if until else through
    rule = rrulestr(";".join(kept), dtstart=anchor)
    start_t = parse_time(case["start_time"])
    end_t = parse_time(case["end_time"])
    planned = (datetime.combine(anchor.date(), end_t) - datetime.combine(anchor.date(), start_t))
    if end_t <= start_t:
        planned += timedelta(days=1)
    out = []
    for occurrence in rule:
        day = occurrence.date()
        if day > last:
            break
        start = to_utc(datetime.combine(day, start_t), zone)
        end_day = day + timedelta(days=1) if end_t <= start_t else day
        end = to_utc(datetime.combine(end_day, end_t), zone)
        if end <= start:
            end = start + planned
        out.append([iso(start), iso(end)])
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    failures = 0
    total = 0
    for case in cases:
        expected = expand(case)
        got = case["occurrences"]
        total += len(expected)
        if expected != got:
            failures += 1
            label = f'{case["rrule"]} in {case["zone"]} from {case["anchor"]} {case["start_time"]}-{case["end_time"]}'
            print(f"MISMATCH {label}: service {len(got)} occurrences, dateutil {len(expected)}")
            for i, (a, b) in enumerate(zip(got, expected)):
                if a != b:
                    print(f"  first difference at #{i}: service {a} dateutil {b}")
                    break
    print(f"{len(cases)} rules, {total} occurrences, {failures} mismatching rules")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
