"""The sample root's measured constants hold what the data README says of
them: the files are what data/tools/make_sensor_info.py writes, and each
band's F0 below 2400 nm, as the library reads it, lies within 0.5% of
pyspectral's band average of the same E-490 spectrum over the same Gaussian
response. The generator makes the same comparison on its own numbers; this
one starts from the files, so that a hand edit or a rounding change shows."""

from __future__ import annotations

import math
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import kesinfo
from conftest import SAMPLE_ROOT

SENSORS = ["SeaWiFS", "MODIST", "MODISA", "VIIRSN", "OLCIS3A", "OCI"]
GENERATOR = Path("tools") / "make_sensor_info.py"


def test_the_generator_writes_the_sample_files(tmp_path: Path) -> None:
    pytest.importorskip("pyspectral")
    copy = tmp_path / "data"
    shutil.copytree(SAMPLE_ROOT, copy)
    done = subprocess.run([sys.executable, str(copy / GENERATOR)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert "at most" in done.stdout, done.stdout
    written = sorted(p.relative_to(copy) for p in copy.rglob("kelvo_sensor_info.dat"))
    assert len(written) == len(SENSORS)
    for relative in written:
        assert (copy / relative).read_bytes() == (SAMPLE_ROOT / relative).read_bytes(), relative


def test_sample_f0_is_the_solar_spectrum_over_each_band() -> None:
    np = pytest.importorskip("numpy")
    solar = pytest.importorskip("pyspectral.solar")
    step = 0.05  # nm, fine enough that the grid adds nothing to the difference
    e490 = solar.TOTAL_IRRADIANCE_SPECTRUM_2000ASTM
    spectrum = solar.SolarIrradianceSpectrum(e490, dlambda=step / 1000)
    compared = 0
    for name in SENSORS:
        bands = kesinfo.sensor(name).bands()
        f0 = bands.Fobar
        for row in bands:
            if row.centre >= 2400:
                continue
            assert row.width > 0, (name, row)
            sigma = row.width / (2 * math.sqrt(2 * math.log(2)))
            lam = np.arange(row.centre - 3 * row.width, row.centre + 3 * row.width + step / 2, step)
            response = np.exp(-0.5 * ((lam - row.centre) / sigma) ** 2)
            # pyspectral's W m-2 um-1; the files' mW cm-2 um-1 is a tenth of it.
            theirs = spectrum.inband_solarirradiance({"wavelength": lam / 1000, "response": response}) / 10
            ours = float(f0[row.number - 1])
            assert abs(ours - theirs) <= 0.005 * theirs, (name, row.name, row.centre, ours, theirs)
            compared += 1
    assert compared > 300  # every reflective band of the six sensors
