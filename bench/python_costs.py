#!/usr/bin/python3
"""The Python package's costs, each as a ratio to its floor measured in the
same run on the same machine: a lookup against one raw ctypes call of
findProductInfo into a record allocated once, a sensor's bands against the raw
queries that copy the same arrays, and the import against an interpreter
that imports ctypes alone (wall time and CPU time of whole processes).

usage: KESINFO_LIBRARY=build/plain/libkesinfo.so.1 \\
       /usr/bin/python3 bench/python_costs.py [--check]

--check exits with 1 when a ratio exceeds its target (3 for the lookup, 2 for
the import); the ratios are printed either way, each with whether it holds its
target or exceeds it. The machine is shared: read
one run's ratios, never its absolute times.
"""

from __future__ import annotations

import argparse
import ctypes
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import timeit
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(SOURCE / "python"))
os.environ.setdefault("KESDATAROOT", str(SOURCE / "data"))

PYCACHE = tempfile.mkdtemp(prefix="kesinfo-bench-pycache-")

TARGETS = {"find_product": 3.0, "import (wall)": 2.0, "import (cpu)": 2.0}


def per_call(statement: "callable[[], object]", number: int = 2000, repeat: int = 15) -> float:
    """The best time of one call, in seconds: the minimum over repeats is the
    figure that noise from other users of the machine disturbs least."""
    return min(timeit.repeat(statement, number=number, repeat=repeat)) / number


def lookup_ratio() -> tuple[float, float]:
    import kesinfo

    raw = ctypes.CDLL(kesinfo.library_path)
    raw.allocateProductInfo.restype = ctypes.c_void_p
    raw.findProductInfo.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p]
    raw.findProductInfo.restype = ctypes.c_int
    record = raw.allocateProductInfo()
    find = raw.findProductInfo

    def floor() -> object:
        return find(b"chl_ocx", 7, record)

    def package() -> object:
        return kesinfo.find_product("chl_ocx", "MODISA")

    assert floor() == 1 and package() is not None
    return interleaved(package, floor)


def interleaved(measured: "callable[[], object]", floor: "callable[[], object]", number: int = 2000,
                repeat: int = 25) -> tuple[float, float]:
    """The best time of one call of each, their repeats taken in turn, so
    that a burst of load on the machine hits both alike."""
    best_measured = best_floor = float("inf")
    for _ in range(repeat):
        best_measured = min(best_measured, timeit.timeit(measured, number=number))
        best_floor = min(best_floor, timeit.timeit(floor, number=number))
    return best_measured / number, best_floor / number


def bands_ratio() -> tuple[float, float]:
    import numpy as np

    import kesinfo

    raw = ctypes.CDLL(kesinfo.library_path)
    query = raw.rdsensorinfo
    query.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p]
    query.restype = ctypes.c_int
    names = [name.encode() for name in kesinfo.BAND_CONSTANTS]
    modisa = kesinfo.sensor("MODISA")

    def floor() -> object:
        # The same arrays copied out by the raw queries, and nothing else.
        size = query(7, 0, b"Nbands", None) + query(7, 0, b"NbandsIR", None)
        query(7, 0, b"NbandsVIS", None)
        out = {}
        for name, ctype in ((b"Bindx", ctypes.c_int), (b"iwave", ctypes.c_int), (b"fwave", ctypes.c_float)):
            pointer = ctypes.POINTER(ctype)()
            query(7, 0, name, ctypes.byref(pointer))
            out[name] = np.ctypeslib.as_array(pointer, shape=(size,)).copy()
        for name in names:
            pointer = ctypes.POINTER(ctypes.c_float)()
            query(7, 0, name, ctypes.byref(pointer))
            out[name] = np.ctypeslib.as_array(pointer, shape=(size,)).copy()
        return out

    def package() -> object:
        return modisa.bands()

    floor(), package()
    return per_call(package, number=200), per_call(floor, number=200)


def process_cost(code: str, runs: int) -> tuple[float, float]:
    """Median wall and CPU time of a fresh interpreter running `code`."""
    walls, cpus = [], []
    # Byte code cached as an installation has it (pip compiles the wheel's
    # modules), outside the source tree.
    env = {**os.environ, "PYTHONPATH": str(SOURCE / "python"), "PYTHONPYCACHEPREFIX": PYCACHE}
    env.pop("PYTHONDONTWRITEBYTECODE", None)
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run([sys.executable, "-c", code], env=env, check=True)
        walls.append(time.perf_counter() - start)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpus.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    return statistics.median(walls), statistics.median(cpus)


def verdict(ratio: float, target: "float | None") -> str:
    """The target column: a ratio at or below its target holds it, one above
    it exceeds it."""
    if target is None:
        return "-"
    if ratio > target:
        return f"EXCEEDS the target {target:g}"
    return f"holds the target {target:g}"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="exit 1 when a ratio exceeds its target")
    parser.add_argument("--runs", type=int, default=21, help="interpreters started per import figure")
    options = parser.parse_args()

    rows = []
    package, floor = lookup_ratio()
    rows.append(("find_product", "raw findProductInfo", package, floor))
    package, floor = bands_ratio()
    rows.append(("Sensor.bands()", "raw queries and copies", package, floor))
    # Interleaved, so that a burst of load on the machine hits both alike.
    process_cost("import kesinfo", 1)  # compiles the byte code, warms the page cache
    ctypes_walls, ctypes_cpus, kesinfo_walls, kesinfo_cpus = [], [], [], []
    for _ in range(options.runs):
        wall, cpu = process_cost("import ctypes", 1)
        ctypes_walls.append(wall)
        ctypes_cpus.append(cpu)
        wall, cpu = process_cost("import kesinfo", 1)
        kesinfo_walls.append(wall)
        kesinfo_cpus.append(cpu)
    rows.append(("import (wall)", "import ctypes", statistics.median(kesinfo_walls), statistics.median(ctypes_walls)))
    rows.append(("import (cpu)", "import ctypes", statistics.median(kesinfo_cpus), statistics.median(ctypes_cpus)))

    failed = False
    print(f"{'measured':<16} {'floor':<24} {'ratio':>6}  target")
    for name, floor_name, measured, floor_time in rows:
        ratio = measured / floor_time
        print(f"{name:<16} {floor_name:<24} {ratio:6.2f}  {verdict(ratio, TARGETS.get(name))}")
        failed |= name in TARGETS and ratio > TARGETS[name]
    shutil.rmtree(PYCACHE, ignore_errors=True)
    return 1 if options.check and failed else 0


if __name__ == "__main__":
    sys.exit(main())
