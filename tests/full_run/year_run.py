#!/usr/bin/python3
"""Runs the window of a year build from start to exit, as the host starts
it, against a real database file and NAV's site served over HTTPS by the
nginx of src/download/testing/tls-rig, which runs this script (and trusts
its test CA through SSL_CERT_FILE). Dialogs are answered with key presses
and read through accessibility, as in full_run.py.

Usage: tls-rig year_run.py NETUPDATE YEAR SCREENSHOT_DIR CASE
"""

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


def nav_rows(year, prices):
    """The rows the reconciliation writes for the page's prices."""
    return [(uzaid, f"{year}-{month:02d}-01", price, "AA", name, "NAV ÁR")
            for uzaid, (name, category) in DEMO_FUELS.items()
            for month, price in prices[category].items()]


class Year:
    """One case's site, database and run of the window of `year`."""

    def __init__(self, program, year, shots, work, listener="good", **site):
        self.year = year
        www, ports = nav_site.tls_rig()
        nav_site.write_site(www, year, **site)
        self.origin = f"https://127.0.0.1:{ports[listener]}"
        self.db = Database(work)
        self.db.isql(f"INSERT INTO UZAAR (UZAID, DATUM, UZAAR, JELLEG, UZANEV, MEGJ) VALUES "
                     f"({STORED[0]}, '{year}-{STORED[1]}', {STORED[2]}, '{STORED[3]}', "
                     f"'{STORED[4]}', '{STORED[5]}');\nCOMMIT;\n")
        self.before = self.db.rows()
        self.run = Netupdate(program, shots, [self.db.path, "SYSDBA", "masterkey"], work, None,
                             env={"NETUPDATE_NAV_SITE": self.origin})

    def stored(self):
        return (STORED[0], f"{self.year}-{STORED[1]}", *STORED[2:])

    def label2(self):
        """The address the window shows, read while a dialog holds the run."""
        labels = accessible_dialog_text(self.run.pid, WINDOW_CAPTION) or ""
        return labels.split("\n")[1] if "\n" in labels else labels


def case_pricing(program, year, shots, work, key, capped):
    """The pricing question, then the overwrite question of the one stored
    price, both answered with `key`."""
    y = Year(program, year, shots, work)
    try:
        asked = y.run.dialog("Confirm", shot="pricing-question.png")
        shown = accessible_buttons(y.run.pid, "Confirm")
        y.run.answer("Confirm", key)
        label = y.label2()
        overwrite = y.run.answer("Confirm", key)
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
    expected = [row for row in nav_rows(year, prices) if row[:2] != y.stored()[:2]]
    expected += DEMO_ROWS
    if key == "Return":
        expected.append((1, f"{year}-01-01", nav, "AA", "Benzin 95 oktános", "NAV ÁR"))
    else:
        expected.append(y.stored())
    check_equal(y.db.rows(), sorted(expected), "rows")
    check_equal(y.run.page_files(), [], "page files left")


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


def section(y):
    return y.origin + nav_site.SECTION_PATH


def year_page(y):
    return y.origin + nav_site.year_path(y.year)


CASES = {
    "year-pricing-yes": lambda p, y, s, w: case_pricing(p, y, s, w, "Return", True),
    "year-pricing-no": lambda p, y, s, w: case_pricing(p, y, s, w, "Escape", False),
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
