"""Calls from many threads give the answers that the same calls give one at a
time: the package's lock keeps each sequence of library calls together."""

from __future__ import annotations

import random
import threading

import kesinfo
from conftest import catalogue, make_root, product, sensor_file


def test_threads_answer_as_one_thread(tmp_path):
    other = make_root(
        tmp_path,
        {
            "common/product.xml": catalogue(product("other"), product("refl", "visible")),
            "modis/aqua/kelvo_sensor_info.dat": sensor_file(412, 555),
        },
    )

    def in_other_root():
        with kesinfo.data_root(other):
            return (
                kesinfo.find_product("other").product_name,
                kesinfo.find_product("refl_555", "MODISA").product_name,
                tuple(kesinfo.sensor("MODISA").bands().iwave),
            )

    def fault():
        try:
            kesinfo.find_product("chl_ocx", "AVHRR")
        except kesinfo.DataError as error:
            return str(error).split(": ", 1)[1]

    operations = [
        lambda: kesinfo.find_product("Rrs_443", "MODISA"),
        lambda: kesinfo.find_product("Rrs_443", "OCI"),
        lambda: kesinfo.find_product("chl_ocx", "SeaWiFS"),
        lambda: kesinfo.find_product("Rrs_444", "MODISA"),
        lambda: len(kesinfo.products()),
        lambda: kesinfo.doi("aqua", "modis", "L2", "oc", "2022"),
        lambda: kesinfo.doi("Sentinel-3A", "OLCI", "L2", "IOP", "2022"),
        lambda: kesinfo.keywords("SST"),
        lambda: kesinfo.keywords("OC"),
        lambda: tuple(kesinfo.sensor("VIIRSN").bands().fwave),
        lambda: tuple(kesinfo.sensor("MODISA").bands().Fobar),
        lambda: tuple(kesinfo.sensor("OCI").bands().aw[:5]),
        in_other_root,
        fault,
    ]
    expected = [operation() for operation in operations]

    rng = random.Random(20261221)
    plans = [[rng.randrange(len(operations)) for _ in range(60)] for _ in range(8)]
    results: list[list] = [[] for _ in plans]
    errors: list[BaseException] = []
    start = threading.Barrier(len(plans))

    def worker(plan, out):
        try:
            start.wait()
            for index in plan:
                out.append(operations[index]())
        except BaseException as error:  # reported below, with the plan
            errors.append(error)

    threads = [threading.Thread(target=worker, args=(p, r)) for p, r in zip(plans, results)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors, errors
    for plan, got in zip(plans, results):
        assert got == [expected[index] for index in plan]
