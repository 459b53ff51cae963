#!/usr/bin/env python3
"""Writes the site the refresh benchmark serves: deterministic RSS 2.0 channels, the site's favicon.ico,
the pictures the items show, an OPML file and a newsboat urls file listing the channels.

Layout under SITE:
  favicon.ico             a 16x16 32-bit icon
  feeds/N.xml             channel N, items without pictures
  feeds-pics/N.xml        channel N, every item's description showing one picture from pics/
  pics/N.jpg              pictures of a few KB each
  feeds.opml, urls        the channels of feeds/ (for feedVoltaCli import and newsboat -u)
  feeds-pics.opml, urls-pics
Every run with the same arguments writes the same bytes.
"""

import argparse
import random
import struct
from email.utils import format_datetime
from datetime import datetime, timedelta, timezone
from pathlib import Path
from xml.sax.saxutils import escape

WORDS = (
    "river harbour signal market quiet engine winter garden copper lantern orbit meadow archive "
    "canyon ember forest glacier horizon island journey kestrel ledger marble nectar"
).split()
PICTURE_COUNT = 500
FIRST_DATE = datetime(2026, 12, 1, 9, 0, tzinfo=timezone.utc)


def sentence(rng, words):
    return " ".join(rng.choice(WORDS) for _ in range(words))


def favicon():
    """A 16x16 icon of one 32-bit bitmap entry: a blue square with a lighter border, all opaque."""
    size = 16
    pixels = bytearray()
    for row in range(size):
        for column in range(size):
            border = row in (0, size - 1) or column in (0, size - 1)
            blue, green, red = (0xF0, 0xC0, 0x80) if border else (0xC0, 0x60, 0x20)
            pixels += bytes((blue, green, red, 0xFF))
    mask = bytes(4 * size)  # rows of 16 bits padded to 32: every pixel opaque
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + bytes(pixels) + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def picture(number):
    """A JPEG frame (start, JFIF header, comment, end) of 2 to 6 KB; nothing in the run decodes it."""
    rng = random.Random(1000 + number)
    filler = rng.randbytes(rng.randrange(2000, 6000))
    jfif = b"\xff\xe0" + struct.pack(">H", 16) + b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
    comment = b"\xff\xfe" + struct.pack(">H", len(filler) + 2) + filler
    return b"\xff\xd8" + jfif + comment + b"\xff\xd9"


def channel(base, number, items, pictures):
    rng = random.Random(number)
    title = f"Bench channel {number}: {sentence(rng, 3)}"
    site = f"http://example.org/channel{number}"
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<rss version="2.0">',
        "<channel>",
        f"<title>{escape(title)}</title>",
        f"<link>{site}/</link>",
        f"<description>{escape(sentence(rng, 12))}</description>",
        "<language>en</language>",
    ]
    for item in range(items):
        # Newest first, an hour apart, each channel starting a few minutes after the previous one.
        date = FIRST_DATE - timedelta(hours=item, minutes=number % 60)
        link = f"{site}/item{item}.html"
        text = " ".join(sentence(rng, rng.randrange(8, 14)).capitalize() + "." for _ in range(5))
        if pictures:
            source = f"{base}/pics/{(number * items + item) % PICTURE_COUNT}.jpg"
            text = f'<p><img src="{source}" alt="picture {item}"/></p><p>{text}</p>'
        else:
            text = f"<p>{text}</p>"
        lines += [
            "<item>",
            f"<title>{escape(f'Item {item} of channel {number}: {sentence(rng, 5)}')}</title>",
            f"<link>{link}</link>",
            f'<guid isPermaLink="true">{link}</guid>',
            f"<pubDate>{format_datetime(date)}</pubDate>",
            f"<description>{escape(text)}</description>",
            "</item>",
        ]
    lines += ["</channel>", "</rss>", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site", type=Path, help="folder to write the site into")
    parser.add_argument("--base", required=True, help="the site's address, e.g. http://127.0.0.1:8080")
    parser.add_argument("--channels", type=int, default=200)
    parser.add_argument("--items", type=int, default=100)
    options = parser.parse_args()

    site = options.site
    for folder in ("feeds", "feeds-pics", "pics"):
        (site / folder).mkdir(parents=True, exist_ok=True)
    (site / "favicon.ico").write_bytes(favicon())
    for number in range(PICTURE_COUNT):
        (site / "pics" / f"{number}.jpg").write_bytes(picture(number))
    for folder, pictures in (("feeds", False), ("feeds-pics", True)):
        urls = []
        for number in range(options.channels):
            (site / folder / f"{number}.xml").write_text(
                channel(options.base, number, options.items, pictures), encoding="utf-8"
            )
            urls.append(f"{options.base}/{folder}/{number}.xml")
        outlines = "".join(f'<outline type="rss" text="Bench {n}" xmlUrl="{u}"/>\n' for n, u in enumerate(urls))
        (site / f"{folder}.opml").write_text(
            '<?xml version="1.0" encoding="UTF-8"?>\n<opml version="1.0">\n<head><title>Refresh benchmark'
            f"</title></head>\n<body>\n{outlines}</body>\n</opml>\n",
            encoding="utf-8",
        )
        (site / ("urls" if folder == "feeds" else "urls-pics")).write_text("".join(u + "\n" for u in urls))


if __name__ == "__main__":
    main()
