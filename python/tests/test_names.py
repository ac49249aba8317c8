"""The package's lists of names agree with the library's own: the record's
fields with the public header, the per-band constants with the
characteristics' table of query names."""

from __future__ import annotations

import ctypes
import dataclasses
import re

import pytest

import kesinfo
from kesinfo import _native
from conftest import SOURCE_DIR

C_TYPES = {"char*": ctypes.c_char_p, "int": ctypes.c_int, "double": ctypes.c_double}


def header_record_fields() -> list[tuple[str, str]]:
    header = (SOURCE_DIR / "include" / "kesinfo.h").read_text()
    body = re.search(r"typedef struct productInfo_str \{(.*?)\} productInfo_str;", header, re.S)
    assert body, "no productInfo_str in the header"
    fields = re.findall(r"^\s*(char\s*\*|int|double)\s*(\w+);", body.group(1), re.M)
    return [(name, re.sub(r"\s+", "", ctype)) for ctype, name in fields]


def test_record_layout_matches_the_header():
    fields = header_record_fields()
    assert len(fields) == 27
    assert [(name, C_TYPES[ctype]) for name, ctype in fields] == list(_native.RECORD_FIELDS)


def test_product_fields_are_the_records():
    names = [f.name for f in dataclasses.fields(kesinfo.Product)]
    assert names == ["full_name"] + [kesinfo.python_name(n) for n, _ in header_record_fields()]


@pytest.mark.parametrize(
    "c_name, python_name",
    [
        ("description", "description"),
        ("paramWaveMin", "param_wave_min"),
        ("paramDesignator", "param_designator"),
        ("cat_ix", "cat_ix"),
        ("fillValue", "fill_value"),
        ("productName", "product_name"),
        ("titleFormat", "title_format"),
    ],
)
def test_python_names(c_name, python_name):
    assert kesinfo.python_name(c_name) == python_name


def test_band_constants_match_the_characteristics_table():
    tables = sorted((SOURCE_DIR / "sensor").glob("*.def"))
    assert tables, "no .def table under sensor/"
    names = []
    for table in tables:
        # One entry per line: a macro call whose quoted arguments include the
        # file key "..(%d)" and the query name.
        for line in table.read_text().splitlines():
            quoted = re.findall(r'"([^"]*)"', line)
            if any(q.endswith("(%d)") for q in quoted):
                names.append(next(q for q in quoted if not q.endswith("(%d)")))
    assert tuple(names) == kesinfo.BAND_CONSTANTS
