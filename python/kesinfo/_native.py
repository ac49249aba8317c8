"""The shared library behind the package: where it is found, the prototypes of
the functions that the package calls, and the one lock and fault check that
every sequence of calls goes through.

The library keeps process-wide state (the catalogue and its cursor, the
loaded sensor, the result strings of the metadata lookups, the fault mode) and
ctypes releases the interpreter lock during every foreign call, so the package
holds its own lock from the first call of a sequence to the last read of its
results.
"""

from __future__ import annotations

import contextlib
import ctypes
import os
import sys
import warnings
from contextlib import contextmanager

# typing.TYPE_CHECKING without the import of typing: type checkers take it as true.
TYPE_CHECKING = False

# Names for the type checker alone: typing's import would be a tenth of the
# package's.
if TYPE_CHECKING:
    from collections.abc import Iterator, Mapping
    from types import FrameType
    from threading import RLock
    from typing import Any, Callable, Optional
else:
    # threading's RLock is this one; threading's import would add a tenth.
    from _thread import RLock

LIBRARY_ENV = "KESINFO_LIBRARY"
DATA_ROOT_ENV = "KESDATAROOT"
SONAME = "libkesinfo.so.1"

# Fault modes and the characteristics query's flag for the evaluation tree,
# as the public header defines them.
FAULT_EXIT = 0
FAULT_RETURN = 1
EVAL_TREE = 0x20
# The kind of a kept message (kesinfoLastFaultKind) that goes with an answer.
KEPT_REPORT = 1

# Paths are plain strings here: pathlib would add a tenth to the import's cost.
_PACKAGE_DIR = os.path.dirname(os.path.realpath(__file__))
_SOURCE_DIR = os.path.dirname(os.path.dirname(_PACKAGE_DIR))


def _holds_catalogue(root: str) -> bool:
    return os.path.isfile(os.path.join(root, "common", "product.xml"))


class DataError(Exception):
    """A fault in the data root or one of its files, as the library reports it.

    ``message`` (also ``str()`` of the exception) is the library's message,
    as a C program in exit mode would print it but for the final line end.
    """

    # Raised and caught as kesinfo.DataError: tracebacks and pickles name it so.
    __module__ = "kesinfo"

    def __init__(self, message: str) -> None:
        super().__init__(message)
        self.message = message


class DataWarning(UserWarning):
    """A fault in the data met on the way to an answer that stands all the
    same: a sensor without its characteristics file, asked about by a lookup
    that then found its entry further on. The warning's text is the library's
    message, as for DataError."""

    __module__ = "kesinfo"


class SampleDataWarning(UserWarning):
    """Issued once when the package falls back on the bundled sample data root."""

    __module__ = "kesinfo"


# ---- Where the library and the sample data are ------------------------------


def _installed_paths() -> tuple[Optional[str], Optional[str]]:
    """The library and sample data root that the installation recorded, when
    the package is installed: relative to the package (an installed tree that
    may move), or none for the library and an absolute data root (a
    distribution's package, whose library the system loader finds)."""
    try:
        from . import _installed  # type: ignore[attr-defined]
    except ImportError:
        return None, None
    # The library keeps its SONAME (no symbolic links resolved); the data
    # root is named as the file system has it. An absolute data root stays
    # itself under the join.
    library = None
    if _installed.LIBRARY is not None:
        library = os.path.normpath(os.path.join(_PACKAGE_DIR, _installed.LIBRARY))
    data = os.path.realpath(os.path.join(_PACKAGE_DIR, _installed.DATA_ROOT))
    return library, data


def _beside_library() -> Optional[str]:
    """The library inside the package's own directory, as a wheel carries it."""
    library = os.path.join(_PACKAGE_DIR, SONAME)
    return library if os.path.isfile(library) else None


def _beside_data_root() -> Optional[str]:
    """The sample data root inside the package's own directory (a wheel)."""
    data = os.path.join(_PACKAGE_DIR, "data")
    return os.path.realpath(data) if _holds_catalogue(data) else None


def _source_data_root() -> Optional[str]:
    """The source checkout's data root, when the package runs from one."""
    data = os.path.join(_SOURCE_DIR, "data")
    return os.path.realpath(data) if _holds_catalogue(data) else None


def _load_library() -> tuple[ctypes.CDLL, str]:
    """KESINFO_LIBRARY when it is set, else the library in the package's own
    directory (a wheel), else the one the installation recorded, else whatever
    the system loader finds under the SONAME (a distribution's package)."""
    explicit = os.environ.get(LIBRARY_ENV)
    if explicit:
        try:
            return ctypes.CDLL(explicit), explicit
        except OSError as error:
            raise ImportError(f"kesinfo: cannot load {LIBRARY_ENV}={explicit}: {error}") from None
    beside = _beside_library()
    if beside is None:
        beside, _ = _installed_paths()
    if beside is not None and os.path.isfile(beside):
        return ctypes.CDLL(beside), beside
    try:
        return ctypes.CDLL(SONAME), SONAME
    except OSError as error:
        raise ImportError(
            f"kesinfo: cannot load {SONAME} ({error}); set {LIBRARY_ENV} to its path"
        ) from None


# ---- The product record -----------------------------------------------------

# Strings are read as bytes (None for a null pointer) and never written from
# Python. The fields themselves come from the library once it is loaded.
c_text = ctypes.c_char_p
FIELD_TEXT = 0
FIELD_INT = 1
FIELD_DOUBLE = 2
_FIELD_TYPES: dict[int, Any] = {FIELD_TEXT: c_text, FIELD_INT: ctypes.c_int, FIELD_DOUBLE: ctypes.c_double}


class ProductRecord(ctypes.Structure):
    """The library's productInfo_str, laid out as the library gives its fields."""


_RecordPointer = ctypes.POINTER(ProductRecord)
_c_int_p = ctypes.POINTER(ctypes.c_int)
_c_float_p = ctypes.POINTER(ctypes.c_float)


class BandRecord(ctypes.Structure):
    """kesinfoBand: one band of a sensor as the band questions answer it."""

    _fields_ = [
        ("number", ctypes.c_int),
        ("name", ctypes.c_char_p),
        ("centre", ctypes.c_double),
        ("width", ctypes.c_double),
        ("region", ctypes.c_int),
    ]


# name: (result type, argument types)
_PROTOTYPES: dict[str, tuple[Any, list[Any]]] = {
    "kesinfoSetFaultMode": (ctypes.c_int, [ctypes.c_int]),
    "kesinfoLastFault": (ctypes.c_char_p, []),
    "kesinfoClearFault": (None, []),
    "kesinfoReload": (None, []),
    "kesinfoSetMaxFileSize": (ctypes.c_longlong, [ctypes.c_longlong]),
    "kesinfoSetDataRoot": (ctypes.c_int, [ctypes.c_char_p]),
    "kesinfoVersion": (ctypes.c_char_p, []),
    "allocateProductInfo": (_RecordPointer, []),
    "freeProductInfo": (None, [_RecordPointer]),
    "getProductNameFull": (ctypes.c_char_p, [_RecordPointer]),
    "getFirstProductInfo": (None, [_RecordPointer]),
    "getNextProductInfo": (ctypes.c_int, [_RecordPointer]),
    "findProductInfo": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_int, _RecordPointer]),
    "sensorId2SensorName": (ctypes.c_char_p, [ctypes.c_int]),
    "sensorId2InstrumentName": (ctypes.c_char_p, [ctypes.c_int]),
    "sensorId2PlatformName": (ctypes.c_char_p, [ctypes.c_int]),
    "sensorId2SensorDir": (ctypes.c_char_p, [ctypes.c_int]),
    "sensorId2SubsensorId": (ctypes.c_int, [ctypes.c_int]),
    "subsensorId2SubsensorDir": (ctypes.c_char_p, [ctypes.c_int]),
    "sensorName2SensorId": (ctypes.c_int, [ctypes.c_char_p]),
    "instrumentPlatform2SensorId": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_char_p]),
    "rdsensorinfo": (ctypes.c_int, [ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p]),
    "getDOI": (ctypes.c_char_p, [ctypes.c_char_p] * 5),
    "getGCMDKeywords": (ctypes.c_char_p, [ctypes.c_char_p]),
    "kesinfoBandConstantCount": (ctypes.c_int, []),
    "kesinfoBandConstantName": (ctypes.c_char_p, [ctypes.c_int]),
    "kesinfoCharacteristicsFile": (ctypes.c_char_p, [ctypes.c_int, ctypes.c_int]),
    "kesinfoDataFile": (ctypes.c_char_p, [ctypes.c_int, ctypes.c_int, ctypes.c_int]),
    "kesinfoKeywordCount": (ctypes.c_int, [ctypes.c_char_p]),
    "kesinfoKeyword": (ctypes.c_char_p, [ctypes.c_int]),
    "kesinfoKeywordSuiteCount": (ctypes.c_int, []),
    "kesinfoKeywordSuite": (ctypes.c_char_p, [ctypes.c_int]),
    "kesinfoDoiDataSetCount": (ctypes.c_int, []),
    "kesinfoDoiDataSet": (ctypes.c_char_p, [ctypes.c_int, ctypes.c_int]),
    "kesinfoDoiMissStep": (ctypes.c_int, [ctypes.c_char_p] * 5),
    "kesinfoDoiMissKey": (ctypes.c_char_p, [ctypes.c_int]),
    "kesinfoDoiMissNameCount": (ctypes.c_int, []),
    "kesinfoDoiMissName": (ctypes.c_char_p, [ctypes.c_int]),
    "kesinfoRecordFieldCount": (ctypes.c_int, []),
    "kesinfoRecordField": (
        ctypes.c_char_p,
        [ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_size_t)],
    ),
    "kesinfoRecordSize": (ctypes.c_size_t, []),
    "kesinfoLastFaultKind": (ctypes.c_int, []),
    "kesinfoEntryKind": (ctypes.c_int, [_RecordPointer]),
    "kesinfoEntryPattern": (ctypes.c_char_p, [_RecordPointer]),
    "kesinfoSensorProducts": (ctypes.c_int, [ctypes.c_int]),
    "kesinfoSensorProduct": (ctypes.c_char_p, [ctypes.c_int, _c_int_p, _c_int_p]),
    "kesinfoNameKind": (ctypes.c_int, [ctypes.c_char_p]),
    "kesinfoNearMiss": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_int, _c_int_p]),
    "kesinfoNearMissItem": (ctypes.c_char_p, [ctypes.c_int]),
    "kesinfoCheckDataRoot": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_void_p, ctypes.c_void_p]),
    "kesinfoLastOpenError": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_size_t]),
    "kesinfoRegionName": (ctypes.c_char_p, [ctypes.c_int]),
    "kesinfoSensorBand": (
        ctypes.c_int,
        [ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.POINTER(BandRecord)],
    ),
    "kesinfoBandOfName": (
        ctypes.c_int,
        [ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.POINTER(BandRecord)],
    ),
    "kesinfoNearestBand": (
        ctypes.c_int,
        [
            ctypes.c_int,
            ctypes.c_int,
            ctypes.c_double,
            ctypes.POINTER(BandRecord),
            ctypes.POINTER(ctypes.c_double),
            _c_int_p,
        ],
    ),
    "kesinfoSensorsOfAlias": (ctypes.c_int, [ctypes.c_char_p, _c_int_p, ctypes.c_int]),
}


def _bind(library: ctypes.CDLL, where: str) -> ctypes.CDLL:
    for name, (restype, argtypes) in _PROTOTYPES.items():
        try:
            function = getattr(library, name)
        except AttributeError:
            raise ImportError(
                f"kesinfo: {where} has no {name}; the package needs a library of its own version"
            ) from None
        function.restype = restype
        function.argtypes = argtypes
    return library


lib, library_path = _load_library()
_bind(lib, library_path)


def _record_fields(library: ctypes.CDLL) -> tuple[tuple[str, Any], ...]:
    """The record's fields in the header's order, as the library lists them,
    with the offsets that the library gives checked against ctypes' layout."""
    fields = []
    offsets = []
    for index in range(library.kesinfoRecordFieldCount()):
        kind = ctypes.c_int(-1)
        offset = ctypes.c_size_t(0)
        name = library.kesinfoRecordField(index, ctypes.byref(kind), ctypes.byref(offset))
        if name is None or kind.value not in _FIELD_TYPES:
            raise ImportError(f"kesinfo: {library_path} gives no usable record field {index}")
        fields.append((name.decode("ascii"), _FIELD_TYPES[kind.value]))
        offsets.append(offset.value)
    ProductRecord._fields_ = fields
    laid_out = [getattr(ProductRecord, name).offset for name, _ in fields]
    if laid_out != offsets or ctypes.sizeof(ProductRecord) != library.kesinfoRecordSize():
        raise ImportError(f"kesinfo: the record of {library_path} is not laid out as ctypes lays it out")
    return tuple(fields)


RECORD_FIELDS: tuple[tuple[str, Any], ...] = _record_fields(lib)

# A bad data file raises DataError instead of ending the interpreter. The mode
# is the library's, so it holds for every user of the library in the process.
lib.kesinfoSetFaultMode(FAULT_RETURN)

# ---- Text across the boundary -----------------------------------------------


def encode(text: str, what: str) -> bytes:
    """An argument as the library takes it: UTF-8 without NUL bytes."""
    if not isinstance(text, str):
        raise TypeError(f"{what} must be a str, not {type(text).__name__}")
    if "\0" in text:
        raise ValueError(f"{what} holds a NUL character")
    return text.encode("utf-8")


def decode(text: Optional[bytes]) -> Optional[str]:
    """A string the library returned, None for a null pointer."""
    return None if text is None else text.decode("utf-8", "replace")


# ---- The lock, the data root and the fault check ----------------------------

# Reentrant, so that data_root() can hold it around the calls inside it.
lock = RLock()


# A child forked while another thread holds the lock would inherit it held by
# a thread it does not have, and block for ever: the fork waits for the
# sequence in progress to end, and the child starts with the lock free (the
# library does the same with its own lock).
def _lock_before_fork() -> None:
    lock.acquire()


def _unlock_after_fork() -> None:
    lock.release()


os.register_at_fork(
    before=_lock_before_fork,
    after_in_parent=_unlock_after_fork,
    after_in_child=_unlock_after_fork,
)

_warned = False


def _caller_stacklevel() -> int:
    """The stack level of the first frame outside the package (and the
    context managers it enters), for warnings."""
    skipped = {_PACKAGE_DIR, os.path.realpath(contextlib.__file__)}
    level = 1
    frame: Optional[FrameType] = sys._getframe(1)
    while frame is not None:
        path = os.path.realpath(frame.f_code.co_filename)
        if os.path.dirname(path) not in skipped and path not in skipped:
            break
        level, frame = level + 1, frame.f_back
    return level


def bundled_data_root() -> Optional[str]:
    """The sample data root that ships with the package: in its own directory
    (a wheel), where the installation recorded it (beside the package, or the
    data package's place), or the source checkout's data/. None when there is
    none of them."""
    beside = _beside_data_root()
    if beside is not None:
        return beside
    _, installed = _installed_paths()
    if installed is not None and _holds_catalogue(installed):
        return installed
    return _source_data_root()


# os.environ's own table, by encoded name, which a lookup reads without the
# encoding and decoding of os.environ.get: a lookup's cost is counted in
# hundreds of nanoseconds (bench/python_costs.py). os.environ itself where
# the interpreter keeps no such table.
_table = getattr(os.environ, "_data", None)
ENVIRON: Mapping[Any, Any] = _table if isinstance(_table, dict) else os.environ
ROOT_KEY: Any = DATA_ROOT_ENV if ENVIRON is os.environ else os.fsencode(DATA_ROOT_ENV)


def _ensure_data_root() -> None:
    # An empty KESDATAROOT counts as unset: the library would read files
    # under the file system's root.
    global _warned
    if os.environ.get(DATA_ROOT_ENV):
        return
    bundled = bundled_data_root()
    if bundled is None:
        return  # the library's own fault names the missing variable
    os.environ[DATA_ROOT_ENV] = bundled
    if not _warned:
        _warned = True
        warnings.warn(
            f"{DATA_ROOT_ENV} is not set; kesinfo answers from the bundled sample data root "
            f"{bundled}",
            SampleDataWarning,
            stacklevel=_caller_stacklevel(),
        )


@contextmanager
def data_session() -> Iterator[None]:
    """Holds the lock around a sequence of calls that read the data root,
    with the data root chosen first."""
    with lock:
        _ensure_data_root()
        yield


def checked(function: Callable[..., Any], *args: Any) -> Any:
    """One library call inside a session: its fault, if any, raises DataError;
    a report on a call that answered all the same is a DataWarning, and the
    answer is returned."""
    # Every entry point clears the thread's kept message on entry: no clear
    # is needed before the call, which keeps a lookup at two foreign calls.
    result = function(*args)
    fault = lib.kesinfoLastFault()
    if fault is not None:
        message = decode(fault) or ""
        answered = lib.kesinfoLastFaultKind() == KEPT_REPORT
        lib.kesinfoClearFault()
        if not answered:
            raise DataError(message)
        warnings.warn(message, DataWarning, stacklevel=_caller_stacklevel())
    return result


@contextmanager
def data_root(path: "os.PathLike[str] | str", max_file_size: int = -1) -> Iterator[str]:
    """See kesinfo.data_root."""
    root = os.fspath(path)
    if not isinstance(root, str):
        raise TypeError("the data root must be a str or an os.PathLike of str")
    if not root:
        raise ValueError("the data root must not be empty")
    encode(root, "the data root")
    with lock:
        previous = os.environ.get(DATA_ROOT_ENV)
        os.environ[DATA_ROOT_ENV] = root
        # The library's own choice of root: it never reads the environment
        # while another thread may be writing it.
        lib.kesinfoSetDataRoot(encode(root, "the data root"))
        limit = None if max_file_size == -1 else lib.kesinfoSetMaxFileSize(max_file_size)
        try:
            yield root
        finally:
            if limit is not None:
                lib.kesinfoSetMaxFileSize(limit)
            if previous is None:
                os.environ.pop(DATA_ROOT_ENV, None)
            else:
                os.environ[DATA_ROOT_ENV] = previous
            lib.kesinfoSetDataRoot(None)


def new_record() -> "ctypes._Pointer[ProductRecord]":
    record: ctypes._Pointer[ProductRecord] = lib.allocateProductInfo()
    return record
