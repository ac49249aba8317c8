"""A found record becomes a Product through a memo keyed by the record's
content; the plain way, kept here as the reference, decodes every field and
asks the library for the full name each time. Random records, refilled in
place so that one place holds different texts in turn, must give the same
Product both ways, -0.0 and NaN and undecodable bytes included; so must a
text rewritten in its own block, which leaves the record's bytes as they
were, and the lookups themselves, which refill the package's one record."""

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


def test_a_text_rewritten_in_its_block_is_read_again():
    # The library reuses a text's block for a text that fits: the record's
    # bytes stay the same while a text changes, as Rrs_443 after Rrs_412.
    record = _native.ProductRecord()
    pointer = ctypes.pointer(record)
    block = ctypes.create_string_buffer(b"Remote sensing reflectance at 412 nm")
    record.description = ctypes.cast(block, ctypes.c_char_p)
    record.productName = b"Rrs"
    before = bytes(record)
    first = kesinfo._product(pointer)
    assert first.description.endswith("412 nm")
    for wave in (b"443", b"412", b"443"):
        ctypes.memmove(ctypes.addressof(block) + 30, wave, 3)
        assert bytes(record) == before
        assert kesinfo._product(pointer, record) == plain_product(pointer)
        assert kesinfo._product(pointer).description.endswith(wave.decode() + " nm")


def test_lookups_give_what_the_plain_way_gives():
    # Lookups in a random order refill the one record in place, entry after
    # entry; each answer must be the record's content, decoded the plain way.
    listed = {p.name for s in ("MODISA", "OCI", "SeaWiFS") for p in kesinfo.products(s)}
    names = sorted(listed | {"chl_ocx", "nonsense"})
    sensors = ["MODISA", "OCI", "SeaWiFS", 7, kesinfo.sensor("OCI")]
    rng = random.Random(20251221)
    found = 0
    for _ in range(1500):
        name, which = rng.choice(names), rng.choice(sensors)
        answer = kesinfo.find_product(name, which)
        if answer is None:
            continue
        found += 1
        assert repr(answer) == repr(plain_product(kesinfo._record))
    assert found > 500
