"""Sensor, product-catalogue, DOI and science-keyword lookups for ocean-colour
processing, from the same shared library and data root as C and C++ programs.

The library is ``$KESINFO_LIBRARY`` when that is set, else the one installed
beside this package, else the one the system loader finds. The data root is
``$KESDATAROOT``; without it the package answers from the bundled sample data
root and says so once with a warning. ``data_root()`` switches it for a block.

The library keeps process-wide state, which this package shares with every
other user of the library in the process:

- one product catalogue, read once and kept until ``reload()`` or a
  ``data_root()`` block forgets it, with one cursor that walks and lookups
  share (``products()`` walks it in one go under the package's lock);
- one loaded sensor: the characteristics of the sensor asked about last;
- the fault mode: importing the package switches the library to returning
  faults (raised here as ``DataError``) instead of ending the process; a
  fault met on the way to an answer that stands is a ``DataWarning``.

Every sequence of library calls that belongs together runs under one lock of
the package, so the package is safe to use from several threads; the calls
themselves are serialised.
"""

from __future__ import annotations

import ctypes
import os
import sys
from collections.abc import Mapping
from contextlib import AbstractContextManager
from dataclasses import dataclass, field
from types import MappingProxyType
from typing import Any, Optional, Union

# Only Sensor.bands() needs numpy: products, DOIs and keywords answer from an
# interpreter without it too.
try:
    import numpy as np
    import numpy.typing as npt
except ImportError:
    np = None  # type: ignore[assignment]

from . import _native
from ._native import DataError, DataWarning, SampleDataWarning, checked, decode, encode, lib

__all__ = [
    "BAND_CONSTANTS",
    "Bands",
    "DataError",
    "DataWarning",
    "Product",
    "SampleDataWarning",
    "Sensor",
    "DEFAULT_MAX_FILE_SIZE",
    "bundled_data_root",
    "data_root",
    "doi",
    "find_product",
    "keywords",
    "library_path",
    "library_version",
    "products",
    "set_max_file_size",
    "reload",
    "sensor",
    "sensors",
]

__version__: str = decode(lib.kesinfoVersion()) or "unknown"

#: Path or name under which the shared library was loaded.
library_path: str = _native.library_path

# The per-band constants of a sensor's characteristics, by the query names of
# the characteristics query, in the order of the characteristics file's keys,
# as the library lists them.
BAND_CONSTANTS: tuple[str, ...] = tuple(
    decode(lib.kesinfoBandConstantName(i)) or "" for i in range(lib.kesinfoBandConstantCount())
)

# Arrays that are not per-band constants: query name, element type.
_INDEX_ARRAYS = {"Bindx": ctypes.c_int, "iwave": ctypes.c_int, "fwave": ctypes.c_float}
_ALIASES = {"Lambda": "iwave"}

SensorLike = Union["Sensor", str, int]


def library_version() -> str:
    """The version of the loaded shared library."""
    return __version__


def bundled_data_root() -> Optional[str]:
    """The sample data root that ships with the package, or None."""
    root = _native.bundled_data_root()
    return None if root is None else str(root)


# The largest XML data file the package lets the library read unless raised:
# far above any real catalogue, far below what would exhaust a worker.
DEFAULT_MAX_FILE_SIZE = 256 * 1024 * 1024


def set_max_file_size(size: Optional[int] = DEFAULT_MAX_FILE_SIZE) -> Optional[int]:
    """Sets the largest XML data file (catalogue, DOI and keyword tables) the
    library reads, in bytes, for the whole process; None or 0 for no limit.
    A larger file is a DataError ("... is larger than N bytes"). Returns the
    previous limit, None for none. The package sets DEFAULT_MAX_FILE_SIZE on
    import."""
    with _native.lock:
        previous = int(lib.kesinfoSetMaxFileSize(int(size or 0)))
    return previous or None


set_max_file_size()


def reload() -> None:
    """Makes the library forget its catalogue, its walk and its loaded sensor,
    so that the next calls read the data root's files again."""
    with _native.lock:
        lib.kesinfoReload()


def data_root(path: Union[str, "os.PathLike[str]"]) -> AbstractContextManager[str]:
    """Sets the data root for the calls inside a ``with`` block and restores
    the previous one (or none) afterwards.

    The library reads its catalogue once per process and keeps the loaded
    sensor, so the block makes it forget both on entry and on exit. The data
    root is the process's environment variable ``KESDATAROOT``: the block
    holds the package's lock throughout, so other threads' calls wait until
    it ends (and the block must not wait for a thread that calls kesinfo).
    """
    return _native.data_root(path)


# ---- Sensors ---------------------------------------------------------------


# Not compared by value: numpy arrays have no single truth value.
@dataclass(frozen=True, eq=False)
class Bands:
    """A sensor's bands and per-band constants, copied out of the library.

    Arrays hold one element per band, the infrared bands last (from index
    ``nbands`` on). The per-band constants are found by their query names:
    ``bands["Fobar"]``, ``bands.Fobar`` or ``bands.constants["Fobar"]``.
    """

    sensor: "Sensor"
    eval: bool
    #: Bands before the first infrared band (the library's "Nbands").
    nbands: int
    #: Infrared bands: every band from the first above 3000 nm on.
    nbands_ir: int
    #: Visible bands: the leading run of bands at or below 720 nm.
    nbands_vis: int
    #: The band index: 0, 1, 2, ...
    bindx: npt.NDArray[np.int32]
    #: Band wavelengths in nm, rounded to integers.
    iwave: npt.NDArray[np.int32]
    #: Band wavelengths in nm.
    fwave: npt.NDArray[np.float32]
    #: Every per-band constant by query name, in the order of BAND_CONSTANTS.
    constants: Mapping[str, npt.NDArray[np.float32]] = field(repr=False)

    @property
    def total(self) -> int:
        """All bands, infrared ones included."""
        return self.nbands + self.nbands_ir

    def __len__(self) -> int:
        return self.total

    def __getitem__(self, name: str) -> npt.NDArray[Any]:
        name = _ALIASES.get(name, name)
        if name in _INDEX_ARRAYS:
            array: npt.NDArray[Any] = getattr(self, name.lower())
            return array
        return self.constants[name]

    def __getattr__(self, name: str) -> npt.NDArray[np.float32]:
        # Only reached for names that are not fields: the per-band constants.
        constants: Mapping[str, npt.NDArray[np.float32]] = self.__dict__.get("constants", {})
        if name in constants:
            return constants[name]
        raise AttributeError(f"{type(self).__name__!r} object has no attribute {name!r}")


@dataclass(frozen=True)
class Sensor:
    """One row of the library's sensor registry."""

    id: int
    name: str
    instrument: str
    platform: str
    sensor_dir: str
    #: The subsensor directory below sensor_dir, or None.
    subsensor_dir: Optional[str]

    def bands(self, eval: bool = False) -> Bands:
        """The sensor's bands, read from its characteristics file (from the
        data root's ``eval/`` tree when ``eval`` is true).

        The library keeps one loaded sensor and tells loads apart by sensor id
        only, so a load from the evaluation tree is bracketed by ``reload()``
        calls: it neither reuses nor leaves behind values of the other tree.

        Needs numpy; without it this raises ImportError.
        """
        if np is None:
            raise ImportError(
                f"kesinfo: Sensor.bands() needs numpy, which {sys.executable} does not find "
                "(Debian's python3-numpy serves /usr/bin/python3)"
            )
        with _native.data_session():
            if eval:
                lib.kesinfoReload()
                try:
                    return _read_bands(self, _native.EVAL_TREE)
                finally:
                    lib.kesinfoReload()
            return _read_bands(self, 0)


def _query(
    sensor_id: int, flags: int, name: str, out: "Optional[ctypes._Pointer[Any]]" = None
) -> int:
    target = ctypes.byref(out) if out is not None else None
    count: int = checked(lib.rdsensorinfo, sensor_id, flags, name.encode("ascii"), target)
    if count < 0:
        raise DataError(f"the characteristics query for {name} failed for sensor id {sensor_id}")
    return count


def _copy(sensor_id: int, flags: int, name: str, ctype: Any, size: int) -> npt.NDArray[Any]:
    pointer: ctypes._Pointer[Any] = ctypes.POINTER(ctype)()
    _query(sensor_id, flags, name, pointer)
    dtype = np.int32 if ctype is ctypes.c_int else np.float32
    if size == 0:
        return np.zeros(0, dtype=dtype)
    return np.ctypeslib.as_array(pointer, shape=(size,)).astype(dtype, copy=True)


def _read_bands(sensor: Sensor, flags: int) -> Bands:
    sid = sensor.id
    nbands = _query(sid, flags, "Nbands")
    nbands_ir = _query(sid, flags, "NbandsIR")
    nbands_vis = _query(sid, flags, "NbandsVIS")
    size = nbands + nbands_ir
    arrays = {name: _copy(sid, flags, name, ctype, size) for name, ctype in _INDEX_ARRAYS.items()}
    constants = {name: _copy(sid, flags, name, ctypes.c_float, size) for name in BAND_CONSTANTS}
    return Bands(
        sensor=sensor,
        eval=bool(flags & _native.EVAL_TREE),
        nbands=nbands,
        nbands_ir=nbands_ir,
        nbands_vis=nbands_vis,
        bindx=arrays["Bindx"],
        iwave=arrays["iwave"],
        fwave=arrays["fwave"],
        constants=MappingProxyType(constants),
    )


def _sensor_by_id(sensor_id: int) -> Optional[Sensor]:
    name = decode(lib.sensorId2SensorName(sensor_id))
    if name is None:
        return None
    return Sensor(
        id=sensor_id,
        name=name,
        instrument=decode(lib.sensorId2InstrumentName(sensor_id)) or "",
        platform=decode(lib.sensorId2PlatformName(sensor_id)) or "",
        sensor_dir=decode(lib.sensorId2SensorDir(sensor_id)) or "",
        subsensor_dir=decode(lib.subsensorId2SubsensorDir(lib.sensorId2SubsensorId(sensor_id))),
    )


def sensors() -> list[Sensor]:
    """Every sensor of the registry, in the order of their ids."""
    result: list[Sensor] = []
    while (found := _sensor_by_id(len(result))) is not None:
        result.append(found)
    return result


def sensor(
    name: Union[str, int, None] = None,
    *,
    instrument: Optional[str] = None,
    platform: Optional[str] = None,
) -> Optional[Sensor]:
    """A sensor by name, alias or id (``sensor("MODISA")``, ``sensor("hmodisa")``,
    ``sensor(7)``), or by instrument and platform (``sensor(instrument="MODIS",
    platform="Aqua")``; the platform text need only contain the platform's
    name). None when the registry has no such sensor."""
    if name is not None:
        if instrument is not None or platform is not None:
            raise TypeError("give a sensor name or id, or instrument= and platform=, not both")
        if isinstance(name, bool) or not isinstance(name, (int, str)):
            raise TypeError(f"a sensor is named by a str or an int, not {type(name).__name__}")
        if isinstance(name, int):
            return _sensor_by_id(name) if -(2**31) <= name < 2**31 else None
        return _sensor_by_id(lib.sensorName2SensorId(encode(name, "the sensor name")))
    if instrument is None or platform is None:
        raise TypeError("give a sensor name or id, or both instrument= and platform=")
    found = lib.instrumentPlatform2SensorId(
        encode(instrument, "the instrument"), encode(platform, "the platform")
    )
    return _sensor_by_id(found)


def _sensor_id(which: Optional[SensorLike]) -> int:
    if which is None:
        return -1
    if isinstance(which, Sensor):
        return which.id
    found = sensor(which)
    if found is None:
        raise ValueError(f"no sensor {which!r} in the registry")
    return found.id


# ---- Products --------------------------------------------------------------


@dataclass(frozen=True)
class Product:
    """One catalogue entry, the record's fields under their Python names.

    Text fields that the catalogue leaves out (``standard_name``,
    ``reference``, ``comment``, and ``prefix`` and ``suffix`` of a cleared
    record) are None. ``product_name`` is the full product name that the
    lookup answers to, such as chl_ocx or Rrs_443 (the library's
    getProductNameFull); the record's own productName, the name of the
    catalogue product (chl, Rrs), is ``catalogue_name``.
    """

    product_name: str
    description: Optional[str]
    units: Optional[str]
    palette: Optional[str]
    param_designator: Optional[str]
    param_wave_min: int
    param_wave_max: int
    standard_name: Optional[str]
    category: Optional[str]
    data_type: Optional[str]
    prefix: Optional[str]
    suffix: Optional[str]
    algorithm_name: Optional[str]
    catalogue_name: Optional[str]
    cat_ix: int
    prod_ix: int
    rank: int
    fill_value: float
    valid_min: float
    valid_max: float
    display_scale: Optional[str]
    display_min: float
    display_max: float
    scale_factor: float
    add_offset: float
    reference: Optional[str]
    comment: Optional[str]
    title_format: Optional[str]


# The one record field whose Python name is not its PEP 8 spelling:
# product_name is the full name a caller asks for (chl_ocx), so the record's
# productName (chl) is the catalogue product's name.
_RENAMED = {"productName": "catalogue_name"}


def python_name(c_name: str) -> str:
    """A record field's Python name: paramWaveMin -> param_wave_min."""
    if c_name in _RENAMED:
        return _RENAMED[c_name]
    return "".join("_" + c.lower() if c.isupper() else c for c in c_name)


_FIELDS = tuple(
    (c_name, python_name(c_name), ctype is _native.c_text)
    for c_name, ctype in _native.RECORD_FIELDS
)


def _product(record: "ctypes._Pointer[_native.ProductRecord]") -> Product:
    values = {}
    for c_name, name, is_text in _FIELDS:
        value = getattr(record.contents, c_name)
        values[name] = decode(value) if is_text else value
    full_name = decode(lib.getProductNameFull(record)) if values["prefix"] is not None else None
    return Product(product_name=full_name or "", **values)


class _Record:
    """A library-allocated product record for the length of a with block."""

    def __enter__(self) -> "ctypes._Pointer[_native.ProductRecord]":
        self.record = _native.new_record()
        return self.record

    def __exit__(self, *exc: object) -> None:
        lib.freeProductInfo(self.record)


def find_product(name: str, sensor: Optional[SensorLike] = None) -> Optional[Product]:
    """The catalogue entry that a full product name denotes for a sensor
    (a Sensor, a sensor name, alias or id), or None when none does.

    Names that carry a wavelength (Rrs_443) match only a band of the sensor;
    chl_ocx stands for the sensor's default chlorophyll product. Without a
    sensor, only names that need none can be found.
    """
    search = encode(name, "the product name")
    sensor_id = _sensor_id(sensor)
    with _native.data_session(), _Record() as record:
        if not checked(lib.findProductInfo, search, sensor_id, record):
            return None
        return _product(record)


def products() -> list[Product]:
    """Every catalogue entry (each product with each of its algorithms), in
    the catalogue's order. Entries whose name carries a parameter come with
    prod_ix -1 and -1 in their description, as the library's walk gives them."""
    result: list[Product] = []
    with _native.data_session(), _Record() as record:
        checked(lib.getFirstProductInfo, record)
        result.append(_product(record))
        while checked(lib.getNextProductInfo, record):
            result.append(_product(record))
    return result


# ---- Metadata --------------------------------------------------------------


def doi(platform: str, sensor: str, level: str, suite: str, version: str) -> Optional[str]:
    """The DOI of a data set, such as ``doi("Aqua", "MODIS", "L2", "OC", "2022")``,
    or None when the DOI table lacks it. Case does not matter in the first
    four; of the version only the part before the first "." counts."""
    arguments = [
        encode(value, what)
        for value, what in (
            (platform, "the platform"),
            (sensor, "the sensor"),
            (level, "the level"),
            (suite, "the suite"),
            (version, "the version"),
        )
    ]
    with _native.data_session():
        return decode(checked(lib.getDOI, *arguments))


def keywords(suite: str) -> list[str]:
    """The science keywords of a product suite, in the table's order; empty
    when the table has no such suite (the name is case-sensitive) or the
    suite has no keywords."""
    argument = encode(suite, "the suite")
    with _native.data_session():
        count = checked(lib.kesinfoKeywordCount, argument)
        # The library's list, taken whole: a keyword may hold "; " itself.
        return [decode(lib.kesinfoKeyword(index)) or "" for index in range(count)]
