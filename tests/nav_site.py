"""NAV's current site as the window of a year build meets it, written as
files for the nginx src/download/testing/tls-rig starts: the section page
that links the year's page, an archive page, and the year's page with its
price table. Shared by the end-to-end runs of the Linux and the Windows
window."""

import os

SECTION_PATH = "/ugyfeliranytu/uzemanyag"
ESZ = "Ólmozatlan motorbenzin ESZ-95"
MONTHS = ["január", "február", "március", "április", "május", "június", "július",
          "augusztus", "szeptember", "október", "november", "december"]

# January to March, as a year with a price cap publishes them: ESZ-95 and
# Gázolaj have a capped and a market column, and no capped price in March.
PAIRED_COLUMNS = [(ESZ, "védett ár", "Ft/l"), (ESZ, "piaci árszabás", "Ft/l"),
                  ("Gázolaj", "védett ár", "Ft/l"), ("Gázolaj", "piaci árszabás", "Ft/l"),
                  ("Keverék", "", "Ft/l"), ("LPG autógáz", "", "Ft/l"),
                  ("CNG autógáz", "", "Ft/kg")]
PAIRED_ROWS = [["575", "601", "592", "618", "-", "299,5", "-"],
               ["572", "598", "589", "615", "628", "298", "790"],
               ["-", "612", "-", "634", "640", "301", "795"]]
# A year with one price a fuel.
SINGLE_COLUMNS = [(ESZ, "", "Ft/l"), ("Gázolaj", "", "Ft/l"), ("Keverék", "", "Ft/l"),
                  ("LPG autógáz", "", "Ft/l"), ("CNG autógáz", "", "Ft/kg")]
SINGLE_ROWS = [["601", "621", "631", "301", "781"],
               ["602", "622", "632", "302", "782"]]

# What the host's categories take from each table, by answer: month -> price.
PAIRED_CAPPED = {"Benzin ESZ-95": {1: "575.00", 2: "572.00", 3: "612.00"},
                 "Gázolaj": {1: "592.00", 2: "589.00", 3: "634.00"},
                 "Keverék": {2: "628.00", 3: "640.00"},
                 "LPG autógáz": {1: "299.50", 2: "298.00", 3: "301.00"}}
PAIRED_MARKET = {"Benzin ESZ-95": {1: "601.00", 2: "598.00", 3: "612.00"},
                 "Gázolaj": {1: "618.00", 2: "615.00", 3: "634.00"},
                 "Keverék": {2: "628.00", 3: "640.00"},
                 "LPG autógáz": {1: "299.50", 2: "298.00", 3: "301.00"}}
SINGLE = {"Benzin ESZ-95": {1: "601.00", 2: "602.00"}, "Gázolaj": {1: "621.00", 2: "622.00"},
          "Keverék": {1: "631.00", 2: "632.00"}, "LPG autógáz": {1: "301.00", 2: "302.00"}}


def year_path(year):
    return f"{SECTION_PATH}/{year}-ban-alkalmazhato-uzemanyagarak"


def header(fuel, pricing, unit):
    cell = f"<p><strong>{fuel}</strong><br>"
    if pricing:
        cell += f"<em>({pricing})</em><br>"
    return cell + f"<span>({unit})</span></p>"


def table(year, columns, rows):
    head = f"<tr><td><p><strong>{year}.év</strong></p></td>" + "".join(
        f"<td>{header(*column)}</td>" for column in columns) + "</tr>\n"
    # Newest month first, as NAV lists them.
    body = "".join(f"<tr><td><p>{MONTHS[month]}</p></td>"
                   + "".join(f"<td>{cell}</td>" for cell in cells) + "</tr>\n"
                   for month, cells in reversed(list(enumerate(rows))))
    return f'<table class="table" border="1"><tbody>\n{head}{body}</tbody></table>\n'


def page(title, body):
    return ('<!DOCTYPE html>\n<html lang="hu"><head><meta charset="utf-8">'
            f"<title>{title}</title></head>\n<body>\n"
            f'<nav><a href="{SECTION_PATH}">Üzemanyag</a></nav>\n{body}</body></html>\n')


def links(pairs):
    return "<ul>\n" + "".join(f'<li><a href="{href}">{text}</a></li>\n'
                              for href, text in pairs) + "</ul>\n"


def write_site(www, year, paired=True, linked=True, readable=True):
    """The site under www. linked=False: neither the section nor its archive
    links the year. readable=False: the year's page (and its print form,
    which the site lacks) holds a table the reader refuses."""
    archive = f"{SECTION_PATH}/Korabbi_evben_alkalma20150212"
    year_links = [(year_path(year), f"{year}-ban alkalmazható üzemanyagárak")] if linked else []
    if readable:
        price_table = table(year, *((PAIRED_COLUMNS, PAIRED_ROWS) if paired
                                    else (SINGLE_COLUMNS, SINGLE_ROWS)))
    else:
        price_table = table(year, [(ESZ, "", "Ft/l")], [["601", "602"]])
    pages = {
        # A folder's page: nginx redirects the section's address to it.
        SECTION_PATH + "/index.html": page("Üzemanyag", links(
            year_links + [(archive, "Korábbi években alkalmazott üzemanyagárak")])),
        archive: page("Korábbi évek", links([(f"{SECTION_PATH}/2021_uzemanyagar",
                                              "2021-ben alkalmazott üzemanyagárak")])),
        year_path(year): page("Üzemanyagárak", "<main>\n" + price_table + "</main>\n"),
    }
    for path, content in pages.items():
        file = os.path.join(www, path.lstrip("/"))
        os.makedirs(os.path.dirname(file), exist_ok=True)
        with open(file, "w", encoding="utf-8") as out:
            out.write(content)


# The confirmation dialog's buttons as the person reads them, in both windows.
BUTTONS = ("Yes", "No")


def pricing_question(year, pairs):
    """The window's question for a year whose fuels have a capped and a
    market column: pairs of (category, capped heading, market heading). It
    tells what each button does by the name the button shows."""
    text = (f"A NAV {year}. évi üzemanyagár-táblázata ezeknél az üzemanyagoknál két árat ad meg:"
            "\r\n\r\n")
    for category, capped, market in pairs:
        text += f"{category}: „{capped}” és „{market}”\r\n"
    yes, no = BUTTONS
    return (text + f"\r\n„{yes}” gomb: az első, hatósági (védett) árat rögzíti azokban a "
            "hónapokban, amelyekre van ilyen, a többi hónapban a piaci árat.\r\n"
            f"„{no}” gomb: a második, piaci árat rögzíti, és csak ahol az nincs, ott a hatósági "
            "(védett) árat.\r\n\r\nA hatósági (védett) árat kívánja rögzíteni?")


PAIRS = [("Benzin ESZ-95", f"{ESZ} (védett ár) (Ft/l)", f"{ESZ} (piaci árszabás) (Ft/l)"),
         ("Gázolaj", "Gázolaj (védett ár) (Ft/l)", "Gázolaj (piaci árszabás) (Ft/l)")]


def tls_rig():
    """Where tls-rig's servers are: (www folder, {listener name: port})."""
    ports = dict(item.split("=") for item in os.environ["NETUPDATE_TLS_PORTS"].split())
    return os.path.join(os.environ["NETUPDATE_TLS_ROOT"], "www"), ports
