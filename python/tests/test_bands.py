"""Bands as rows: the container protocol beside the arrays, the band that a
name or a wavelength denotes (the same answer the tool gives), the frame and
the dataset, and sensors named by the aliases people use."""

from __future__ import annotations

import math
import random

import numpy as np
import pytest

import kesinfo
from conftest import SAMPLE_ROOT, SOURCE_DIR, tool

SMALL_ROOT = SOURCE_DIR / "tests" / "tool" / "fixtures" / "small root"
SAMPLE_SENSORS = ["MODISA", "MODIST", "VIIRSN", "OLCIS3A", "OCI", "SeaWiFS"]


def test_rows_follow_the_arrays_and_answer_as_a_sequence():
    bands = kesinfo.sensor("OLCIS3A").bands()
    assert len(bands.rows) == len(bands) == bands.total == 21
    assert [b.number for b in bands.rows] == list(range(1, 22))
    np.testing.assert_array_equal([b.centre for b in bands.rows], bands.fwave.astype(float))
    assert bands[0] is bands.rows[0] and bands[-1] is bands.rows[-1]
    assert bands[5] == kesinfo.Band(6, "Oa06", 560.0, 10.0, "visible")
    assert bands[1:3] == bands.rows[1:3]
    with pytest.raises(IndexError):
        bands[21]  # noqa: B018


@pytest.mark.parametrize(
    "key, number",
    [("Oa06", 6), ("oa06", 6), ("OA21", 21)],
)
def test_a_band_name_finds_its_row(key, number):
    bands = kesinfo.sensor("OLCIS3A").bands()
    assert bands[key].number == number and key in bands
    assert bands.band(key) is bands[key]


def test_constants_keep_their_names_before_band_names():
    bands = kesinfo.sensor("MODISA").bands()
    assert bands["Fobar"] is bands.Fobar and "aw" in bands
    assert bands["9"].number == 2  # MODIS band 9 is the 443 nm band
    assert bands[1] in bands and bands["9"] in kesinfo.sensor("MODISA").bands()
    assert "Oa06" not in bands and 3 not in bands
    with pytest.raises(KeyError):
        bands["Oa06"]  # noqa: B018
    # Names stay keys; iteration is the sequence's: the rows.
    assert bands.keys()[:3] == ["Bindx", "iwave", "fwave"]
    assert [b.number for b in bands] == list(range(1, len(bands) + 1))


def test_a_file_without_names_or_widths():
    with kesinfo.data_root(SMALL_ROOT):
        bands = kesinfo.sensor("MODISA").bands()
        assert [(b.name, b.width) for b in bands.rows] == [(None, None)] * 4
        assert [b.region for b in bands.rows] == ["visible", "visible", "visible", "MWIR"]
        nearest = bands.nearest(443)
        assert (nearest.band.number, nearest.within) == (2, False)
        assert nearest.distance == pytest.approx(0.3, abs=1e-4)
        assert bands.to_dataframe()["fwhm"].isna().all()


@pytest.mark.parametrize(
    "sensor, wavelength, number, within",
    [
        ("OLCIS3A", 560, 6, True),
        ("OLCIS3A", 1100, 21, False),  # past the last band's width
        ("VIIRSN", 2000, 11, False),
        ("MODISA", float("nan"), None, None),
    ],
)
def test_nearest(sensor, wavelength, number, within):
    nearest = kesinfo.sensor(sensor).bands().nearest(wavelength)
    if number is None:
        assert nearest is None
    else:
        assert (nearest.band.number, nearest.within) == (number, within)
        assert nearest.distance == pytest.approx(abs(nearest.band.centre - wavelength))


@pytest.mark.parametrize("name", SAMPLE_SENSORS)
def test_rows_and_nearest_agree_with_the_tool(name):
    bands = kesinfo.sensor(name).bands()
    status, listing = tool("band", name)
    assert status == 0
    mine = [
        {"band": b.number, "name": b.name, "wavelength": b.centre, "fwhm": b.width, "region": b.region}
        for b in bands.rows
    ]
    assert mine == [{**row, "wavelength": float(row["wavelength"])} for row in listing["bands"]]
    generator = random.Random(name)
    low, high = float(bands.fwave.min()) - 50, float(bands.fwave.max()) + 50
    for wavelength in [round(generator.uniform(low, high), 1) for _ in range(5)] + [float(bands.fwave[0])]:
        status, answer = tool("band", name, repr(wavelength))
        nearest = bands.nearest(wavelength)
        assert status == 0, wavelength
        assert (nearest.band.number, nearest.within) == (answer["band"], answer["withinWidth"])
        assert math.isclose(nearest.distance, answer["distance"], rel_tol=1e-9, abs_tol=1e-9)
    for row in bands.rows:
        if row.name is not None:
            assert tool("band", name, row.name)[1]["band"] == bands[row.name].number


def test_the_data_frame_and_the_dataset():
    pandas = pytest.importorskip("pandas")
    bands = kesinfo.sensor("VIIRSN").bands()
    frame = bands.to_dataframe()
    assert isinstance(frame, pandas.DataFrame) and frame.index.name == "wavelength"
    np.testing.assert_array_equal(frame.index.to_numpy(), bands.fwave.astype(float))
    assert list(frame["name"].iloc[:2]) == ["M1", "M2"] and list(frame["band"]) == list(range(1, 17))
    np.testing.assert_array_equal(frame["Fobar"].to_numpy(), bands.Fobar)
    assert frame.attrs["units"]["wavelength"] == "nm" and frame.attrs["units"]["fwhm"] == "nm"
    assert frame.loc[555.0, "name"] == "M4" and frame.loc[555.0, "fwhm"] == 20.0
    pytest.importorskip("xarray")
    dataset = bands.to_xarray()
    assert dataset["wavelength"].attrs["units"] == "nm" and dataset["fwhm"].attrs["units"] == "nm"
    assert list(dataset["name"].values[:2]) == ["M1", "M2"]
    np.testing.assert_array_equal(dataset["aw"].values, bands.aw)
    assert str(dataset.sel(wavelength=555.0)["name"].values) == "M4"


def test_pandas_and_xarray_wait_for_their_call():
    from conftest import run_python

    done = run_python(
        "import sys, kesinfo; kesinfo.sensor('MODISA').bands();"
        "print('pandas' in sys.modules, 'xarray' in sys.modules)",
        {"KESDATAROOT": str(SAMPLE_ROOT)},
    )
    assert done.stdout == "False False\n", done.stderr


@pytest.mark.parametrize(
    "alias, answer",
    [("SNPP", "VIIRSN"), ("suomi-npp", "VIIRSN"), ("NOAA-20", "VIIRSJ1"), ("S3A", "OLCIS3A"),
     ("Aqua", "MODISA"), ("MODISA", "MODISA"), ("hmodisa", "MODISA"), ("nosuch", None)],
)
def test_aliases_name_a_sensor(alias, answer):
    found = kesinfo.sensor(alias)
    assert (found.name if found else None) == answer
    if answer is not None:
        # The questions that take a sensor take the alias too.
        assert kesinfo.find_product("chl_ocx", alias) == kesinfo.find_product("chl_ocx", answer)


@pytest.mark.parametrize(
    "alias, candidates", [("Terra", ["MODIST", "MISR"]), ("PACE", ["OCI", "SPEXONE", "HARP2"])]
)
def test_an_alias_of_several_sensors_is_refused(alias, candidates):
    with pytest.raises(kesinfo.AmbiguousSensor) as raised:
        kesinfo.sensor(alias)
    assert [s.name for s in raised.value.candidates] == candidates
    assert str(raised.value) == f"{alias!r} names {len(candidates)} sensors: " + ", ".join(candidates)
    with pytest.raises(kesinfo.AmbiguousSensor):
        kesinfo.find_product("chl_ocx", alias)
    # The tool refuses it with the same sensors.
    assert tool("sensor", alias)[0] == 3
