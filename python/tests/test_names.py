"""The package's lists of names agree with the library's own: the record's
fields with the public header and the library's field table, the per-band
constants with the characteristics' table of query names."""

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


def test_record_layout_is_the_librarys():
    lib = _native.lib
    assert lib.kesinfoRecordFieldCount() == len(_native.RECORD_FIELDS)
    for index, (name, _) in enumerate(_native.RECORD_FIELDS):
        offset = ctypes.c_size_t()
        assert lib.kesinfoRecordField(index, None, ctypes.byref(offset)) == name.encode()
        assert getattr(_native.ProductRecord, name).offset == offset.value
    assert ctypes.sizeof(_native.ProductRecord) == lib.kesinfoRecordSize()
    assert lib.kesinfoRecordField(len(_native.RECORD_FIELDS), None, None) is None
    assert lib.kesinfoRecordField(-1, None, None) is None


def test_product_fields_are_the_records():
    names = [f.name for f in dataclasses.fields(kesinfo.Product)]
    assert names == ["product_name"] + [kesinfo.python_name(n) for n, _ in header_record_fields()]


@pytest.mark.parametrize(
    "c_name, python_name",
    [
        ("description", "description"),
        ("paramWaveMin", "param_wave_min"),
        ("paramDesignator", "param_designator"),
        ("cat_ix", "cat_ix"),
        ("fillValue", "fill_value"),
        ("productName", "catalogue_name"),
        ("titleFormat", "title_format"),
    ],
)
def test_python_names(c_name, python_name):
    assert kesinfo.python_name(c_name) == python_name


def test_record_layout_matches_the_field_table():
    table = (SOURCE_DIR / "rules" / "productFields.def").read_text()
    kinds = {"STRING": ctypes.c_char_p, "INT": ctypes.c_int, "DOUBLE": ctypes.c_double}
    fields = re.findall(r"^KESINFO_(STRING|INT|DOUBLE)_FIELD\((\w+),", table, re.M)
    assert [(name, kinds[kind]) for kind, name in fields] == list(_native.RECORD_FIELDS)


def test_band_constants_match_the_characteristics_table():
    table = (SOURCE_DIR / "rules" / "bandConstants.def").read_text()
    # KESINFO_BAND_CONSTANT(array, keyStem, queryName, initial), one a line
    entries = re.findall(r'^KESINFO_BAND_CONSTANT\(\w+, "[^"]*", "([^"]*)", ', table, re.M)
    assert tuple(entries) == kesinfo.BAND_CONSTANTS


def header_define(name: str) -> str:
    for header in (SOURCE_DIR / "include").glob("kesinfo*.h"):
        found = re.search(rf"^#define {name} (\S+)", header.read_text(), re.M)
        if found:
            return found.group(1)
    raise AssertionError(f"no #define {name} in include/")


@pytest.mark.parametrize(
    "name, value",
    [
        ("KESINFO_EVAL_TREE", _native.EVAL_TREE),
        ("KESINFO_FAULT_EXIT", _native.FAULT_EXIT),
        ("KESINFO_FAULT_RETURN", _native.FAULT_RETURN),
    ],
)
def test_constants_match_the_header(name, value):
    assert int(header_define(name), 0) == value


def test_version_is_the_libraries():
    parts = [header_define(f"KESINFO_VERSION_{part}") for part in ("MAJOR", "MINOR", "PATCH")]
    assert kesinfo.__version__ == kesinfo.library_version() == ".".join(parts)
