#!/usr/bin/python3
"""Runs the window of a year build from start to exit, as the host starts
it, against a real database file and NAV's site served over HTTPS by the
nginx of src/download/testing/tls-rig, which runs this script (and trusts
its test CA through SSL_CERT_FILE). Dialogs are answered with key presses
and read through accessibility, as in full_run.py.

Usage: tls-rig year_run.py NETUPDATE YEAR SCREENSHOT_DIR CASE
"""

import datetime
import hashlib
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), ".."))
import full_run  # noqa: E402
from full_run import (  # noqa: E402
    DEMO_FUELS, DEMO_ROWS, WINDOW_CAPTION, Database, Netupdate, accessible_buttons,
    accessible_dialog_text, check, check_equal, download_error, question)
import nav_site  # noqa: E402

# A price the host has for the year already, which the page's differs from.
STORED = (1, "01-01", "580.00", "KE", "Benzin 95 oktános", "kézi rögzítés")
# One equal to the page's whichever price is taken.
EQUAL = (4, "02-01", "298.00", "KE", "Autógáz", "kézi rögzítés")
PASSWORD = "masterkey"


def nav_rows(year, prices):
    """The rows the reconciliation writes for the page's prices."""
    return [(uzaid, f"{year}-{month:02d}-01", price, "AA", name, "NAV ÁR")
            for uzaid, (name, category) in DEMO_FUELS.items()
            for month, price in prices[category].items()]


def stored_row(year, row=STORED):
    """A row of STORED's form as the database holds it for the year."""
    return (row[0], f"{year}-{row[1]}", *row[2:])


def store(db, year, rows):
    """Prices the host has for the year before the run, as STORED is written."""
    db.isql("".join(
        f"INSERT INTO UZAAR (UZAID, DATUM, UZAAR, JELLEG, UZANEV, MEGJ) VALUES "
        f"({row[0]}, '{year}-{row[1]}', {row[2]}, '{row[3]}', '{row[4]}', '{row[5]}');\n"
        for row in rows) + "COMMIT;\n")


def quoted(value):
    """A value as the run log writes it: bare when it is one word."""
    if value and not any(ord(c) <= 32 or ord(c) == 0x7F or c == '"' for c in value):
        return value
    escapes = {'"': '""', "\r": "\\r", "\n": "\\n", "\t": "\\t"}
    return '"' + "".join(escapes.get(c, c) for c in value) + '"'


def fuel_facts(uzaid, year, month):
    name, category = DEMO_FUELS[uzaid]
    return (f"uzaid={uzaid} fuel={quoted(name)} category={quoted(category)} "
            f"date={year}.{month:02d}.01")


class Year:
    """One case's site, database and run of the window of `year`. The run
    log goes under the case's own XDG_STATE_HOME, or nowhere when that is a
    file (state_home=False)."""

    def __init__(self, program, year, shots, work, listener="good", stored=(STORED,),
                 state_home=True, **site):
        self.year = year
        self.work = work
        www, ports = nav_site.tls_rig()
        nav_site.write_site(www, year, **site)
        with open(os.path.join(www, nav_site.year_path(year).lstrip("/")), "rb") as page:
            self.page = page.read()
        self.origin = f"https://127.0.0.1:{ports[listener]}"
        self.db = Database(work)
        store(self.db, year, stored)
        self.before = self.db.rows()
        self.state = os.path.join(work, "state")
        if not state_home:
            with open(self.state, "w") as in_the_way:
                in_the_way.write("a file where the log's folder would be\n")
        self.run = Netupdate(program, shots, [self.db.path, "SYSDBA", PASSWORD], work, None,
                             env={"NETUPDATE_NAV_SITE": self.origin, "XDG_STATE_HOME": self.state})

    def stored(self, row=STORED):
        return stored_row(self.year, row)

    def label2(self):
        """The address the window shows, read while a dialog holds the run."""
        labels = accessible_dialog_text(self.run.pid, WINDOW_CAPTION) or ""
        return labels.split("\n")[1] if "\n" in labels else labels

    def log(self):
        """The run log's lines, each without its time; the time is checked."""
        path = os.path.join(self.state, "netupdate", f"netupdate-{self.year}.log")
        with open(path, "rb") as log:
            text = log.read().decode("utf-8")
        check(PASSWORD not in text, f"the password is in the log:\n{text}")
        lines = text.split("\n")
        check_equal(lines[-1], "", "the log's end")
        events = []
        for line in lines[:-1]:
            time, event = line.split(" ", 1)
            check(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", time),
                  f"time {time!r}")
            events.append(event)
        return events

    def check_log_frame(self, events, exit_code):
        """The start and end lines; the events between them are returned."""
        run = f"run={self.run.pid}"
        check(re.fullmatch(f"start {run} version=[0-9.]+ year={self.year} bits=64 "
                           f"dir={re.escape(quoted(self.work))} "
                           f"database={re.escape(quoted(self.db.path))} server=\"\" user=SYSDBA",
                           events[0]), f"start line {events[0]!r}")
        check(re.fullmatch(f"end {run} exit={exit_code} seconds=\\d+\\.\\d", events[-1]),
              f"end line {events[-1]!r}")
        prefix = f" {run} "
        for event in events[1:-1]:
            check(prefix in event, f"another run's line {event!r}")
        return [event.replace(prefix, " ", 1) for event in events[1:-1]]


def case_pricing(program, year, shots, work, pricing_key, overwrite_key, capped, log):
    """The pricing question, then the overwrite question of the one stored
    price that differs; the equal one is left alone. With `log`, the run log
    holds exactly what was read, asked and written; without, its folder is a
    file, and the run is no different."""
    y = Year(program, year, shots, work, stored=(STORED, EQUAL), state_home=log)
    try:
        asked = y.run.dialog("Confirm", shot="pricing-question.png")
        shown = accessible_buttons(y.run.pid, "Confirm")
        y.run.answer("Confirm", pricing_key)
        label = y.label2()
        overwrite = y.run.answer("Confirm", overwrite_key)
        check_equal(y.run.exit_code(), 1, "exit code")
    finally:
        y.run.kill()
    # The question tells what each button does by the name it shows.
    check_equal(shown, list(nav_site.BUTTONS), "the pricing question's buttons")
    check_equal(asked, full_run.lines(nav_site.pricing_question(year, nav_site.PAIRS)),
                "pricing question")
    check_equal(label, y.origin + nav_site.year_path(year), "Label2 after the download")
    prices = nav_site.PAIRED_CAPPED if capped else nav_site.PAIRED_MARKET
    nav = prices["Benzin ESZ-95"][1]
    check_equal(overwrite, question("Benzin ESZ-95", f"{year}.01.01", STORED[2], nav),
                "overwrite question")
    asked_rows = {y.stored()[:2], y.stored(EQUAL)[:2]}
    expected = [row for row in nav_rows(year, prices) if row[:2] not in asked_rows]
    expected += DEMO_ROWS + [y.stored(EQUAL)]
    if overwrite_key == "Return":
        expected.append((1, f"{year}-01-01", nav, "AA", "Benzin 95 oktános", "NAV ÁR"))
    else:
        expected.append(y.stored())
    check_equal(y.db.rows(), sorted(expected), "rows")
    check_equal(y.run.page_files(), [], "page files left")
    if not log:
        with open(y.state) as in_the_way:
            check_equal(in_the_way.read(), "a file where the log's folder would be\n",
                        "the file in the log's way")
        return
    events = y.check_log_frame(y.log(), 1)
    page_file = os.path.join(work, datetime.date.today().strftime("%Y_%m_%d.html"))
    answer = "yes" if overwrite_key == "Return" else "no"
    expected_events = [
        f"page url={y.origin}{nav_site.year_path(year)} file={quoted(page_file)} "
        f"bytes={len(y.page)} sha256={hashlib.sha256(y.page).hexdigest()} form=ordinary",
        "table months=01,02,03 fuels=esz95/capped,esz95/market,gazolaj/capped,gazolaj/market,"
        f"keverek,lpg,cng question={quoted(nav_site.pricing_question(year, nav_site.PAIRS))} "
        f"answer={'yes' if capped else 'no'} pricing={'capped' if capped else 'market'}"]
    for month in (1, 2, 3):
        for uzaid, (name, category) in DEMO_FUELS.items():
            price = prices[category].get(month)
            if price is None or (uzaid, month) == (EQUAL[0], 2):
                continue
            if (uzaid, month) == (STORED[0], 1):
                expected_events.append(f"overwrite {fuel_facts(uzaid, year, month)} "
                                       f"stored={STORED[2]} nav={price} answer={answer} "
                                       f"rewritten={answer}")
            else:
                expected_events.append(f"insert {fuel_facts(uzaid, year, month)} price={price}")
    # Every fuel type read has its count, the one NAV doesn't price too.
    fuel_types = {**DEMO_FUELS, 5: ("Villamos energia", "Elektromos")}
    expected_events += [f"unchanged uzaid={uzaid} fuel={quoted(name)} category={quoted(category)} "
                        f"count={1 if uzaid == EQUAL[0] else 0}"
                        for uzaid, (name, category) in fuel_types.items()]
    check_equal(events, expected_events, "the run's events")


def case_single(program, year, shots, work):
    """One price a fuel: no pricing question, only the overwrite one."""
    y = Year(program, year, shots, work, paired=False)
    try:
        overwrite = y.run.answer("Confirm", "Escape")
        check_equal(y.run.exit_code(), 1, "exit code")
    finally:
        y.run.kill()
    check_equal(overwrite, question("Benzin ESZ-95", f"{year}.01.01", STORED[2], "601.00"),
                "the only question")
    expected = [row for row in nav_rows(year, nav_site.SINGLE) if row[:2] != y.stored()[:2]]
    check_equal(y.db.rows(), sorted(expected + DEMO_ROWS + [y.stored()]), "rows")


def case_download_fails(program, year, shots, work, address, cause, **site):
    """The download error, nothing written, exit code 0, no page file."""
    y = Year(program, year, shots, work, **site)
    try:
        text = y.run.answer("Error", "Return", shot="download-error.png")
        check_equal(y.run.exit_code(), 0, "exit code")
    finally:
        y.run.kill()
    where = address(y)
    prefix = download_error(where, "")
    check(text.startswith(prefix), f"dialog text:\n  {text!r}\nnot starting\n  {prefix!r}")
    check(re.search(cause, text[len(prefix):]) is not None,
          f"cause {text[len(prefix):]!r} does not match {cause!r}")
    check_equal(y.db.rows(), y.before, "rows")
    check_equal(y.run.page_files(), [], "page files left")
    # The dialog's whole text is the log's only event between start and end.
    events = y.check_log_frame(y.log(), 0)
    check_equal(len(events), 1, f"events {events}")
    logged = quoted(download_error(where, "").replace("\n", "\r\n"))[:-1]
    check(events[0].startswith("error dialog=" + logged), f"error line {events[0]!r}")


def section(y):
    return y.origin + nav_site.SECTION_PATH


def year_page(y):
    return y.origin + nav_site.year_path(y.year)


CASES = {
    "year-pricing-yes": lambda p, y, s, w: case_pricing(p, y, s, w, "Return", "Escape", True,
                                                        log=True),
    "year-pricing-no": lambda p, y, s, w: case_pricing(p, y, s, w, "Escape", "Return", False,
                                                       log=False),
    "year-single-prices": case_single,
    "year-not-linked": lambda p, y, s, w: case_download_fails(
        p, y, s, w, section, r"links a page for \d{4}\.$", linked=False),
    "year-untrusted": lambda p, y, s, w: case_download_fails(
        p, y, s, w, section, r"TLS handshake failed: the server's certificate is not trusted\.$",
        listener="untrusted"),
    "year-unreadable-table": lambda p, y, s, w: case_download_fails(
        p, y, s, w, year_page, r"print form", readable=False),
}


if __name__ == "__main__":
    if not os.environ.get("NETUPDATE_FULL_RUN_SESSION"):
        sys.exit(full_run.in_own_session())
    if os.environ.get("NETUPDATE_TLS_UNAVAILABLE"):
        print("SKIP: " + os.environ["NETUPDATE_TLS_UNAVAILABLE"])
        sys.exit(full_run.SKIPPED)
    # In the session: the year out of argv, and full_run's own order left.
    YEAR = int(sys.argv.pop(2))
    sys.exit(full_run.main({name: (lambda case: lambda p, s, w: case(p, YEAR, s, w))(case)
                            for name, case in CASES.items()}))
