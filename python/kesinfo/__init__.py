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
import struct
import sys
from operator import attrgetter
from types import MappingProxyType

# typing.TYPE_CHECKING without the import of typing: type checkers take it as true.
TYPE_CHECKING = False

# Only Sensor.bands() needs numpy, and it imports numpy on its first call:
# numpy and its thread pool would otherwise multiply the cost of the import,
# and products, DOIs and keywords answer from an interpreter without it too.
# typing and dataclasses are for the type checker alone: their imports would
# cost more than the rest of the package's (see _values).
if TYPE_CHECKING:
    from collections.abc import Iterator, Mapping
    from contextlib import AbstractContextManager
    from dataclasses import dataclass, field
    from typing import Any, Optional, Union, overload

    import numpy as np
    import numpy.typing as npt
else:
    from ._values import dataclass, field

    def overload(function):
        return function

from . import _native
from ._native import DataError, DataWarning, SampleDataWarning, checked, decode, encode, lib

__all__ = [
    "BAND_CONSTANTS",
    "AmbiguousSensor",
    "Band",
    "Bands",
    "CheckError",
    "DataError",
    "DataWarning",
    "Finding",
    "Product",
    "SampleDataWarning",
    "Sensor",
    "DEFAULT_MAX_FILE_SIZE",
    "SensorProduct",
    "bundled_data_root",
    "categories",
    "check",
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
    "suggest",
]

__version__: str = decode(lib.kesinfoVersion()) or "unknown"


def _package_version() -> Optional[str]:
    """The version the package was built as: written beside it by the wheel's
    build, else the interface header's in a source checkout; None for a
    package installed without either (CMake's installation, which installs
    the library of its own build beside it)."""
    try:
        from ._version import version  # type: ignore[import]

        return str(version)
    except ImportError:
        pass
    header = os.path.join(_native._SOURCE_DIR, "include", "kesinfo_version.h")
    try:
        with open(header, encoding="utf-8") as opened:
            text = opened.read()
    except OSError:
        return None
    parts = []
    for part in ("MAJOR", "MINOR", "PATCH"):
        marker = f"#define KESINFO_VERSION_{part} "
        found = [line[len(marker):].strip() for line in text.splitlines() if line.startswith(marker)]
        if not found:
            return None
        parts.append(found[0])
    return ".".join(parts)


def _refuse_another_major() -> None:
    # The package is built for one major version of the library's interface;
    # a library of another would answer with another record or other rules.
    own = _package_version()
    if own is not None and own.split(".")[0] != __version__.split(".")[0]:
        raise ImportError(
            f"kesinfo: the package is version {own} but {_native.library_path} is version "
            f"{__version__}; install a library of major version {own.split('.')[0]}"
        )


_refuse_another_major()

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

if TYPE_CHECKING:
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


def data_root(
    path: Union[str, "os.PathLike[str]"], *, max_file_size: Optional[int] = -1
) -> AbstractContextManager[str]:
    """Sets the data root for the calls inside a ``with`` block and restores
    the previous one (or none) afterwards.

    ``max_file_size`` sets the largest XML data file for the block's calls
    as set_max_file_size does (None or 0 for no limit), and the previous limit
    comes back after the block; -1, the default, keeps the process's limit.

    A path that is no directory is refused at once, before the block:
    ``FileNotFoundError`` when nothing is there, ``NotADirectoryError`` when
    something else is.

    The library reads its catalogue once per process and keeps the loaded
    sensor, so the block makes it forget both on entry and on exit. The data
    root is the process's environment variable ``KESDATAROOT``: the block
    holds the package's lock throughout, so other threads' calls wait until
    it ends (and the block must not wait for a thread that calls kesinfo).
    """
    root = os.fspath(path)
    if isinstance(root, str) and root and "\0" not in root and not os.path.isdir(root):
        if os.path.lexists(root):
            raise NotADirectoryError(f"the data root {root} is not a directory")
        raise FileNotFoundError(f"the data root {root} does not exist")
    if max_file_size is not None and (not isinstance(max_file_size, int) or max_file_size < -1):
        raise ValueError("max_file_size must be a size in bytes, 0 or None, or -1")
    return _native.data_root(path, max_file_size or 0)


# ---- Sensors ---------------------------------------------------------------


@dataclass(frozen=True)
class Band:
    """One band of a sensor as people know it."""

    #: From 1, in the arrays' order (index ``number - 1``).
    number: int
    #: The instrument's name of the band (``"Oa06"``, ``"M4"``, ``"9"``), or None.
    name: Optional[str]
    #: Centre wavelength, nm (the ``fwave`` of the band).
    centre: float
    #: Full width at half maximum, nm, or None when the file gives none.
    width: Optional[float]
    #: The spectral region of the centre: UV, visible, NIR, SWIR, MWIR or TIR.
    region: str


@dataclass(frozen=True)
class NearestBand:
    """The band nearest a wavelength (``Bands.nearest``)."""

    band: Band
    #: How far the wavelength is from the band's centre, nm.
    distance: float
    #: Whether the wavelength lies within the band's width.
    within: bool


def _band(record: _native.BandRecord) -> Band:
    # By position, in the order of Band's fields: one row per band, and the
    # records take positions fastest.
    return Band(
        record.number,
        decode(record.name),
        record.centre,
        record.width if record.width > 0 else None,
        decode(lib.kesinfoRegionName(record.region)) or "",
    )


# Not compared by value: numpy arrays have no single truth value.
@dataclass(frozen=True, eq=False)
class Bands:
    """A sensor's bands and per-band constants, copied out of the library.

    Arrays hold one element per band, the infrared bands last (from index
    ``nbands`` on). The per-band constants are found by their query names:
    ``bands["Fobar"]``, ``bands.Fobar`` or ``bands.constants["Fobar"]``.

    The bands themselves are ``Band`` rows: ``bands[0]`` (an int, from 0;
    slices too), ``bands["Oa06"]`` (an instrument band name, case ignored),
    ``bands.rows`` (every row, in band order), ``bands.nearest(560)``. A str
    is an array's or constant's name first and a band name only when it is
    none of those, so ``bands["aw"]`` stays the constant on a sensor with a
    band named "aw" (``bands.band("aw")`` is that band). ``in`` answers for
    both kinds of name and for a ``Band`` row; iteration gives the rows, as
    a sequence's does, and ``bands.keys()`` the array and constant names.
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
    #: Every band's row, in band order.
    rows: tuple[Band, ...] = field(default=(), repr=False)

    @property
    def total(self) -> int:
        """All bands, infrared ones included."""
        return self.nbands + self.nbands_ir

    def __len__(self) -> int:
        return self.total

    @overload
    def __getitem__(self, key: int) -> Band: ...
    @overload
    def __getitem__(self, key: slice) -> tuple[Band, ...]: ...
    @overload
    def __getitem__(self, key: str) -> Any: ...
    def __getitem__(self, key: Union[int, slice, str]) -> Any:
        if not isinstance(key, str):
            return self.rows[key]
        name = _ALIASES.get(key, key)
        if name in _INDEX_ARRAYS:
            array: npt.NDArray[Any] = getattr(self, name.lower())
            return array
        if name in self.constants:
            return self.constants[name]
        found = self.band(key)
        if found is None:
            raise KeyError(key)
        return found

    def __contains__(self, name: object) -> bool:
        if isinstance(name, Band):
            return name in self.rows
        return isinstance(name, str) and (
            _ALIASES.get(name, name) in _INDEX_ARRAYS
            or name in self.constants
            or self.band(name) is not None
        )

    def band(self, name: str) -> Optional[Band]:
        """The band that an instrument band name denotes (case ignored, the
        lowest band of that name), as the library's kesinfoBandOfName answers;
        None when no band has that name."""
        record = _native.BandRecord()
        number = self._ask(lib.kesinfoBandOfName, encode(name, "the band name"), ctypes.byref(record))
        return self.rows[number - 1] if number > 0 else None

    def nearest(self, wavelength: float) -> Optional[NearestBand]:
        """The band whose centre is nearest the wavelength (nm), with its
        distance and whether the wavelength lies within its width; of two
        equally near, the lower band. None for NaN or a sensor without bands."""
        distance = ctypes.c_double()
        within = ctypes.c_int()
        number = self._ask(
            lib.kesinfoNearestBand,
            float(wavelength),
            None,
            ctypes.byref(distance),
            ctypes.byref(within),
        )
        if number <= 0:
            return None
        return NearestBand(self.rows[number - 1], distance.value, bool(within.value))

    def _ask(self, question: Any, *arguments: Any) -> int:
        # The library answers from its loaded sensor, which may be another by
        # now: it loads this one again, bracketed as Sensor.bands brackets an
        # evaluation-tree load.
        flags = _native.EVAL_TREE if self.eval else 0
        with _native.data_session():
            if self.eval:
                lib.kesinfoReload()
            try:
                answer: int = checked(question, self.sensor.id, flags, *arguments)
            finally:
                if self.eval:
                    lib.kesinfoReload()
        if answer < 0:
            raise DataError(f"the band question failed for {self.sensor.name}")
        return answer

    def to_dataframe(self) -> Any:
        """The bands as a pandas DataFrame indexed by centre wavelength (nm):
        the band number, instrument name, width, region, rounded wavelength and
        every per-band constant; ``attrs["units"]`` gives the units that the
        package knows. Needs pandas (Debian's python3-pandas)."""
        import pandas  # type: ignore[import]

        frame = pandas.DataFrame(
            self._columns(), index=pandas.Index(self.fwave.astype(float), name="wavelength")
        )
        frame.attrs["sensor"] = self.sensor.name
        frame.attrs["units"] = dict(_UNITS)
        return frame

    def to_xarray(self) -> Any:
        """The bands as an xarray Dataset along the coordinate ``wavelength``
        (nm), the band number, name and region as further coordinates and the
        width, rounded wavelength and per-band constants as variables, each
        with its ``units`` attribute where the package knows it. Needs xarray
        (Debian's python3-xarray)."""
        import xarray

        columns = self._columns()
        coordinates = {"band", "name", "region"}
        dataset = xarray.Dataset(
            {k: ("wavelength", v) for k, v in columns.items() if k not in coordinates},
            coords={
                "wavelength": ("wavelength", self.fwave.astype(float)),
                **{k: ("wavelength", columns[k]) for k in sorted(coordinates)},
            },
            attrs={"sensor": self.sensor.name},
        )
        for name, units in _UNITS.items():
            dataset[name].attrs["units"] = units
        return dataset

    def _columns(self) -> dict[str, Any]:
        numpy = _numpy()
        columns: dict[str, Any] = {
            "band": numpy.array([b.number for b in self.rows], dtype=numpy.int32),
            "name": [b.name for b in self.rows],
            "fwhm": numpy.array(
                [numpy.nan if b.width is None else b.width for b in self.rows], dtype=float
            ),
            "region": [b.region for b in self.rows],
            "iwave": self.iwave,
        }
        columns.update(self.constants)
        return columns

    def __iter__(self) -> Iterator[Band]:
        """The rows, in band order: ``len(bands)`` of them, as ``bands[i]``
        gives them."""
        return iter(self.rows)

    def keys(self) -> list[str]:
        """The names that ``bands[name]`` answers to: the index arrays, then the
        per-band constants in the order of BAND_CONSTANTS."""
        return [*_INDEX_ARRAYS, *self.constants]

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
        _numpy()
        with _native.data_session():
            if eval:
                lib.kesinfoReload()
                try:
                    return _read_bands(self, _native.EVAL_TREE)
                finally:
                    lib.kesinfoReload()
            return _read_bands(self, 0)


_np: Any = None


def _numpy() -> Any:
    """numpy, imported by the first call that returns an array."""
    global _np
    if _np is None:
        try:
            import numpy
        except ImportError:
            raise ImportError(
                f"kesinfo: Sensor.bands() needs numpy, which {sys.executable} does not find "
                "(Debian's python3-numpy serves /usr/bin/python3)"
            ) from None
        _np = numpy
    return _np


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
    numpy = _numpy()
    dtype = numpy.int32 if ctype is ctypes.c_int else numpy.float32
    if size == 0:
        return numpy.zeros(0, dtype=dtype)  # type: ignore[no-any-return]
    return numpy.ctypeslib.as_array(pointer, shape=(size,)).astype(dtype, copy=True)  # type: ignore[no-any-return]


# The units of the frame's columns that the band questions fix; the per-band
# constants' units are the characteristics file's and are not named here.
_UNITS = {"wavelength": "nm", "fwhm": "nm", "iwave": "nm"}


def _read_rows(sensor_id: int, flags: int, size: int) -> tuple[Band, ...]:
    rows = []
    record = _native.BandRecord()
    for number in range(1, size + 1):
        if checked(lib.kesinfoSensorBand, sensor_id, flags, number, ctypes.byref(record)) != number:
            raise DataError(f"the band question for band {number} failed for sensor id {sensor_id}")
        rows.append(_band(record))
    return tuple(rows)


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
        rows=_read_rows(sid, flags, size),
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
    name). None when the registry has no such sensor.

    A name that is no sensor's but the instrument of several (``"VIIRS"``)
    raises AmbiguousSensor, naming them; so do the questions that take a
    sensor (find_product, products, suggest)."""
    if name is not None:
        if instrument is not None or platform is not None:
            raise TypeError("give a sensor name or id, or instrument= and platform=, not both")
        if isinstance(name, bool) or not isinstance(name, (int, str)):
            raise TypeError(f"a sensor is named by a str or an int, not {type(name).__name__}")
        if isinstance(name, int):
            return _sensor_by_id(name) if -(2**31) <= name < 2**31 else None
        found = _sensor_by_id(_named_sensor_id(name))
        if found is not None:
            return found
        aliased = _alias_sensors(name)
        if len(aliased) == 1:
            return aliased[0]
        if len(aliased) > 1:
            raise AmbiguousSensor(name, aliased, "names")
        # The library's aliases leave instruments out: an instrument of
        # several sensors is refused here, naming them.
        candidates = _instrument_sensors(name)
        if len(candidates) > 1:
            raise AmbiguousSensor(name, candidates)
        return None
    if instrument is None or platform is None:
        raise TypeError("give a sensor name or id, or both instrument= and platform=")
    by_instrument: int = lib.instrumentPlatform2SensorId(
        encode(instrument, "the instrument"), encode(platform, "the platform")
    )
    return _sensor_by_id(by_instrument)


class AmbiguousSensor(ValueError):
    """A sensor name that names no one sensor but several: an alias of
    several (``"Terra"``, ``"PACE"``) or the instrument of several
    (``"VIIRS"``); ``candidates`` are those sensors, in id order."""

    __module__ = "kesinfo"

    def __init__(self, name: str, candidates: tuple[Sensor, ...], how: str = "instrument") -> None:
        names = ", ".join(c.name for c in candidates)
        if how == "names":
            what = f"names {len(candidates)} sensors"
        else:
            what = f"is the instrument of {len(candidates)} sensors"
        super().__init__(f"{name!r} {what}: {names}")
        self.name = name
        self.candidates = candidates


# The registry is built into the library and never changes: a name's id is
# asked once, so that a lookup by sensor name costs no foreign call for it.
_SENSOR_IDS: dict[str, int] = {}


def _named_sensor_id(name: str) -> int:
    found = _SENSOR_IDS.get(name)
    if found is None:
        found = lib.sensorName2SensorId(encode(name, "the sensor name"))
        _SENSOR_IDS[name] = found
    return found


def _alias_sensors(name: str) -> tuple[Sensor, ...]:
    """The sensors that the library's kesinfoSensorsOfAlias finds for a name
    (from the registry alone: no data root, no fault for a valid buffer)."""
    encoded = encode(name, "the sensor name")
    count: int = lib.kesinfoSensorsOfAlias(encoded, None, 0)
    if count <= 0:
        return ()
    ids = (ctypes.c_int * count)()
    lib.kesinfoSensorsOfAlias(encoded, ids, count)
    return tuple(s for s in map(_sensor_by_id, ids) if s is not None)


def _instrument_sensors(name: str) -> tuple[Sensor, ...]:
    # The registry's instruments compared as sensorName2SensorId compares
    # names: ASCII case ignored.
    folded = _ascii_folded(name)
    return tuple(s for s in sensors() if _ascii_folded(s.instrument) == folded)


_ASCII_LOWER = {c: c + 32 for c in range(ord("A"), ord("Z") + 1)}


def _ascii_folded(text: str) -> str:
    """The text with ASCII letters in lower case, as the C library's
    strcasecmp and strcasestr compare in the C locale."""
    return text.translate(_ASCII_LOWER)


def _sensor_id(which: Optional[SensorLike]) -> int:
    if which is None:
        return -1
    if isinstance(which, Sensor):
        return which.id
    if isinstance(which, str):
        found_id = _named_sensor_id(which)
        if found_id >= 0:
            return found_id
    if type(which) is int and which in _KNOWN_IDS:
        return which
    found = sensor(which)
    if found is None:
        raise ValueError(f"no sensor {which!r} in the registry")
    if type(which) is int:
        _KNOWN_IDS.add(which)
    return found.id


# The ids of the fixed registry that a question has named, so that a lookup
# by id needs no Sensor made for it (bool, an int too, stays refused).
_KNOWN_IDS: set[int] = set()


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


# All of the record's fields in one C-level read, and the positions of its
# texts, which are decoded; the Product is filled without its __init__ (a
# frozen dataclass's sets each field through object.__setattr__).
_READ_FIELDS = attrgetter(*(c_name for c_name, _, _ in _FIELDS))
_TEXT_FIELDS = tuple(i for i, (_, _, is_text) in enumerate(_FIELDS) if is_text)
_FIELD_NAMES = tuple(name for _, name, _ in _FIELDS)
_PREFIX = _FIELD_NAMES.index("prefix")


def _make_product(record: "ctypes._Pointer[_native.ProductRecord]") -> Product:
    values = list(_READ_FIELDS(record.contents))
    for i in _TEXT_FIELDS:
        text = values[i]
        if text is not None:
            values[i] = text.decode("utf-8", "replace")
    full_name = lib.getProductNameFull(record) if values[_PREFIX] is not None else None
    made: Product = object.__new__(Product)
    fields = made.__dict__
    fields["product_name"] = full_name.decode("utf-8", "replace") if full_name is not None else ""
    fields.update(zip(_FIELD_NAMES, values))
    return made


def _number_bytes() -> Any:
    """The record's numbers as raw bytes, its texts' pointers skipped: read in
    one C-level step, and -0.0 stays apart from 0.0, which compare equal."""
    layout, at = "=", 0
    for c_name, ctype in _native.RECORD_FIELDS:
        place = getattr(_native.ProductRecord, c_name)
        if ctype is not _native.c_text:
            layout += f"{place.offset - at}x{place.size}s"
            at = place.offset + place.size
    return struct.Struct(layout).unpack_from


_READ_TEXTS = attrgetter(*(c_name for c_name, _, is_text in _FIELDS if is_text))
_READ_NUMBERS = _number_bytes()

# A Product is a function of the record's fields alone (the full name too,
# which the library composes from them), so a record whose texts and numbers
# equal those of one made before gives that Product again, frozen as it is:
# a repeated lookup then costs a read of the fields and a dictionary look-up
# instead of their decoding. Keyed by content, never by the texts' pointers
# alone, which the library reuses for other texts. Bounded by starting
# afresh.
_MADE: dict[tuple[Any, ...], Product] = {}
_MADE_LIMIT = 4096

# In front of it, the record's raw bytes (numbers and pointers in one object,
# one hash) with the texts last found at those pointers: a record refilled
# with the same entry keeps its blocks, and comparing its texts with those
# kept costs less than hashing them afresh. A different text in a block that
# held another fails the comparison and goes to _MADE.
_SEEN: dict[bytes, tuple[tuple[Any, ...], Product]] = {}


def _product(
    record: "ctypes._Pointer[_native.ProductRecord]",
    contents: "Optional[_native.ProductRecord]" = None,
    _texts: Any = _READ_TEXTS,
    _numbers: Any = _READ_NUMBERS,
    _made: dict[tuple[Any, ...], Product] = _MADE,
    _seen: dict[bytes, tuple[tuple[Any, ...], Product]] = _SEEN,
) -> Product:
    # The defaults bind what every call needs as locals: a lookup's cost is
    # mostly this, measured against the bare call in bench/.
    if contents is None:
        contents = record.contents
    raw = bytes(contents)
    texts = _texts(contents)
    seen = _seen.get(raw)
    if seen is not None and seen[0] == texts:
        return seen[1]
    key = (texts, _numbers(contents))
    made = _made.get(key)
    if made is None:
        made = _make_product(record)
        if len(_made) >= _MADE_LIMIT:
            _made.clear()
        _made[key] = made
    if len(_seen) >= _MADE_LIMIT:
        _seen.clear()
    _seen[raw] = (texts, made)
    return made


# The one record that lookups and walks fill, allocated at the first use and
# used only under the package's lock; the library frees its old strings as it
# fills it again. Its contents are a view of the same memory, made once.
_record: "Optional[ctypes._Pointer[_native.ProductRecord]]" = None
_contents: "Optional[_native.ProductRecord]" = None


def _shared_record() -> "ctypes._Pointer[_native.ProductRecord]":
    global _record, _contents
    if _record is None:
        record = _native.new_record()
        if not record:
            raise MemoryError("kesinfo: the library could not allocate a product record")
        _record, _contents = record, record.contents
    return _record


# The kinds of name of kesinfoNameKind, as the public header defines them.
_NAME_NO_ENTRY = 0
_NAME_WAVELENGTH = 2
_NAME_DEFAULT_CHLOROPHYLL = 3


# Product names as the library takes them, each checked and encoded once;
# bounded by starting afresh.
_ENCODED_NAMES: dict[str, bytes] = {}
_find = lib.findProductInfo
_last_fault = lib.kesinfoLastFault
_lock = _native.lock
_environ = _native.ENVIRON
_root_key = _native.ROOT_KEY


def _encoded_name(name: str) -> bytes:
    encoded = encode(name, "the product name")
    if len(_ENCODED_NAMES) >= 4096:
        _ENCODED_NAMES.clear()
    _ENCODED_NAMES[name] = encoded
    return encoded


def find_product(name: str, sensor: Optional[SensorLike] = None) -> Optional[Product]:
    """The catalogue entry that a full product name denotes for a sensor
    (a Sensor, a sensor name, alias or id), or None when none does.

    Names that carry a wavelength (Rrs_443) match only a band of the sensor;
    chl_ocx stands for the sensor's default chlorophyll product. Without a
    sensor, a name whose entry needs none is found (chl_oc3), a name with a
    wavelength gives None, and chl_ocx raises ValueError, as the tool's
    ``product`` answers: the library says which kind of name it is.
    """
    # A name and a sensor name asked before cost a dictionary look-up each.
    search = _ENCODED_NAMES.get(name) if type(name) is str else None
    if search is None:
        search = _encoded_name(name)
    sensor_id = _SENSOR_IDS.get(sensor, -1) if type(sensor) is str else -1
    if sensor_id < 0:
        sensor_id = _sensor_id(sensor)
    with _lock:
        if not _environ.get(_root_key):
            _native._ensure_data_root()
        record = _record or _shared_record()
        if sensor_id >= 0:
            found = _find(search, sensor_id, record)
            if _last_fault() is not None:
                found = checked(lambda: found)  # the kept message raises or warns
            if not found:
                return None
            return _product(record, _contents)
        # Without a sensor the lookup is tried first. A wavelength entry that
        # the name fits asks for the bands of sensor -1 and leaves a report:
        # the name is then a wavelength name, whatever a later entry answers,
        # as the tool judges it. Only a miss asks what the name needs, which
        # walks the whole catalogue.
        found = lib.findProductInfo(search, -1, record)
        if found and lib.kesinfoLastFaultKind() == _native.KEPT_REPORT:
            return None
        try:
            if checked(lambda: found):
                return _product(record)
            missed: Optional[DataError] = None
        except DataError as error:
            missed = error
        kind = checked(lib.kesinfoNameKind, search)
        if kind == _NAME_DEFAULT_CHLOROPHYLL:
            raise ValueError(f"{name!r} stands for a sensor's default chlorophyll product: give a sensor")
        if kind == _NAME_WAVELENGTH or missed is None:
            return None
        raise missed


def _walk() -> list[tuple[Product, str]]:
    """Every entry of the catalogue with the pattern of the names it answers
    to, in the walk's order; under the lock."""
    result: list[tuple[Product, str]] = []
    record = _shared_record()
    checked(lib.getFirstProductInfo, record)
    while True:
        result.append((_product(record), decode(lib.kesinfoEntryPattern(record)) or ""))
        if not checked(lib.getNextProductInfo, record):
            return result


@dataclass(frozen=True)
class SensorProduct:
    """A full product name that a sensor supports, with the entry that
    ``find_product(name, sensor)`` answers it with."""

    #: The full name (Rrs_443), or the entry's pattern (x_<int>) for an entry
    #: that takes any integer.
    name: str
    #: The pattern of the names the entry answers to (Rrs_<wave 400-725>).
    pattern: str
    #: True when ``name`` is a pattern rather than a name.
    is_pattern: bool
    #: The entry as the catalogue's walk gives it (its parameter unset).
    entry: Product


def _kept(entry: Product, pattern: str, name: str, category: Optional[str], search: Optional[str]) -> bool:
    # The tool's listing filters: the category ignores case, the search looks
    # for the text in the names, description, standard name and units.
    if category and _ascii_folded(entry.category or "") != _ascii_folded(category):
        return False
    if not search:
        return True
    needle = _ascii_folded(search)
    return any(
        needle in _ascii_folded(text or "")
        for text in (name, pattern, entry.description, entry.title_format, entry.standard_name, entry.units)
    )


@overload
def products(
    sensor: None = None, *, category: Optional[str] = None, search: Optional[str] = None
) -> list[Product]: ...


@overload
def products(
    sensor: SensorLike, *, category: Optional[str] = None, search: Optional[str] = None
) -> list[SensorProduct]: ...


def products(
    sensor: Optional[SensorLike] = None,
    *,
    category: Optional[str] = None,
    search: Optional[str] = None,
) -> Union[list[Product], list[SensorProduct]]:
    """Without a sensor: every catalogue entry (each product with each of its
    algorithms), in the catalogue's order. Entries whose name carries a
    parameter come with prod_ix -1 and -1 in their description, as the
    library's walk gives them.

    With a sensor: the full names the sensor supports, as SensorProducts in
    the walk's order (a wavelength entry gives a name at each of the sensor's
    bands in its window; ``chl_ocx`` last when the sensor has a default
    chlorophyll product), as ``kesinfo products --sensor`` lists them.

    ``category`` keeps the entries of that category (case ignored);
    ``search`` those whose name, pattern, description, standard name or units
    hold the text (case ignored). Nothing kept is an empty list.
    """
    for value, what in ((category, "the category"), (search, "the search")):
        if value is not None:
            encode(value, what)
    sensor_id = _sensor_id(sensor)
    with _native.data_session():
        entries = _walk()
        if sensor is None:
            return [e for e, pattern in entries if _kept(e, pattern, pattern, category, search)]
        count = checked(lib.kesinfoSensorProducts, sensor_id)
        rows = []
        for index in range(max(count, 0)):
            position = ctypes.c_int(-1)
            is_pattern = ctypes.c_int(0)
            name = decode(lib.kesinfoSensorProduct(index, ctypes.byref(position), ctypes.byref(is_pattern)))
            if name is None or not 0 <= position.value < len(entries):
                raise DataError("kesinfo: the catalogue changed during the listing")
            rows.append((name, position.value, bool(is_pattern.value)))
    listed = []
    for listed_name, at, as_pattern in rows:
        entry, pattern = entries[at]
        if _kept(entry, pattern, listed_name, category, search):
            listed.append(SensorProduct(listed_name, pattern, as_pattern, entry))
    return listed


def categories() -> dict[str, int]:
    """The catalogue's categories, each with its number of entries, in the
    order the walk first meets them (an entry without one counts under "")."""
    counts: dict[str, int] = {}
    with _native.data_session():
        entries = _walk()
    for entry, _ in entries:
        key = entry.category or ""
        counts[key] = counts.get(key, 0) + 1
    return counts


# The explanation of a miss whose items are names (kesinfoNearMiss).
_MISS_SIMILAR_NAMES = 4


def suggest(name: str, sensor: Optional[SensorLike] = None) -> list[str]:
    """The library's nearest names for a full product name that misses (up to
    three, of a similar spelling: the sensor's names, or without a sensor the
    entries' names at the numbers the name holds); empty when the library
    explains the miss otherwise (a wavelength between bands, outside a
    window) or has nothing near. These are the tool's "did you mean"."""
    search = encode(name, "the product name")
    sensor_id = _sensor_id(sensor)
    with _native.data_session():
        count = ctypes.c_int(0)
        kind = checked(lib.kesinfoNearMiss, search, sensor_id, ctypes.byref(count))
        # A sensor whose characteristics cannot be read only goes without its
        # bands here, as in the tool: its kept reason is no fault.
        lib.kesinfoClearFault()
        if kind != _MISS_SIMILAR_NAMES:
            return []
        return [decode(lib.kesinfoNearMissItem(i)) or "" for i in range(count.value)]


# ---- The check ----------------------------------------------------------------


class CheckError(Exception):
    """A data root that cannot be checked: no directory, or a check that
    could not run to its end."""

    __module__ = "kesinfo"


@dataclass(frozen=True)
class Finding:
    """One finding of the check, at its place in its file."""

    #: Relative to the data root, such as "common/product.xml".
    file: str
    #: From 1; 0 when the finding concerns the whole file.
    line: int
    #: From 1; 0 when there is none.
    column: int
    #: "note", "warning" or "error".
    severity: str
    #: A stable identifier, such as "catalogue.missing-units".
    code: str
    message: str


# kesinfoSeverity's values, in the order of the interface's enum.
_SEVERITIES = ("note", "warning", "error")


class _Finding(ctypes.Structure):
    _fields_ = [
        ("file", ctypes.c_char_p),
        ("line", ctypes.c_int),
        ("column", ctypes.c_int),
        ("severity", ctypes.c_int),
        ("code", ctypes.c_char_p),
        ("message", ctypes.c_char_p),
    ]


_FindingFn = ctypes.CFUNCTYPE(None, ctypes.POINTER(_Finding), ctypes.c_void_p)


def check(root: Union[str, "os.PathLike[str]", None] = None) -> list[Finding]:
    """Every fault of a data root at once (the current one when None), sorted
    by file, line and column, as ``kesinfo check`` finds them but for the
    units, which only the tool's units library judges. Raises CheckError for
    a root that cannot be checked."""
    with _native.data_session():
        path = os.fspath(root) if root is not None else os.environ.get(_native.DATA_ROOT_ENV, "")
        if not isinstance(path, str):
            raise TypeError("the data root must be a str or an os.PathLike of str")
        argument = encode(path, "the data root")
        found: list[Finding] = []

        def collect(finding: "ctypes._Pointer[_Finding]", user: Optional[int]) -> None:
            f = finding.contents
            severity = _SEVERITIES[f.severity] if 0 <= f.severity < len(_SEVERITIES) else str(f.severity)
            found.append(
                Finding(
                    decode(f.file) or "", f.line, f.column, severity, decode(f.code) or "", decode(f.message) or ""
                )
            )

        errors = lib.kesinfoCheckDataRoot(argument, _FindingFn(collect), None)
        if errors < 0:
            fault = decode(lib.kesinfoLastFault())
            lib.kesinfoClearFault()
            raise CheckError(fault or f"{path or 'no data root'} is not a directory")
    return found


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
