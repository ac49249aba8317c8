"""The package gives the C interface's answers for the sample root: compared
with the kesinfo tool, a separate reader of the same library."""

from __future__ import annotations

import dataclasses
import doctest
import re

import numpy as np
import pytest

import kesinfo
from conftest import SOURCE_DIR, tool

SAMPLE_SENSORS = ["SeaWiFS", "MODIST", "MODISA", "VIIRSN", "OLCIS3A", "OCI"]


def test_sensors_equal_the_registry():
    status, expected = tool("sensors")
    assert status == 0
    registry = [
        {
            "id": row["id"],
            "name": row["name"],
            "instrument": row["instrument"],
            "platform": row["platform"],
            "sensor_dir": row["sensorDir"],
            "subsensor_dir": row["subsensorDir"],
        }
        for row in expected
    ]
    assert [dataclasses.asdict(s) for s in kesinfo.sensors()] == registry


@pytest.mark.parametrize(
    "query, expected",
    [
        ({"name": "MODISA"}, 7),
        ({"name": "modisa"}, 7),
        ({"name": "hmodist"}, 6),
        ({"name": "30"}, 30),
        ({"name": 30}, 30),
        ({"name": 0}, 0),
        ({"name": 36}, 36),
        ({"name": 37}, None),
        ({"name": -1}, None),
        ({"name": 2**40}, None),
        ({"name": "37"}, None),
        ({"name": ""}, None),
        ({"instrument": "MODIS", "platform": "Aqua"}, 7),
        ({"instrument": "modis", "platform": "EOS Terra and Aqua"}, 6),  # first row wins
        ({"instrument": "VIIRS", "platform": "JPSS-2"}, 32),
        ({"instrument": "VIIRS", "platform": "NOAA-20"}, None),
    ],
)
def test_sensor_selection(query, expected):
    found = kesinfo.sensor(query.pop("name")) if "name" in query else kesinfo.sensor(**query)
    assert (found.id if found else None) == expected
    if found is not None:
        assert found == kesinfo.sensors()[expected]


@pytest.mark.parametrize("name", SAMPLE_SENSORS)
def test_bands_equal_the_characteristics(name):
    status, expected = tool("sensor", name, "--all")
    assert status == 0
    bands = kesinfo.sensor(name).bands()
    counts = expected["bandCounts"]
    assert (bands.total, bands.nbands, bands.nbands_ir, bands.nbands_vis) == (
        counts["total"],
        counts["beforeInfrared"],
        counts["infrared"],
        counts["visible"],
    )
    rows = expected["bands"]
    assert len(bands) == len(rows)
    np.testing.assert_array_equal(bands.bindx, np.arange(bands.total))
    np.testing.assert_array_equal(bands.iwave, [row["roundedWavelength"] for row in rows])
    np.testing.assert_array_equal(bands.fwave, np.float32([row["wavelength"] for row in rows]))
    assert bands.iwave.dtype == np.int32 and bands.fwave.dtype == np.float32
    for constant in kesinfo.BAND_CONSTANTS:
        # The tool writes the shortest decimal that reads back as the float.
        np.testing.assert_array_equal(
            bands[constant], np.float32([row[constant] for row in rows]), err_msg=constant
        )
        assert getattr(bands, constant) is bands.constants[constant] is bands[constant]
    assert bands["Lambda"] is bands.iwave


def test_bands_are_copies():
    first = kesinfo.sensor("SeaWiFS").bands()
    first.fwave[:] = -1
    first.Fobar[:] = -1
    first.iwave[:] = -1
    again = kesinfo.sensor("SeaWiFS").bands()
    assert again.iwave[0] == 412 and again.fwave[0] == np.float32(412) and again.Fobar[0] > 0
    assert not np.shares_memory(first.fwave, again.fwave)


def _expected_product(record: dict) -> dict:
    """The tool's record under the package's names, without what the tool
    adds about the match (sensor, band, entry)."""
    added = ("fullProductName", "sensor", "band", "entry")
    expected = {kesinfo.python_name(k): v for k, v in record.items() if k not in added}
    expected["product_name"] = record["fullProductName"]
    return expected


@pytest.mark.parametrize(
    "name, sensor",
    [
        ("Rrs_443", "MODISA"),
        ("Rrs_443", "OCI"),  # OCI's 442.5 nm band rounds to 443
        ("Rrs_413", "OLCIS3A"),
        ("chl_ocx", "MODISA"),  # chl_oc3, returned as chl_ocx
        ("chl_ocx", "SeaWiFS"),  # chl_oc4
        ("chl_ocx", "OCI"),
        ("chl_oc3", "MODISA"),
        ("aot_869", "MODISA"),
        ("BT_11030", "MODISA"),  # an infrared band
        ("vgain_2", "VIIRSN"),  # a band index, no wavelength test
        ("Rrs_pc_3", "MODISA"),
        ("aot_380_uv", "OCI"),
    ],
)
def test_products_equal_the_lookup(name, sensor):
    status, expected = tool("product", name, "--sensor", sensor)
    assert status == 0
    found = kesinfo.find_product(name, sensor)
    assert dataclasses.asdict(found) == _expected_product(expected)
    assert found == kesinfo.find_product(name, kesinfo.sensor(sensor))
    assert found == kesinfo.find_product(name, kesinfo.sensor(sensor).id)


@pytest.mark.parametrize(
    "name, sensor",
    [
        ("Rrs_444", "MODISA"),  # no band at 444 nm
        ("Rrs_865", "MODISA"),  # a band outside the window
        ("Rrs_", "MODISA"),
        ("Rrs_44x", "MODISA"),
        ("chl_oc3x", "MODISA"),
        ("nothing", "MODISA"),
        ("", "MODISA"),
    ],
)
def test_names_without_entry(name, sensor):
    assert tool("product", name, "--sensor", sensor)[0] == 3
    assert kesinfo.find_product(name, sensor) is None


def test_product_without_sensor():
    assert kesinfo.find_product("chl_oc3").product_name == "chl_oc3"
    assert kesinfo.find_product("vgain_2").prod_ix == 2


def test_walk_equals_the_catalogue():
    status, expected = tool("products")
    assert status == 0
    walked = kesinfo.products()
    # The tool names a parameterised entry by its window; the library's full
    # name of a walked entry carries -1 there.
    shown = (
        "name",
        "productName",
        "algorithmName",
        "paramDesignator",
        "paramWaveMin",
        "paramWaveMax",
        "units",
        "category",
        "titleFormat",
    )
    expected = [{key: entry[key] for key in shown} for entry in expected]
    for entry in expected:
        if entry["paramDesignator"] != "none":
            entry["name"] = re.sub(r"<[^>]*>", "-1", entry["name"])
    summary = [
        {
            "name": p.product_name,
            "productName": p.catalogue_name,
            "algorithmName": p.algorithm_name,
            "paramDesignator": p.param_designator,
            "paramWaveMin": p.param_wave_min,
            "paramWaveMax": p.param_wave_max,
            "units": p.units,
            "category": p.category,
            "titleFormat": p.title_format,
        }
        for p in walked
    ]
    assert summary == expected
    assert all(p.prod_ix == -1 for p in walked if p.param_designator != "none")


def test_walk_is_whole_after_lookups():
    # A lookup leaves the shared cursor at its match; the walk starts afresh.
    whole = kesinfo.products()
    assert kesinfo.find_product("Rrs_443", "MODISA") is not None
    assert kesinfo.products() == whole
    assert kesinfo.find_product("nothing", "MODISA") is None  # cursor past the end
    assert kesinfo.products() == whole


@pytest.mark.parametrize(
    "coordinates",
    [
        ("aqua", "modis", "L2", "oc", "2022"),
        ("Aqua", "MODIS", "l2", "OC", "2022.1"),  # case and the minor version ignored
        ("Sentinel-3A", "OLCI", "L2", "IOP", "2022"),  # the level's alias
        ("aqua", "modis", "L9", "oc", "2022"),
        ("nowhere", "modis", "L2", "oc", "2022"),
        ("aqua", "modis", "L2", "oc", ""),
    ],
)
def test_doi_equals_the_table(coordinates):
    status, expected = tool("doi", *coordinates)
    assert kesinfo.doi(*coordinates) == (expected["doi"] if status == 0 else None)
    assert status in (0, 3)


def test_doi_of_the_sample_root():
    assert kesinfo.doi("aqua", "modis", "L2", "oc", "2022") == "10.5067/AQUA/MODIS/L2/OC/2022"


@pytest.mark.parametrize("suite", ["SST", "OC", "IOP", "sst", "nothing", ""])
def test_keywords_equal_the_table(suite):
    status, expected = tool("keywords", suite)
    assert kesinfo.keywords(suite) == (expected["keywords"] if status == 0 else [])
    assert status in (0, 3)


def test_keywords_keep_empty_entries(tmp_path):
    from conftest import make_root

    table = (
        '<GCMDKeywords><suite name="S"><keyword> a </keyword><keyword/><other/>'
        "<keyword>b</keyword></suite><suite name=\"none\"/></GCMDKeywords>"
    )
    with kesinfo.data_root(make_root(tmp_path, {"common/GCMDKeywords.xml": table})):
        assert kesinfo.keywords("S") == [" a ", "", "b"]
        assert kesinfo.keywords("none") == []


def test_documented_examples():
    # The interactive examples of the package's documentation, run as written.
    path = SOURCE_DIR / "docs" / "python.md"
    blocks = re.findall(r"^```python\n(>>> .*?)^```", path.read_text(), re.M | re.S)
    assert blocks, "no interactive example in the documentation"
    parser, runner = doctest.DocTestParser(), doctest.DocTestRunner()
    for number, block in enumerate(blocks):
        runner.run(parser.get_doctest(block, {}, f"example {number}", str(path), 0))
    assert runner.summarize(verbose=False).failed == 0


def test_bands_answer_to_their_names_and_iterate_as_rows():
    bands = kesinfo.sensor("MODISA").bands()
    names = bands.keys()
    assert names == ["Bindx", "iwave", "fwave", *kesinfo.BAND_CONSTANTS]
    assert list(bands) == [row for row in bands] == list(bands.rows)
    assert len(list(bands)) == len(bands) == bands.total
    assert "aw" in bands and "Lambda" in bands and "iwave" in bands
    assert "nonesuch" not in bands and 3 not in bands
    assert all(len(bands[name]) == bands.total for name in bands.keys())
