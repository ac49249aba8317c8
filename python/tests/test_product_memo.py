"""A found record becomes a Product through a memo keyed by the record's
content; the plain way, kept here as the reference, decodes every field and
asks the library for the full name each time. Random records, refilled in
place so that one place holds different texts in turn, must give the same
Product both ways, -0.0 and NaN and undecodable bytes included."""

from __future__ import annotations

import ctypes
import math
import random

import kesinfo
from kesinfo import _native


def plain_product(record) -> kesinfo.Product:
    values = {}
    for c_name, ctype in _native.RECORD_FIELDS:
        value = getattr(record.contents, c_name)
        if ctype is _native.c_text and value is not None:
            value = value.decode("utf-8", "replace")
        values[kesinfo.python_name(c_name)] = value
    full = _native.lib.getProductNameFull(record) if values["prefix"] is not None else None
    return kesinfo.Product(product_name=full.decode("utf-8", "replace") if full is not None else "", **values)


TEXTS = [None, b"", b"chl", b"Rrs_", b"nm", b"\xff\xfe", b"Remote sensing reflectance at %d nm"]
DOUBLES = [0.0, -0.0, 1.5, -32767.0, math.nan, math.inf]
INTS = [-1, 0, 443, 2**31 - 1]


def test_the_memo_gives_what_the_plain_way_gives():
    rng = random.Random(20240611)
    record = _native.ProductRecord()
    pointer = ctypes.pointer(record)
    seen = set()
    for _ in range(3000):
        # One or two fields refilled at a time: near misses of records made
        # before, such as a sign of zero alone.
        for c_name, ctype in rng.sample(_native.RECORD_FIELDS, rng.choice((1, 2))):
            pool = TEXTS if ctype is _native.c_text else DOUBLES if ctype is ctypes.c_double else INTS
            setattr(record, c_name, rng.choice(pool))
        memo, plain = kesinfo._product(pointer), plain_product(pointer)
        # repr tells -0.0 from 0.0 and shows NaN, which == would not.
        assert repr(memo) == repr(plain)
        assert [type(v) for v in vars(memo).values()] == [type(v) for v in vars(plain).values()]
        seen.add(repr(plain))
    assert len(seen) > 500  # the records did vary
    assert kesinfo._MADE  # and the memo served
