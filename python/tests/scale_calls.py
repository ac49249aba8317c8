"""The calls that the scale tests hand to other processes, each answered as
plain data (so that answers from any process compare with ==). Imported by
the workers by name: they need this folder on their PYTHONPATH."""

from __future__ import annotations

import dataclasses
import os
from collections.abc import Mapping
from typing import Any

import kesinfo

SENSORS = ["SeaWiFS", "MODIST", "MODISA", "VIIRSN", "OLCIS3A", "OCI"]
DOIS = [
    ("Aqua", "MODIS", "L2", "OC", "2022"),
    ("Aqua", "MODIS", "L3M", "CHL", "2022"),
    ("SNPP", "VIIRS", "L2", "OC", "2022"),
    ("Aqua", "MODIS", "L2", "OC", "1999"),
    ("Nimbus", "CZCS", "L2", "OC", "2022"),
]
SUITES = ["OC", "IOP", "SST", "CHL", "nosuchsuite"]


def plain(value: Any) -> Any:
    if dataclasses.is_dataclass(value) and not isinstance(value, type):
        return {f.name: plain(getattr(value, f.name)) for f in dataclasses.fields(value)}
    if hasattr(value, "tolist"):
        return value.tolist()
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, Mapping):
        return {k: plain(v) for k, v in value.items()}
    return value


def calls(count: int) -> list[tuple]:
    """`count` calls cycling over every kind: product lookups for every
    sensor, band tables, DOIs, keywords and checks of the root."""
    names = sorted({p.product_name for p in kesinfo.products()})
    names += ["Rrs_443", "Rrs_555", "chl_ocx", "no_such_product"]
    kinds: list[tuple] = []
    for sensor in kesinfo.sensors():
        for name in names:
            kinds.append(("product", name, sensor.id))
    kinds += [("bands", s) for s in SENSORS]
    kinds += [("doi", *d) for d in DOIS]
    kinds += [("keywords", s) for s in SUITES]
    kinds.append(("check",))
    # Every kind at least once, the rest spread evenly.
    step = max(1, len(kinds) // max(1, count - len(kinds)))
    out = list(kinds)
    i = 0
    while len(out) < count:
        out.append(kinds[(i * step + i // len(kinds)) % len(kinds)])
        i += 1
    return out[:count]


def answer(call: tuple) -> Any:
    """The call's answer, or the fault it meets (a sensor without a file)."""
    try:
        return _answer(call)
    except kesinfo.DataError as error:
        return ("DataError", str(error))


def _answer(call: tuple) -> Any:
    kind = call[0]
    if kind == "product":
        return plain(kesinfo.find_product(call[1], call[2]))
    if kind == "bands":
        return plain(kesinfo.sensor(call[1]).bands())
    if kind == "doi":
        return kesinfo.doi(*call[1:])
    if kind == "keywords":
        return kesinfo.keywords(call[1])
    if kind == "check":
        root = os.environ["KESDATAROOT"].encode()
        return kesinfo.lib.kesinfoCheckDataRoot(root, None, None)
    raise ValueError(kind)


def answers(batch: list[tuple]) -> list[Any]:
    return [answer(c) for c in batch]
